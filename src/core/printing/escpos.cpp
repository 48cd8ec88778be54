/*
 * Prints receipts on ESC/POS thermal printers by rasterising them. PaperPage lays the receipt HTML
 * out at the roll's printable width; it is drawn at the roll's dot width and thresholded to one
 * bit per dot. The bits are then wrapped in the printer's commands and written to a device file or
 * a TCP host:port. print_raw_receipt runs that path end to end, joining all copies into one byte
 * stream so the port is opened once.
 */
#include "core/printing/escpos.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <stdexcept>

#include "core/printing/paper_page.h"

namespace kova {

// Both rolls come to 8 dots per millimetre: 384 over 48 mm, 576 over 72 mm.
int roll_dots(const QString& roll) { return roll == QLatin1String("K58") ? 384 : 576; }

double roll_printable_mm(const QString& roll) { return roll == QLatin1String("K58") ? 48 : 72; }

QImage to_dots(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // Rounds up to a multiple of 8: a 570-pixel picture gives 576 dots, and the 6 extra columns
    // stay white from fill(0).
    const int width = (grey.width() + 7) / 8 * 8;
    QImage dots(width, grey.height(), QImage::Format_Mono);
    dots.setColor(0, qRgb(255, 255, 255));
    dots.setColor(1, qRgb(0, 0, 0));
    dots.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] < 128) dots.setPixel(x, y, 1);
    }
    return dots;
}

QByteArray escpos_receipt(const QImage& picture, bool open_drawer) {
    const QImage dots = to_dots(picture);
    const int bytes_per_row = dots.width() / 8;
    QByteArray out;
    out.reserve(16 + dots.height() * (bytes_per_row + 1));
    out += "\x1b\x40";  // ESC @
    if (open_drawer) out += QByteArray("\x1b\x70\x00\x19\xfa", 5);  // ESC p 0 25 250: 50 ms on, 500 ms off
    // Bands are capped at 255 rows, so a 600-row picture goes as 255, 255 and 90 rows, each band
    // with its own GS v 0 header.
    for (int top = 0; top < dots.height(); top += 255) {
        const int rows = std::min(255, dots.height() - top);
        out += QByteArray("\x1d\x76\x30\x00", 4);  // GS v 0, normal density
        // Width in bytes, then height in rows, each as two bytes with the low byte first.
        out += char(bytes_per_row & 0xff);
        out += char(bytes_per_row >> 8);
        out += char(rows & 0xff);
        out += char(rows >> 8);
        for (int y = top; y < top + rows; ++y) {
            // Format_Mono holds the leftmost dot in the top bit, as the printer reads it; index 1 is black.
            out.append(reinterpret_cast<const char*>(dots.constScanLine(y)), bytes_per_row);
        }
    }
    out += "\x1b\x64\x04";                      // ESC d 4
    out += QByteArray("\x1d\x56\x42\x00", 4);  // GS V 66 0
    return out;
}

void send_to_port(const QString& port, const QByteArray& bytes) {
    // The port counts as a network address only when the whole trimmed text is letters, digits,
    // dots and hyphens, then a colon and 1 to 5 digits. A path with slashes never matches and goes
    // to the file branch.
    static const QRegularExpression network(QStringLiteral("^([A-Za-z0-9.\\-]+):(\\d{1,5})$"));
    const auto m = network.match(port.trimmed());
    if (m.hasMatch()) {
        QTcpSocket socket;
        socket.connectToHost(m.captured(1), quint16(m.captured(2).toUInt()));
        if (!socket.waitForConnected(5000))
            throw std::runtime_error(QStringLiteral("Không kết nối được máy in %1: %2")
                                         .arg(port, socket.errorString())
                                         .toStdString());
        qint64 written = 0;
        // Loops because write may accept only part of the buffer. Each chunk must be written
        // within 10 s, or the send throws.
        while (written < bytes.size()) {
            const qint64 n = socket.write(bytes.constData() + written, bytes.size() - written);
            if (n < 0 || !socket.waitForBytesWritten(10000))
                throw std::runtime_error(
                    QStringLiteral("Máy in %1 không nhận hết dữ liệu: %2").arg(port, socket.errorString()).toStdString());
            written += n;
        }
        socket.disconnectFromHost();
        // Waits at most 2 s for the disconnect, and only when the socket is not already closed.
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(2000);
        return;
    }
    QFile device(port.trimmed());
    // A device file is there already; only an existing file is written, never one made up.
    if (port.trimmed().isEmpty() || !device.exists())
        throw std::runtime_error(QStringLiteral("Không tìm thấy cổng máy in \"%1\": máy in chưa cắm hoặc chưa bật.")
                                     .arg(port)
                                     .toStdString());
    // A short write counts as a failure, just like a failed open.
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || device.write(bytes) != bytes.size())
        throw std::runtime_error(
            QStringLiteral("Không ghi được vào cổng máy in \"%1\": %2").arg(port, device.errorString()).toStdString());
}

QImage receipt_picture(const QString& html, const QString& roll) {
    // The image is as wide as the roll's dots, so 48 mm of layout becomes 384 printer dots.
    return PaperPage(html, roll_printable_mm(roll)).image(roll_dots(roll));
}

void print_raw_receipt(const QString& html, const QString& roll, const QString& port, bool open_drawer, int copies) {
    const QImage picture = receipt_picture(html, roll);
    QByteArray bytes;
    // copies is clamped to 1 to 99, so 0 or a negative still prints one. The drawer pulse goes
    // only into the first copy's commands.
    for (int i = 0; i < std::clamp(copies, 1, 99); ++i) bytes += escpos_receipt(picture, open_drawer && i == 0);
    send_to_port(port, bytes);
}

}  // namespace kova
