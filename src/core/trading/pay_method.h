#pragma once
#include <QString>

// How money changed hands: cash, bank transfer or e-wallet.
//
// The cash book carries the method. Every posting still writes its thu_chi rows with the sources
// and notes it always wrote ('ban_hang', 'nhap_hang', 'thu_no', 'tra_no'), so the reversal on
// delete, the books check, the cash book and every report find them as before. A row taken by
// transfer or e-wallet also has thu_chi.phuong_thuc set ('chuyen_khoan' / 'vi_dien_tu'); a cash row
// of a posting leaves it NULL, which makes a cash payment write exactly the row it wrote before
// methods existed (its source — ban_hang, nhap_hang, thu_no, tra_no — reads as cash). An entry made
// by hand always stores the method the person chose, cash as 'tien_mat': its source is free text,
// and a word like "Lương nhân viên" must not make wages paid from the drawer an e-wallet payment.
// Only rows without phuong_thuc — those of an older store and the postings' cash rows — keep their
// method by their source text as they always had. A payment split over several methods is one row per
// method, all naming the invoice. The payments table thanh_toan is still never written, so the
// reconciliation never counts a payment twice.

namespace kova {

enum class PayMethod { Cash, Transfer, Wallet };
inline constexpr PayMethod PAY_METHODS[] = {PayMethod::Cash, PayMethod::Transfer, PayMethod::Wallet};

// "tien_mat", "chuyen_khoan", "vi_dien_tu": the codes of thu_chi.phuong_thuc and thanh_toan.phuong_thuc.
QString pay_method_code(PayMethod m);
// "💵 Tiền mặt", "🏦 Chuyển khoản", "📱 Ví điện tử".
QString pay_method_label(PayMethod m);

// A payment record's code; anything but "chuyen_khoan" and "vi_dien_tu" is cash.
PayMethod method_of_code(const QString& code);
// A cash-book source by its lower-cased text: "chuyen_khoan"/"bank" → transfer; "vi", "momo",
// "zalopay" → e-wallet (a plain substring test, in that order); anything else cash.
PayMethod method_of_source_text(const QString& nguon);
// A cash-book row: its phuong_thuc when set, else its source.
PayMethod method_of_cash_row(const QString& nguon, const QString& phuong_thuc);
// The same rule as an SQL condition on a thu_chi row, true when the row's method is cash.
QString sql_cash_row_condition();

}  // namespace kova
