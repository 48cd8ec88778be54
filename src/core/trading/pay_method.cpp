/*
 * Maps PayMethod to and from the stored codes and the shown labels, and reads the method of a
 * cash-book row. In both switches Cash breaks out to the return after the switch, so any value not
 * listed also gets the cash text. method_of_cash_row prefers a stored code and falls back to the
 * source text only when the code is empty; sql_cash_row_condition expresses the same choice in
 * SQL.
 */
#include "core/trading/pay_method.h"

namespace kova {

QString pay_method_code(PayMethod m) {
    switch (m) {
    case PayMethod::Transfer: return QStringLiteral("chuyen_khoan");
    case PayMethod::Wallet: return QStringLiteral("vi_dien_tu");
    case PayMethod::Cash: break;
    }
    return QStringLiteral("tien_mat");
}

QString pay_method_label(PayMethod m) {
    switch (m) {
    case PayMethod::Transfer: return QStringLiteral("🏦 Chuyển khoản");
    case PayMethod::Wallet: return QStringLiteral("📱 Ví điện tử");
    case PayMethod::Cash: break;
    }
    return QStringLiteral("💵 Tiền mặt");
}

PayMethod method_of_code(const QString& code) {
    if (code == u"chuyen_khoan") return PayMethod::Transfer;
    if (code == u"vi_dien_tu") return PayMethod::Wallet;
    return PayMethod::Cash;
}

// Transfer is tested before e-wallet, so a source containing both "bank" and "momo" counts as a
// transfer.
PayMethod method_of_source_text(const QString& nguon) {
    const QString s = nguon.toLower();
    if (s.contains(u"chuyen_khoan") || s.contains(u"bank")) return PayMethod::Transfer;
    if (s.contains(u"vi") || s.contains(u"momo") || s.contains(u"zalopay")) return PayMethod::Wallet;
    return PayMethod::Cash;
}

PayMethod method_of_cash_row(const QString& nguon, const QString& phuong_thuc) {
    return phuong_thuc.isEmpty() ? method_of_source_text(nguon) : method_of_code(phuong_thuc);
}

QString sql_cash_row_condition() {
    // SQLite's lower() folds ASCII only, which is all the substrings below need.
    return QStringLiteral(
        "(CASE WHEN COALESCE(phuong_thuc, '') <> '' THEN phuong_thuc NOT IN ('chuyen_khoan', 'vi_dien_tu') "
        "ELSE instr(lower(COALESCE(nguon, '')), 'chuyen_khoan') = 0 AND instr(lower(COALESCE(nguon, '')), 'bank') = 0 "
        "AND instr(lower(COALESCE(nguon, '')), 'vi') = 0 AND instr(lower(COALESCE(nguon, '')), 'momo') = 0 "
        "AND instr(lower(COALESCE(nguon, '')), 'zalopay') = 0 END)");
}

}  // namespace kova
