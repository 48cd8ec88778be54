/*
 * Tests the VietQR builder: vietqr_payload against payloads built elsewhere, the CRC, emv_field,
 * the shop account checks and qr_image. Each built payload is also read back with read_fields and
 * field, which split the ID-length-value text and then the nested templates 38, 38/01 and 62. That
 * checks field order, lengths and the trailing CRC apart from the whole-string match. Refusals are
 * caught through refusal_of and compared by their text. The last test needs zbarimg on the PATH
 * and decodes the drawn images from a temporary folder.
 */
#include "core/trading/vietqr.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/trading/refusal.h"
#include "support/printers.h"

namespace kova {
namespace {

using test::refusal_of;

// Account used wherever a case does not vary the account itself.
const BankAccount VCB{"970436", "0011001234567"};

// A payload read back field by field, as a banking app reads it: two-digit ID, two-digit length,
// value; the templates 38 and 62 hold fields of their own.
struct Tlv {
    QString id, value;
};
// Splits s into fields from left to right and stops at the first field that does not fit; fields
// read before the fault are still returned. Example: "5406117000" gives ID "54", length 06 and
// value "117000", then at reaches 10 and the loop ends. fault is written only on failure, so the
// caller must start it empty; an empty s gives no fields and no fault.
std::vector<Tlv> read_fields(const QString& s, QString* fault) {
    std::vector<Tlv> out;
    int at = 0;
    while (at < s.size()) {
        // Fewer than four characters left cannot hold an ID and a length.
        if (at + 4 > s.size()) {
            *fault = "cut off at " + QString::number(at);
            return out;
        }
        bool id_ok = false, len_ok = false;
        const QString id = s.mid(at, 2);
        id.toInt(&id_ok);
        const int len = s.mid(at + 2, 2).toInt(&len_ok);
        // A non-numeric ID or length is refused, and so is a declared length that would run past
        // the end of s.
        if (!id_ok || !len_ok || at + 4 + len > s.size()) {
            *fault = "bad field at " + QString::number(at);
            return out;
        }
        out.push_back({id, s.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}
QString field(const std::vector<Tlv>& fields, const QString& id) {
    for (const Tlv& f : fields)
        if (f.id == id) return f.value;
    return "<none>";
}

TEST(VietQr, CrcIsCcittFalse) {
    // 0x29B1 is the standard check value of CRC-16/CCITT-FALSE; with no input the register keeps
    // its initial value 0xFFFF.
    EXPECT_EQ(crc16_ccitt_false("123456789"), 0x29B1);  // the published check value
    EXPECT_EQ(crc16_ccitt_false(""), 0xFFFF);
}

struct PayloadCase {
    BankAccount account;
    double amount;
    QString note;
    QString payload;     // built by an independent implementation
    QString amount_text; // field 54
    QString purpose;     // field 62/08, "<none>" without a note
};

TEST(VietQr, PayloadsFollowTheFieldRulesAndCarryAKnownCrc) {
    const PayloadCase cases[] = {
        {VCB, 117000, "HDX-2026-03-09-0001",
         "00020101021238570010A00000072701270006970436011300110012345670208QRIBFTTA530370454061170005802VN62230819HDX-"
         "2026-03-09-000163046DF4",
         "117000", "HDX-2026-03-09-0001"},
        // Vietnamese letters fold to ASCII, đ/Đ to d/D.
        {{"970422", "123456789"}, 1, "Thanh toán đơn Đặc biệt",
         "00020101021238530010A0000007270123000697042201091234567890208QRIBFTTA5303704540115802VN62270823Thanh toan don "
         "Dac biet630484BA",
         "1", "Thanh toan don Dac biet"},
        // The longest account and amount; no note, no field 62.
        {{"970415", "1234567890123456789"}, 9999999999999, "",
         "00020101021238630010A00000072701330006970415011912345678901234567890208QRIBFTTA5303704541399999999999995802VN"
         "6304C636",
         "9999999999999", "<none>"},
        // Whole đồng; signs the apps refuse are dropped and the note is cut to 25 characters.
        {{"970418", "12345"}, 50000.4, "Cà phê sữa đá x2 & bánh mì (ngon!)",
         "00020101021238490010A000000727011900069704180105123450208QRIBFTTA53037045405500005802VN62280824Ca phe sua da "
         "x2 banh mi63046890",
         "50000", "Ca phe sua da x2 banh mi"},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.payload.toStdString());
        const QString p = vietqr_payload(c.account, c.amount, c.note);
        EXPECT_EQ(p, c.payload);

        QString fault;
        const auto top = read_fields(p, &fault);
        ASSERT_EQ(fault, "");
        QStringList ids;
        for (const Tlv& f : top) {
            ids << f.id;
            // Every value must fit the two-digit length.
            EXPECT_LE(f.value.size(), 99);
        }
        // Field 62 appears only when the note leaves something to write; the order is otherwise
        // fixed, with the CRC field 63 last.
        EXPECT_EQ(ids, c.purpose == "<none>" ? QStringList({"00", "01", "38", "53", "54", "58", "63"})
                                             : QStringList({"00", "01", "38", "53", "54", "58", "62", "63"}));
        EXPECT_EQ(field(top, "00"), "01");
        EXPECT_EQ(field(top, "01"), "12");
        EXPECT_EQ(field(top, "53"), "704");
        EXPECT_EQ(field(top, "54"), c.amount_text);
        EXPECT_EQ(field(top, "58"), "VN");
        // These nested reads all share fault, and it is checked once after the last of them.
        const auto merchant = read_fields(field(top, "38"), &fault);
        EXPECT_EQ(field(merchant, "00"), "A000000727");
        EXPECT_EQ(field(merchant, "02"), "QRIBFTTA");
        const auto beneficiary = read_fields(field(merchant, "01"), &fault);
        EXPECT_EQ(field(beneficiary, "00"), c.account.bin);
        EXPECT_EQ(field(beneficiary, "01"), c.account.account);
        if (c.purpose != "<none>") EXPECT_EQ(field(read_fields(field(top, "62"), &fault), "08"), c.purpose);
        EXPECT_EQ(fault, "");
        // The CRC covers everything before it, its own "6304" included.
        EXPECT_EQ(field(top, "63"),
                  QString("%1").arg(crc16_ccitt_false(p.left(p.size() - 4).toLatin1()), 4, 16, QChar('0')).toUpper());
    }
}

TEST(VietQr, AmountsThatNoTransferCanCarryAreRefused) {
    // 0 and 0.4 both come to zero whole đồng. 1e13 is one more than 9999999999999, the largest
    // amount the payload test accepts. Negative and infinite amounts must be refused with the same
    // text.
    for (const double amount : {0.0, 0.4, -1000.0, 1e13, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(refusal_of([&] { vietqr_payload(VCB, amount, "x"); }).text, "⚠️ Số tiền chuyển khoản không hợp lệ!")
            << amount;
}

TEST(VietQr, FieldValuesAbove99CharactersAreNeverWritten) {
    EXPECT_EQ(emv_field("54", "117000"), "5406117000");
    // Two ID digits, two length digits and 99 characters make 103. A 100-character value would
    // need a three-digit length, so emv_field throws; it also throws for an ID that is not two
    // digits.
    EXPECT_EQ(emv_field("62", QString(99, 'x')).size(), 103);
    EXPECT_THROW(emv_field("62", QString(100, 'x')), std::invalid_argument);
    EXPECT_THROW(emv_field("6", "x"), std::invalid_argument);
    EXPECT_THROW(emv_field("a1", "x"), std::invalid_argument);
}

TEST(VietQr, ShopAccountFieldsAreCheckedAsTheyWillBeSaved) {
    struct Case {
        const char* bin;
        const char* account;
        const char* refusal;  // "" when accepted
        const char* stored_account;
    };
    // Spaces inside the account are dropped and the BIN is trimmed. Both fields empty is accepted
    // and stores an empty account, while only one of them empty is refused. The BIN must be
    // exactly six digits (the letter O in "97O436" fails); the account must be digits only, at
    // most 19 of them.
    const Case cases[] = {
        {"970436", "0011 0012 34567", "", "0011001234567"},
        {" 970436 ", "1234567890123456789", "", "1234567890123456789"},
        {"", "", "", ""},
        {"970436", "", "⚠️ Nhập đủ mã BIN ngân hàng và số tài khoản!", ""},
        {"", "123", "⚠️ Nhập đủ mã BIN ngân hàng và số tài khoản!", ""},
        {"97043", "123", "⚠️ Mã BIN ngân hàng phải gồm đúng 6 chữ số!", ""},
        {"97O436", "123", "⚠️ Mã BIN ngân hàng phải gồm đúng 6 chữ số!", ""},
        {"970436", "12345678901234567890", "⚠️ Số tài khoản chỉ gồm chữ số (tối đa 19 số)!", ""},
        {"970436", "0011-001", "⚠️ Số tài khoản chỉ gồm chữ số (tối đa 19 số)!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bin) + "/" + c.account);
        if (*c.refusal) {
            const auto r = refusal_of([&] { checked_bank_account(c.bin, c.account); });
            EXPECT_EQ(r.title, "Lỗi");
            EXPECT_EQ(r.text, QString(c.refusal));
            // Values that checked_bank_account refuses must also give no account when
            // bank_account_of reads them under these keys.
            EXPECT_FALSE(bank_account_of({{"ngan_hang_bin", c.bin}, {"so_tai_khoan", c.account}}).has_value());
        } else {
            EXPECT_EQ(checked_bank_account(c.bin, c.account).account, QString(c.stored_account));
        }
    }
    // A map without the keys gives no account either.
    EXPECT_FALSE(bank_account_of({}).has_value());
}

// The drawn picture carries the payload: read it back with a real QR reader.
TEST(VietQr, DrawnCodeDecodesToThePayload) {
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    ASSERT_FALSE(zbarimg.isEmpty()) << "zbarimg (zbar-tools) is needed to read the code back";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<double, QString> cases[] = {{117000, "HDX-2026-03-09-0001"}, {1, "Thanh toán đơn Đặc biệt"}, {9999999999999, ""}};
    for (const auto& [amount, note] : cases) {
        const QString payload = vietqr_payload(VCB, amount, note);
        // Module sizes in pixels; the image must be square and a whole number of modules wide.
        for (const int module : {3, 4, 6}) {
            const QImage img = qr_image(payload, module);
            ASSERT_FALSE(img.isNull());
            EXPECT_EQ(img.width(), img.height());
            EXPECT_EQ(img.width() % module, 0);
            // One file per module size, overwritten by each payload.
            const QString file = dir.filePath(QString("qr_%1.png").arg(module));
            ASSERT_TRUE(img.save(file, "PNG"));
            QProcess p;
            // --raw prints only the decoded text. -Sdisable turns every symbology off and
            // -Sqrcode.enable turns QR back on, so only a QR code can be read.
            p.start(zbarimg, {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", file});
            // Waits up to 30 seconds for zbarimg to exit.
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            // The output is trimmed of the line end before it is compared with the payload.
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), payload) << module;
        }
    }
}

}  // namespace
}  // namespace kova
