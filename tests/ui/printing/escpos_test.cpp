/*
 * Checks the raw receipt path: HTML is rendered to a picture of dots, turned into a byte stream
 * and written to a device file or a TCP port. decode reads those bytes back as a printer would,
 * listing the commands and stacking the raster bands into one image. This lets the tests compare
 * the printout dot for dot with to_dots(receipt_picture(...)). The tests also check the order of
 * commands per copy, that the drawer opens only when asked, that a network port gets the same
 * bytes, and the message for a port that is not there.
 */
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "core/printing/escpos.h"
#include "core/trading/invoice_html.h"
#include "support/temp_home.h"

namespace kova {
namespace {

// What a printer makes of the bytes: the commands in order, and the raster bands put together.
struct Printout {
    // Each raster entry is the band's width in bytes × its rows, so 72 means 576 dots across.
    QStringList commands;  // "init", "drawer 0 25 250", "raster 72x255", "feed 4", "cut 66 0"
    QImage dots;           // Format_Mono, 1 = black
    // When this is set, decode stops at the first bad byte and returns the commands gathered so
    // far.
    QString error;         // '' when every byte was a known command
};

Printout decode(const QByteArray& b) {
    Printout p;
    std::vector<QImage> bands;
    // Reads past the end give 0, so a prefix check on a short tail just fails to match instead of
    // reading out of bounds.
    auto at = [&](qsizetype i) { return i < b.size() ? uchar(b[i]) : 0; };
    qsizetype i = 0;
    while (i < b.size()) {
        if (at(i) == 0x1b && at(i + 1) == 0x40) {
            p.commands << "init";
            i += 2;
        } else if (at(i) == 0x1b && at(i + 1) == 0x70 && i + 4 < b.size()) {
            p.commands << QString("drawer %1 %2 %3").arg(at(i + 2)).arg(at(i + 3)).arg(at(i + 4));
            i += 5;
        } else if (at(i) == 0x1b && at(i + 1) == 0x64) {
            p.commands << QString("feed %1").arg(at(i + 2));
            i += 3;
        } else if (at(i) == 0x1d && at(i + 1) == 0x56 && at(i + 2) == 66) {
            p.commands << QString("cut 66 %1").arg(at(i + 3));
            i += 4;
        } else if (at(i) == 0x1d && at(i + 1) == 0x76 && at(i + 2) == 0x30 && i + 7 < b.size()) {
            // Width in bytes and rows are two bytes each, low byte first: 72,0 and 255,0 give a
            // band 72 bytes (576 dots) wide and 255 rows high.
            const int wbytes = at(i + 4) + 256 * at(i + 5), rows = at(i + 6) + 256 * at(i + 7);
            i += 8;
            // Rejects a header whose data would run past the buffer, before any memcpy.
            if (i + qsizetype(wbytes) * rows > b.size()) {
                p.error = "raster band runs past the end";
                return p;
            }
            QImage band(wbytes * 8, rows, QImage::Format_Mono);
            for (int y = 0; y < rows; ++y) memcpy(band.scanLine(y), b.constData() + i + qsizetype(y) * wbytes, size_t(wbytes));
            i += qsizetype(wbytes) * rows;
            p.commands << QString("raster %1x%2").arg(wbytes).arg(rows);
            bands.push_back(band);
        } else {
            p.error = QString("unknown byte 0x%1 at %2").arg(at(i), 2, 16, QChar('0')).arg(i);
            return p;
        }
    }
    // The stacked picture is as wide as the widest band and as tall as all the bands together.
    int height = 0, width = 0;
    for (const QImage& band : bands) {
        height += band.height();
        width = std::max(width, band.width());
    }
    p.dots = QImage(width, height, QImage::Format_Mono);
    // Zeroed first, so dots to the right of a narrower band stay 0.
    p.dots.fill(0);
    int y0 = 0;
    for (const QImage& band : bands) {
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x) p.dots.setPixel(x, y0 + y, band.pixelIndex(x, y) ? 1 : 0);
        y0 += band.height();
    }
    return p;
}

// Dots that differ between two pictures of the same size; -1 when the sizes differ.
long long differing(const QImage& a, const QImage& b) {
    // Returning -1 makes an EXPECT_EQ against 0 fail when the sizes differ, not only when dots
    // differ.
    if (a.size() != b.size()) return -1;
    long long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += (a.pixelIndex(x, y) != 0) != (b.pixelIndex(x, y) != 0);
    return n;
}

long long black(const QImage& a) {
    long long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixelIndex(x, y) != 0;
    return n;
}

class EscPosTest : public test::TempHomeTest {
protected:
    static QString receipt_html(int lines) {
        InvoicePrint d;
        d.ma_hd = "HDX-2026-03-09-0001";
        d.ngay = QDate(2026, 3, 9);
        d.partner = "Chị Hằng <b>";
        for (int i = 0; i < lines; ++i)
            d.lines.push_back({QString("SP%1").arg(i), QString("Bánh đậu xanh Hải Dương %1").arg(i), 2, 12000, 24000, 0, 0});
        d.totals = totals_of_lines(d.lines);
        return render_invoice_paper_html(d, {"Tạp hóa Ông Tư", "12 Lê Lợi", "0900", "", "Cảm ơn", ""}, K80_TEMPLATE, "K80",
                                         QDateTime(QDate(2026, 3, 9), QTime(9, 30)));
    }
    // Prints through a device file, as to /dev/usb/lp0, and reads back what the printer got.
    QByteArray print_to_file(const QString& html, const QString& roll, bool drawer, int copies = 1) {
        // An empty file stands in for the device, and print_raw_receipt writes its bytes into it.
        const QString port = write_file("lp0", "");
        print_raw_receipt(html, roll, port, drawer, copies);
        QFile f(port);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(EscPosTest, TheReceiptPrintsAsTheRenderedPageThenFeedsAndCutsOnBothRolls) {
    for (const QString& roll : {QString("K80"), QString("K58")}) {
        SCOPED_TRACE(roll.toStdString());
        // Forty lines render taller than 255 rows, so the receipt needs more than one band.
        const QString html = receipt_html(40);  // longer than one band
        const Printout p = decode(print_to_file(html, roll, /*drawer=*/false));
        ASSERT_EQ(p.error, "");
        const QImage page = to_dots(receipt_picture(html, roll));
        EXPECT_EQ(page.width(), roll_dots(roll));
        ASSERT_GT(page.height(), 255) << "a receipt of forty lines goes in several bands";
        EXPECT_GT(black(page), page.width() * 20) << "the page has print on it";
        // Zero differing dots also means the sizes match, since differing gives -1 otherwise.
        EXPECT_EQ(differing(p.dots, page), 0) << "the printer's picture is the rendered page";

        ASSERT_GE(p.commands.size(), 4);
        EXPECT_EQ(p.commands.first(), "init");
        EXPECT_EQ(p.commands.mid(p.commands.size() - 2), QStringList({"feed 4", "cut 66 0"}));
        EXPECT_FALSE(p.commands.join(',').contains("drawer"));
        // Everything between init and the final feed and cut must be a band as wide as the roll,
        // roll_dots / 8 bytes per row.
        for (const QString& c : p.commands.mid(1, p.commands.size() - 3))
            EXPECT_TRUE(c.startsWith(QString("raster %1x").arg(roll_dots(roll) / 8))) << c.toStdString();
    }
}

TEST_F(EscPosTest, TheDrawerOpensOnceBeforeThePrintOnlyWhenAsked) {
    const QString html = receipt_html(2);
    const Printout cash = decode(print_to_file(html, "K80", /*drawer=*/true, /*copies=*/2));
    ASSERT_EQ(cash.error, "");
    const QStringList c = cash.commands;
    ASSERT_GE(c.size(), 8);
    EXPECT_EQ(c.mid(0, 2), QStringList({"init", "drawer 0 25 250"}));
    // With two copies, init and cut each appear twice but the drawer opens only once.
    EXPECT_EQ(c.count("drawer 0 25 250"), 1) << "the second copy does not kick the drawer again";
    EXPECT_EQ(c.count("cut 66 0"), 2);
    EXPECT_EQ(c.count("init"), 2);

    const Printout transfer = decode(print_to_file(html, "K80", /*drawer=*/false));
    EXPECT_FALSE(transfer.commands.join(',').contains("drawer"));
}

TEST_F(EscPosTest, ANetworkPrinterOnItsPortGetsTheSameBytes) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    // The printer side answers in a thread of its own: the send blocks until everything is written.
    std::unique_ptr<QThread> printer(QThread::create([&] {
        QTcpServer* s = &server;
        if (!s->waitForNewConnection(10000)) return;
        QTcpSocket* c = s->nextPendingConnection();
        // Reads until the peer closes with nothing left to read, or until 3 s pass with no data.
        while (c->state() == QAbstractSocket::ConnectedState || c->bytesAvailable()) {
            if (!c->waitForReadyRead(3000) && c->bytesAvailable() == 0) break;
            received += c->readAll();
        }
    }));
    server.moveToThread(printer.get());
    printer->start();
    const QString html = receipt_html(3);
    send_to_port(QString("127.0.0.1:%1").arg(server.serverPort()), escpos_receipt(receipt_picture(html, "K80"), true));
    // Waiting for the thread first means received is complete before it is compared.
    printer->wait();
    EXPECT_EQ(received, escpos_receipt(receipt_picture(html, "K80"), true));
}

TEST_F(EscPosTest, APortThatIsNotThereIsSaidInVietnamese) {
    try {
        send_to_port(home() + "/khong_co/lp0", "x");
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QString("Không tìm thấy cổng máy in \"%1/khong_co/lp0\": máy in chưa cắm hoặc chưa bật.").arg(home()));
    }
    // A failed send to a missing path must not create the file.
    EXPECT_FALSE(QFile::exists(home() + "/khong_co/lp0"));
    // Sending to port 1 on localhost is expected to fail and throw runtime_error.
    EXPECT_THROW(send_to_port("127.0.0.1:1", "x"), std::runtime_error);
}

}  // namespace
}  // namespace kova
