/*
 * Money arithmetic and texts for the counter payment and the later-payment dialogs. Every amount
 * is rounded to whole đồng before it is compared, so the exact equality tests in the status texts
 * are meaningful. calc_payment splits a tender into what is recorded by method, the cash handed
 * back and the debt left over; payment_confirmation_text reads that result.
 */
#include "core/trading/payment.h"

#include <QStringList>
#include <cmath>

#include "core/common/errors.h"
#include "core/store/money.h"

namespace kova {

InvoiceAmounts payment_amounts(InvoiceKind kind, const Cart& cart, double discount_pct) {
    if (cart.empty()) throw UserError("Trống", "⚠️ Thêm SP!");
    // A purchase always gets discount 0, whatever the caller passes.
    return invoice_amounts(cart, kind == InvoiceKind::Sales ? discount_pct : 0.0);
}

double parse_paid_amount(const QString& text) {
    const auto v = parse_number(text, 0.0);
    // The negative check comes before rounding, so any negative input is refused even if it would
    // round to 0.
    if (!v || *v < 0) throw UserError("Lỗi", "⚠️ Số không hợp lệ!");
    return round_dong(*v);
}

// Worked example: payable 117,000 with cash 200,000 gives recorded cash min(200,000, 117,000) =
// 117,000, taken 117,000, change 83,000, remainder 0. With transfer 50,000 and cash 20,000,
// recorded cash is min(20,000, 67,000) = 20,000, taken 70,000, change 0, remainder 47,000.
PaymentCalc calc_payment(double payable, const Tender& handed) {
    Tender t;
    for (const PayMethod m : PAY_METHODS) {
        const double v = handed.of(m);
        if (!std::isfinite(v) || v < 0) throw UserError("Lỗi", "⚠️ Số không hợp lệ!");
        t.of(m) = round_dong(v);
    }
    // A negative payable is clamped to 0. Then any transfer or e-wallet amount is refused and all
    // cash becomes change.
    const double due = std::max(0.0, round_dong(payable));
    if (t.non_cash() > due) throw UserError("Lỗi", "⚠️ Chuyển khoản + ví điện tử vượt quá số tiền phải trả!");
    PaymentCalc c;
    c.amount = t.total();
    c.recorded = Tender(std::min(t.cash, due - t.non_cash()), t.transfer, t.wallet);
    c.taken = c.recorded.total();
    c.change = t.cash - c.recorded.cash;
    c.remainder = due - c.taken;
    return c;
}

QString tender_text(const Tender& t) {
    QStringList parts;
    for (const PayMethod m : PAY_METHODS)
        if (t.of(m) > 0) parts << pay_method_label(m) + ": " + format_money(t.of(m));
    return parts.join(" | ");
}

QString payment_status_text(InvoiceKind kind, double payable, double amount) {
    // Both sides are rounded first, so diff == 0 is an exact test on whole đồng.
    const double diff = round_dong(payable) - round_dong(amount);
    const bool sales = kind == InvoiceKind::Sales;
    if (diff > 0)
        return "⚠️ Thiếu " + format_money(diff) + (sales ? " → ghi CÔNG NỢ" : " → công nợ NCC");
    if (diff == 0) return "✅ Đã thanh toán đủ";
    return (sales ? "💵 Tiền thừa trả khách: " : "💵 Tiền thừa trả lại: ") + format_money(-diff);
}

QString payment_confirmation_text(InvoiceKind kind, const PaymentCalc& c) {
    const bool sales = kind == InvoiceKind::Sales;
    QString text = sales ? "Đã thanh toán " + format_money(c.taken)
                         : "Đã tạo đơn nhập hàng!\nThanh toán: " + format_money(c.taken);
    // The per-method line appears only when some non-cash amount was taken; a cash-only payment
    // shows the single total.
    if (c.recorded.split()) text += "\n" + tender_text(c.recorded);
    if (c.change > 0)
        text += (sales ? "\n💵 Tiền thừa trả khách: " : "\n💵 Tiền thừa trả lại: ") + format_money(c.change);
    if (c.remainder > 0) text += (sales ? "\n⚠️ Công nợ: " : "\n⚠️ Công nợ NCC: ") + format_money(c.remainder);
    return text;
}

QString sales_discount_line(double discount_pct, const InvoiceAmounts& a) {
    // Written as !(p > 0), so a NaN percentage also shows no line.
    if (!(discount_pct > 0)) return {};
    return "(Giảm " + QString::number(discount_pct, 'f', 0) + "% | Tiền hàng: " + format_money(a.net) + ")";
}

QString sales_vat_line(const InvoiceAmounts& a) { return a.vat > 0 ? "VAT: " + format_money(a.vat) : QString(); }

QString purchase_heading(const InvoiceAmounts& a) { return "Tổng: " + format_money(a.payable); }

QString purchase_vat_line(const InvoiceAmounts& a) {
    if (!(a.vat > 0)) return {};
    return "(Tiền hàng: " + format_money(a.goods) + " + VAT: " + format_money(a.vat) + ")";
}

QList<double> quick_amounts(double payable) {
    // Suggestions come in priority order: the total, then notes, then multiples, so the cut to 8
    // drops multiples first. For 117,000 the total plus the seven notes from 200,000 to 20,000,000
    // already make 8, so no multiple such as 120,000 survives.
    QList<double> out{payable};
    auto add = [&](double v) {
        if (!out.contains(v)) out.append(v);
    };
    static const double notes[] = {1000,   2000,   5000,    10000,   20000,   50000,    100000,
                                   200000, 500000, 1000000, 2000000, 5000000, 10000000, 20000000};
    for (double v : notes)
        if (v >= payable) add(v);
    static const double units[] = {10000, 50000, 100000, 500000, 1000000};
    for (double u : units)
        if (u < payable) add((std::floor(payable / u) + 1) * u);
    if (out.size() > 8) out.resize(8);
    return out;
}

QString quick_amount_label(double amount, double payable) {
    // Equality is exact, so only the entry that is the payable total itself, not one merely
    // rounding to it, gets the mark.
    return (amount == payable ? "✅ " : "") + format_money(amount);
}

// trunc drops any fraction without rounding, so 117,000.9 shows as "117000".
QString whole_number_text(double amount) { return QString::number(std::trunc(amount), 'f', 0); }

QString later_payment_status_text(double remaining, double amount) {
    const double diff = round_dong(remaining) - round_dong(amount);
    if (diff > 0) return "Sau TT: còn nợ " + format_money(diff);
    if (diff == 0) return "✅ Đã thanh toán đủ";
    return "💵 Tiền thừa: " + format_money(-diff);
}

double parse_later_amount(const QString& text) {
    const auto v = parse_number(text);
    if (!v) throw UserError("Lỗi", "⚠️ Số không hợp lệ!");
    // Rounding happens before the check, so an amount that rounds to 0 is refused as not above 0.
    const double amount = round_dong(*v);
    if (amount <= 0) throw UserError("Lỗi", "⚠️ Số tiền phải > 0!");
    return amount;
}

}  // namespace kova
