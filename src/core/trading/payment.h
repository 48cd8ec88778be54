#pragma once
#include <QList>
#include <QString>

#include "core/trading/cart.h"
#include "core/trading/pay_method.h"

namespace kova {

// ---------------------------------------------------------------- payment at the counter

// The payable total the payment dialog shows for the cart, exactly what the save will post.
// Refuses an empty cart ("Trống" / "⚠️ Thêm SP!") and a discount outside 0..100.
InvoiceAmounts payment_amounts(InvoiceKind kind, const Cart& cart, double discount_pct = 0);

// The amount typed into a payment field (plain or with comma thousands): empty is 0; text that is not a number, or a negative
// number, is refused with "Lỗi" / "⚠️ Số không hợp lệ!". The result is whole đồng.
double parse_paid_amount(const QString& text);

// What is handed over at the counter, by method. A plain amount is cash.
struct Tender {
    double cash = 0, transfer = 0, wallet = 0;
    Tender(double cash_amount = 0, double transfer_amount = 0, double wallet_amount = 0)
        : cash(cash_amount), transfer(transfer_amount), wallet(wallet_amount) {}
    double& of(PayMethod m) { return m == PayMethod::Transfer ? transfer : m == PayMethod::Wallet ? wallet : cash; }
    double of(PayMethod m) const { return const_cast<Tender*>(this)->of(m); }
    double total() const { return cash + transfer + wallet; }
    double non_cash() const { return transfer + wallet; }
    // Whether anything but cash is in it.
    bool split() const { return non_cash() > 0; }
};

// What handing over a tender for `payable` does (all whole đồng). Transfers and e-wallet payments
// arrive exactly as sent, so change comes only out of the cash: the other methods are taken in
// full and the cash fills what they leave of the payable total.
struct PaymentCalc {
    double amount = 0;     // handed over, every method together
    double taken = 0;      // recorded: the smaller of amount and payable
    double change = 0;     // cash handed back, shown only
    double remainder = 0;  // payable − taken, becomes the debt
    Tender recorded;       // taken, by method: one cash-book row for each that is above 0
};
// Refuses a negative or non-finite amount with "Lỗi" / "⚠️ Số không hợp lệ!", and transfers and
// e-wallet payments that together exceed the payable total with
// "Lỗi" / "⚠️ Chuyển khoản + ví điện tử vượt quá số tiền phải trả!".
PaymentCalc calc_payment(double payable, const Tender& handed);

// The live line under the amount field, for the amount typed (every method together):
//   sales:    "⚠️ Thiếu {x} → ghi CÔNG NỢ" / "✅ Đã thanh toán đủ" / "💵 Tiền thừa trả khách: {x}"
//   purchase: "⚠️ Thiếu {x} → công nợ NCC" / "✅ Đã thanh toán đủ" / "💵 Tiền thừa trả lại: {x}"
QString payment_status_text(InvoiceKind kind, double payable, double amount);

// The "✅" box after the save:
//   sales:    "Đã thanh toán {taken}" [+ "\n💵 Tiền thừa trả khách: {change}"] [+ "\n⚠️ Công nợ: {rest}"]
//   purchase: "Đã tạo đơn nhập hàng!\nThanh toán: {taken}" [+ "\n💵 Tiền thừa trả lại: {change}"]
//             [+ "\n⚠️ Công nợ NCC: {rest}"]
// When anything but cash was taken, a line after the first names each method's part:
//   "💵 Tiền mặt: {x} | 🏦 Chuyển khoản: {y} | 📱 Ví điện tử: {z}" (methods with nothing left out).
QString payment_confirmation_text(InvoiceKind kind, const PaymentCalc& calc);

// The sales dialog's lines under the total: "(Giảm {p}% | Tiền hàng: {net})" when p > 0 and
// "VAT: {vat}" when the invoice carries VAT; empty texts when not shown. The purchase dialog's
// heading "Tổng: {payable}" and "(Tiền hàng: {goods} + VAT: {vat})" when it carries VAT.
QString sales_discount_line(double discount_pct, const InvoiceAmounts& a);
QString sales_vat_line(const InvoiceAmounts& a);
QString purchase_heading(const InvoiceAmounts& a);
QString purchase_vat_line(const InvoiceAmounts& a);

// "💵 Tiền mặt: 200,000 VNĐ | 🏦 Chuyển khoản: 317,000 VNĐ": the methods above 0, in that order.
QString tender_text(const Tender& t);

// Quick-amount suggestions for a payable total: the total itself, the round notes at or above it,
// then the next multiples of 10,000 / 50,000 / 100,000 / 500,000 / 1,000,000; at most 8, no repeats.
QList<double> quick_amounts(double payable);
// "✅ 117,000 VNĐ" for the payable total itself, "200,000 VNĐ" for the others.
QString quick_amount_label(double amount, double payable);
// What a click puts into the amount field: the whole-number part ("117000").
QString whole_number_text(double amount);

// ---------------------------------------------------------------- later payment dialog

// The line under the amount field after a change (it reads "Sau TT: còn nợ 0 VNĐ" at opening):
// "Sau TT: còn nợ {remaining − amount}" / "✅ Đã thanh toán đủ" / "💵 Tiền thừa: {amount − remaining}"
QString later_payment_status_text(double remaining, double amount);
// The amount confirmed in that dialog, whole đồng: not a number → "Lỗi" / "⚠️ Số không hợp lệ!";
// 0 or less (after rounding) → "Lỗi" / "⚠️ Số tiền phải > 0!".
double parse_later_amount(const QString& text);

}  // namespace kova
