/*
 * Checks the pure payment helpers behind the counter and later-payment dialogs. It covers which
 * quick amounts are offered for a payable total and how they are labelled, and how a paid amount
 * splits into what is taken, change and remainder. It also covers how typed amounts are parsed or
 * refused, and the status, confirmation and amount lines the dialogs show. None of these cases
 * touch the store; refusals are caught with refusal_of and compared by title and text.
 */
#include "core/trading/payment.h"

#include <gtest/gtest.h>

#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

TEST(QuickAmounts, ExactLists) {
    // The payable total comes first, then round notes above it. For 117,000 that is seven notes
    // from 200,000 up to 20,000,000, eight entries in all.
    EXPECT_EQ(quick_amounts(117000),
              (QList<double>{117000, 200000, 500000, 1000000, 2000000, 5000000, 10000000, 20000000}));
    // A large total instead gets itself and then the total rounded up to 10,000, 100,000 and
    // 1,000,000: 23,460,000, 23,500,000 and 24,000,000, four entries in all.
    EXPECT_EQ(quick_amounts(23456789), (QList<double>{23456789, 23460000, 23500000, 24000000}));
    // A payable total that is itself a round note is not repeated.
    EXPECT_EQ(quick_amounts(50000).mid(0, 3), (QList<double>{50000, 100000, 200000}));
    // Still eight entries, so leaving out the repeated 50,000 does not shorten the list.
    EXPECT_EQ(quick_amounts(50000).size(), 8);
}

TEST(QuickAmounts, Labels) {
    // One currency text, as on every other amount.
    EXPECT_EQ(quick_amount_label(117000, 117000), "✅ 117,000 VNĐ");
    EXPECT_EQ(quick_amount_label(1000000, 117000), "1,000,000 VNĐ");
    EXPECT_EQ(quick_amount_label(23456789, 23456789), "✅ 23,456,789 VNĐ");
    EXPECT_EQ(whole_number_text(23460000), "23460000");
    // The fraction is cut, not rounded: 8,333.9 gives 8333, plain digits without separators, as
    // parse_later_amount reads them back.
    EXPECT_EQ(whole_number_text(8333.9), "8333");
}

TEST(CounterPayment, CalcTakesAtMostThePayable) {
    // Taken is the paid amount capped at the payable and kept in whole đồng. 200,000 against
    // 117,000 takes 117,000 and gives 83,000 change, while 50,000 takes 50,000 and leaves 67,000
    // owed. 13,332.6 rounds to 13,333, which is the whole total.
    const struct {
        double payable, amount, taken, change, remainder;
    } cases[] = {
        {117000, 200000, 117000, 83000, 0},
        {117000, 117000, 117000, 0, 0},
        {117000, 50000, 50000, 0, 67000},
        {117000, 0, 0, 0, 117000},
        {13333, 13332.6, 13333, 0, 0},  // whole đồng
    };
    for (const auto& c : cases) {
        const PaymentCalc p = calc_payment(c.payable, c.amount);
        EXPECT_EQ(p.taken, c.taken) << c.amount;
        EXPECT_EQ(p.change, c.change) << c.amount;
        EXPECT_EQ(p.remainder, c.remainder) << c.amount;
    }
    // A negative amount is refused rather than read as zero.
    EXPECT_EQ(refusal_of([] { calc_payment(117000, -1); }).text, "⚠️ Số không hợp lệ!");
}

TEST(CounterPayment, TypedAmount) {
    // An empty field counts as nothing paid, not as a refusal.
    EXPECT_EQ(parse_paid_amount(""), 0);
    EXPECT_EQ(parse_paid_amount(" 200000 "), 200000);
    // Fractions round to whole đồng: 99.5 becomes 100.
    EXPECT_EQ(parse_paid_amount("99.5"), 100);
    // As the amount fields show it: comma thousands in whole groups.
    EXPECT_EQ(parse_paid_amount("1,250,000"), 1250000);
    EXPECT_EQ(parse_paid_amount(" 1,000 "), 1000);
    // Each comma group after the first must have exactly three digits, so "1,5", "1,0000" and
    // "12,50,000" fail. So do a leading comma, a doubled comma, a sign and a non-finite word.
    for (const char* bad : {"-1", "abc", "1,5", "1,0000", ",000", "1,,000", "12,50,000", "inf"}) {
        const Refusal r = refusal_of([&] { parse_paid_amount(bad); });
        EXPECT_EQ(r.title, "Lỗi") << bad;
        EXPECT_EQ(r.text, "⚠️ Số không hợp lệ!") << bad;
    }
}

TEST(CounterPayment, StatusAndConfirmationTexts) {
    const struct {
        InvoiceKind kind;
        double amount;
        const char* status;
        const char* confirmation;
    } cases[] = {
        {InvoiceKind::Sales, 200000, "💵 Tiền thừa trả khách: 83,000 VNĐ",
         "Đã thanh toán 117,000 VNĐ\n💵 Tiền thừa trả khách: 83,000 VNĐ"},
        {InvoiceKind::Sales, 117000, "✅ Đã thanh toán đủ", "Đã thanh toán 117,000 VNĐ"},
        {InvoiceKind::Sales, 50000, "⚠️ Thiếu 67,000 VNĐ → ghi CÔNG NỢ",
         "Đã thanh toán 50,000 VNĐ\n⚠️ Công nợ: 67,000 VNĐ"},
        {InvoiceKind::Purchase, 200000, "💵 Tiền thừa trả lại: 83,000 VNĐ",
         "Đã tạo đơn nhập hàng!\nThanh toán: 117,000 VNĐ\n💵 Tiền thừa trả lại: 83,000 VNĐ"},
        {InvoiceKind::Purchase, 0, "⚠️ Thiếu 117,000 VNĐ → công nợ NCC",
         "Đã tạo đơn nhập hàng!\nThanh toán: 0 VNĐ\n⚠️ Công nợ NCC: 117,000 VNĐ"},
    };
    for (const auto& c : cases) {
        // The payable is 117,000 throughout. Over it shows change, equal shows paid in full, and
        // under shows the shortfall booked as debt, with purchase wording naming the supplier
        // debt.
        EXPECT_EQ(payment_status_text(c.kind, 117000, c.amount), c.status) << c.amount;
        EXPECT_EQ(payment_confirmation_text(c.kind, calc_payment(117000, c.amount)), c.confirmation) << c.amount;
    }
}

TEST(CounterPayment, DialogAmounts) {
    // Goods are A 2 × 50,000 with 10 % VAT and B 1 × 20,000 without VAT, 120,000 before discount.
    const Cart two{make_cart_line(1, "A", "Áo", 2, 50000, 10), make_cart_line(2, "B", "Bút", 1, 20000, 0)};
    // With 10 % off, goods fall from 120,000 to 108,000 and VAT from 10,000 to 9,000, so the
    // payable is 117,000.
    const InvoiceAmounts sales = payment_amounts(InvoiceKind::Sales, two, 10);
    EXPECT_EQ(sales.payable, 117000);
    EXPECT_EQ(sales_discount_line(10, sales), "(Giảm 10% | Tiền hàng: 108,000 VNĐ)");
    EXPECT_EQ(sales_discount_line(0, sales), "");
    EXPECT_EQ(sales_vat_line(sales), "VAT: 9,000 VNĐ");

    const InvoiceAmounts purchase = payment_amounts(InvoiceKind::Purchase, two, 10);  // no discount on purchases
    // The percentage is ignored here: 120,000 goods plus 10,000 VAT gives 130,000.
    EXPECT_EQ(purchase.payable, 130000);
    EXPECT_EQ(purchase_heading(purchase), "Tổng: 130,000 VNĐ");
    EXPECT_EQ(purchase_vat_line(purchase), "(Tiền hàng: 120,000 VNĐ + VAT: 10,000 VNĐ)");
    // B alone carries no VAT, so the purchase shows no VAT line at all.
    EXPECT_EQ(purchase_vat_line(payment_amounts(InvoiceKind::Purchase, {two[1]})), "");

    const Refusal empty = refusal_of([] { payment_amounts(InvoiceKind::Purchase, {}); });
    EXPECT_EQ(empty.title, "Trống");
    EXPECT_EQ(empty.text, "⚠️ Thêm SP!");
    EXPECT_EQ(refusal_of([&] { payment_amounts(InvoiceKind::Sales, two, 150); }).text,
              "⚠️ Giảm% phải là số từ 0 đến 100!");
}

TEST(LaterPayment, DialogTexts) {
    // Remaining 67,000 against 60,000 leaves 7,000 owed; against 70,000 it gives 3,000 change.
    EXPECT_EQ(later_payment_status_text(67000, 60000), "Sau TT: còn nợ 7,000 VNĐ");
    EXPECT_EQ(later_payment_status_text(67000, 67000), "✅ Đã thanh toán đủ");
    EXPECT_EQ(later_payment_status_text(67000, 70000), "💵 Tiền thừa: 3,000 VNĐ");
    EXPECT_EQ(parse_later_amount("67000"), 67000);
    // 0.2 is refused with the same text as 0 and -5, so an amount that rounds to nothing counts as
    // no payment. An empty or non-numeric field gets the invalid-number text instead.
    const struct {
        const char* text;
        const char* refusal;
    } bad[] = {{"", "⚠️ Số không hợp lệ!"}, {"abc", "⚠️ Số không hợp lệ!"}, {"0", "⚠️ Số tiền phải > 0!"},
               {"-5", "⚠️ Số tiền phải > 0!"}, {"0.2", "⚠️ Số tiền phải > 0!"}};
    for (const auto& b : bad) EXPECT_EQ(refusal_of([&] { parse_later_amount(b.text); }).text, b.refusal) << b.text;
}

}  // namespace
}  // namespace kova
