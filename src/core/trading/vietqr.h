#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <map>
#include <optional>

// The VietQR code of a bank transfer to the shop: the NAPAS / EMVCo merchant-presented payload
// that every Vietnamese banking app reads, and its picture. Built offline.
//
// Payload, each field "{ID}{length}{value}" with two-digit ID and length and a value of at most
// 99 characters:
//   00 "01" payload format · 01 "12" dynamic (the code holds an amount) ·
//   38 merchant account: 00 "A000000727" (NAPAS), 01 { 00 bank BIN, 01 account number },
//      02 "QRIBFTTA" (transfer to an account) ·
//   53 "704" (VND) · 54 amount in whole đồng, no separators or decimals · 58 "VN" ·
//   62 additional data: 08 purpose = the transfer note (left out when the note is empty) ·
//   63 CRC-16/CCITT-FALSE of everything before it including "6304", four upper-case hex digits.

namespace kova {

// The shop's receiving account, from the shop profile (cau_hinh keys ngan_hang_bin, so_tai_khoan).
struct BankAccount {
    QString bin;      // the bank's six-digit NAPAS BIN, e.g. "970436"
    QString account;  // digits only
    bool empty() const { return bin.isEmpty() && account.isEmpty(); }
};
inline constexpr const char* SHOP_BANK_BIN_KEY = "ngan_hang_bin";
inline constexpr const char* SHOP_BANK_ACCOUNT_KEY = "so_tai_khoan";

// The two shop-profile fields checked as they will be saved (spaces around and inside the account
// number removed). Both empty: no account. Refusals, title "Lỗi":
//   only one given            "⚠️ Nhập đủ mã BIN ngân hàng và số tài khoản!"
//   BIN not six digits        "⚠️ Mã BIN ngân hàng phải gồm đúng 6 chữ số!"
//   account not 1–19 digits   "⚠️ Số tài khoản chỉ gồm chữ số (tối đa 19 số)!"
BankAccount checked_bank_account(const QString& bin, const QString& account);
// The account stored in a shop profile; nothing when it is missing or not valid.
std::optional<BankAccount> bank_account_of(const std::map<QString, QString>& shop_info);
// The same, read from the store.
std::optional<BankAccount> shop_bank_account();

// One field; a value longer than 99 characters or an ID that is not two digits is a programming
// error (std::invalid_argument).
QString emv_field(const QString& id, const QString& value);
// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR.
quint16 crc16_ccitt_false(const QByteArray& data);

// The transfer note as banking apps take it: Vietnamese letters folded to ASCII, only letters,
// digits, spaces and - . , / kept, spaces collapsed, at most 25 characters.
QString transfer_note(const QString& note);

// The payload for `amount` (rounded to whole đồng) with `note` (through transfer_note). An amount
// not above 0 or longer than 13 digits: "Lỗi" / "⚠️ Số tiền chuyển khoản không hợp lệ!".
QString vietqr_payload(const BankAccount& account, double amount, const QString& note);

// The payload drawn as a QR code (error correction M): black modules on white, `module` pixels
// each, with the four-module quiet zone. A null image when it cannot be encoded.
QImage qr_image(const QString& payload, int module = 6);

}  // namespace kova
