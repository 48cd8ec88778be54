/*
 * Builds the VietQR transfer payload and its QR picture. Bank fields from the shop profile are
 * checked into a BankAccount. The amount and a sanitised note are then packed as nested
 * length-prefixed EMV fields, a CRC-16 over the whole text is appended, and libqrencode draws the
 * result as a grayscale image. bank_account_of swallows validation refusals, so a bad stored
 * account yields no code rather than an error.
 */
#include "core/trading/vietqr.h"

#include <QRegularExpression>
#include <cmath>
#include <qrencode.h>
#include <stdexcept>

#include "core/common/errors.h"
#include "core/store/money.h"
#include "core/store/shop_info.h"
#include "core/store/text_fold.h"

namespace kova {
namespace {

// The empty string counts as all digits, so callers check length or emptiness separately.
bool all_digits(const QString& s) {
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A missing key gives a null QString, which checked_bank_account treats as empty.
QString value_of(const std::map<QString, QString>& info, const char* key) {
    const auto it = info.find(QString::fromLatin1(key));
    return it == info.end() ? QString() : it->second;
}

}  // namespace

BankAccount checked_bank_account(const QString& bin_text, const QString& account_text) {
    // The BIN is only trimmed, but every whitespace character is stripped from the account, so
    // "1903 1234 5678" becomes "190312345678". The emptiness test runs after stripping, so an
    // account made only of spaces counts as absent.
    BankAccount a{bin_text.trimmed(), account_text};
    a.account.remove(QRegularExpression(QStringLiteral("\\s")));
    if (a.empty()) return a;
    if (a.bin.isEmpty() || a.account.isEmpty())
        throw UserError("Lỗi", "⚠️ Nhập đủ mã BIN ngân hàng và số tài khoản!");
    if (a.bin.size() != 6 || !all_digits(a.bin)) throw UserError("Lỗi", "⚠️ Mã BIN ngân hàng phải gồm đúng 6 chữ số!");
    if (a.account.size() > 19 || !all_digits(a.account))
        throw UserError("Lỗi", "⚠️ Số tài khoản chỉ gồm chữ số (tối đa 19 số)!");
    return a;
}

std::optional<BankAccount> bank_account_of(const std::map<QString, QString>& info) {
    try {
        const BankAccount a = checked_bank_account(value_of(info, SHOP_BANK_BIN_KEY), value_of(info, SHOP_BANK_ACCOUNT_KEY));
        if (a.empty()) return std::nullopt;
        return a;
    } catch (const UserError&) {
        return std::nullopt;  // written by hand into the store; no code is better than a wrong one
    }
}

std::optional<BankAccount> shop_bank_account() { return bank_account_of(get_shop_info()); }

QString emv_field(const QString& id, const QString& value) {
    if (id.size() != 2 || !all_digits(id)) throw std::invalid_argument("EMV field id must be two digits");
    if (value.size() > 99) throw std::invalid_argument("EMV field value longer than 99 characters");
    // The length is the value's QChar count padded to two digits: emv_field("58", "VN") gives
    // "5802VN".
    return id + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

quint16 crc16_ccitt_false(const QByteArray& data) {
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        // Each byte is XORed into the high byte and then shifted out most significant bit first,
        // eight times.
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString transfer_note(const QString& note) {
    QString kept;
    for (const QChar c : ascii_fold(note))
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'.' || c == u',' || c == u'/') kept += c;
    // simplified() collapses runs of spaces, left(25) cuts the text, and the final trimmed() drops
    // a space left at the cut.
    return kept.simplified().left(25).trimmed();
}

QString vietqr_payload(const BankAccount& account, double amount, const QString& note) {
    const double whole = round_dong(amount);
    const QString digits = std::isfinite(whole) ? QString::number(whole, 'f', 0) : QString();
    // NaN or infinity leaves `digits` empty, and !(whole > 0) is also true for NaN, so zero,
    // negative and non-finite amounts are all refused.
    if (!(whole > 0) || digits.size() > 13) throw UserError("Lỗi", "⚠️ Số tiền chuyển khoản không hợp lệ!");

    const QString beneficiary = emv_field("00", account.bin) + emv_field("01", account.account);
    // The beneficiary pair nests inside merchant sub-field 01, which in turn nests inside tag 38
    // below.
    const QString merchant = emv_field("00", "A000000727") + emv_field("01", beneficiary) + emv_field("02", "QRIBFTTA");
    QString p = emv_field("00", "01") + emv_field("01", "12") + emv_field("38", merchant) + emv_field("53", "704") +
                emv_field("54", digits) + emv_field("58", "VN");
    const QString purpose = transfer_note(note);
    if (!purpose.isEmpty()) p += emv_field("62", emv_field("08", purpose));
    // "6304" is the CRC field's id and length, and it is part of the checksummed text. The four
    // hex digits appended next complete the field.
    p += QStringLiteral("6304");
    return p + QStringLiteral("%1").arg(crc16_ccitt_false(p.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
}

QImage qr_image(const QString& payload, int module) {
    const QByteArray bytes = payload.toUtf8();
    // Version 0 lets the library pick the smallest symbol size. A null result returns a null
    // image.
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code) return {};
    constexpr int quiet = 4;
    // For example, width 29 with module 6 gives (29 + 8) × 6 = 222 pixels per side.
    const int side = (code->width + 2 * quiet) * module;
    QImage img(side, side, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            // Only bit 0 of each byte marks a dark module; the library uses the other bits for its
            // own flags.
            if (!(code->data[y * code->width + x] & 1)) continue;
            for (int dy = 0; dy < module; ++dy) {
                uchar* row = img.scanLine((y + quiet) * module + dy);
                std::fill(row + (x + quiet) * module, row + (x + quiet + 1) * module, uchar(0));
            }
        }
    QRcode_free(code);
    return img;
}

}  // namespace kova
