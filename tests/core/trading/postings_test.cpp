/*
 * Exercises the sales and purchase postings end to end against a fresh store: saving, editing,
 * deleting and later payment. Each is checked through the rows written to invoices, lines, stock,
 * debts and the cash book. SalesPostingTest and PurchasePostingTest seed products and a partner
 * and wrap the save call. Refusals are expected to leave dump_store unchanged, and the fixture's
 * TearDown checks the books unless a case opts out. The last group covers an invoice number freed
 * by deletion and drawn again, and keeps the deleted invoice's repayments out of the new holder's
 * totals.
 */
#include "core/trading/postings.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/common/clock.h"
#include "core/ledgers/cashbook.h"
#include "core/ledgers/debts.h"
#include "core/store/db.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

class SalesPostingTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // A carries 10 % VAT and B none, both starting with 10 in stock, which the books check
        // later compares against.
        a = add_product("A", "Áo thun", 50000, 10, 10);
        b = add_product("B", "Bút bi", 20000, 10, 0);
        kh = add_customer("Chị Lan");
    }

    // The worked example: A 2 × 50,000 at 10 % VAT, B 1 × 20,000 without VAT.
    Cart two_lines() const { return {line(a, 2, 50000), line(b, 1, 20000)}; }

    SaveResult sell(Cart cart, double paid, double discount = 0, std::optional<qint64> customer = std::nullopt) {
        SaleInput in;
        in.cart = std::move(cart);
        // Without a customer the walk-in choice is parsed, which gives no id, so kh_id is stored
        // as NULL.
        in.customer = customer ? Partner{customer, "Chị Lan"} : parse_partner_choice("0: Khách lẻ");
        in.discount_pct = discount;
        // Padded on purpose: the stored note comes back trimmed.
        in.note = "  giao chiều  ";
        in.paid = paid;
        return save_sale(in);
    }

    qint64 a = 0, b = 0, kh = 0;
};

TEST_F(SalesPostingTest, WorkedExampleWithDiscountPaidInFull) {
    // Goods 120,000, 10 % off to 108,000, VAT 10,000 × 0.9 = 9,000, payable 117,000. Of the
    // 200,000 paid, 117,000 is taken and 83,000 returned.
    const SaveResult r = sell(two_lines(), 200000, 10, kh);

    // Prefix, the fixed day, and a four-digit count starting at 0001.
    EXPECT_EQ(r.ma_hd, "HDX-2025-03-01-0001");
    EXPECT_EQ(r.amounts.goods, 120000);
    EXPECT_EQ(r.amounts.payable, 117000);
    EXPECT_EQ(r.payment.taken, 117000);
    EXPECT_EQ(r.payment.change, 83000);
    EXPECT_EQ(r.payment.remainder, 0);
    EXPECT_EQ(r.confirmation, "Đã thanh toán 117,000 VNĐ\n💵 Tiền thừa trả khách: 83,000 VNĐ");

    // da_thanh_toan holds what was taken, 117,000, not the 200,000 handed over, and da_in starts
    // at 0.
    EXPECT_EQ(rows("SELECT ma_hd, kh_id, tong_tien, giam_gia, tien_thue, da_thanh_toan, ghi_chu, ngay_ban, da_in "
                   "FROM hoa_don_xuat"),
              QStringList{QString("HDX-2025-03-01-0001|%1|108000|12000|9000|117000|giao chiều|2025-03-01 10:00:00|0")
                              .arg(kh)});
    // The header rate is VAT over net, 9,000 / 108,000 ≈ 8.33 %, matching neither line's rate.
    EXPECT_NEAR(number("SELECT thue_vat FROM hoa_don_xuat"), 9000.0 / 108000.0 * 100.0, 1e-9);
    // Each line keeps its own rate and its undiscounted VAT: A at 100,000 and 10 % is 10,000.
    EXPECT_EQ(rows("SELECT hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue FROM chi_tiet_xuat "
                   "ORDER BY id"),
              (QStringList{QString("%1|%2|2|50000|100000|10|10000").arg(r.id).arg(a),
                           QString("%1|%2|1|20000|20000|0|0").arg(r.id).arg(b)}));
    EXPECT_EQ(stock(a), 8);
    EXPECT_EQ(stock(b), 9);
    // One income entry for the amount taken, its note naming the invoice and the customer.
    EXPECT_EQ(cash(), QStringList{"thu|117000|2025-03-01|ban_hang|Bán hàng HDX-2025-03-01-0001 - Chị Lan"});
    EXPECT_TRUE(debts().isEmpty());
    // A sale writes nothing to thanh_toan or audit_log.
    EXPECT_EQ(count("thanh_toan") + count("audit_log"), 0);
}

TEST_F(SalesPostingTest, UnpaidWalkInSaleBecomesAWalkInDebt) {
    const SaveResult r = sell(two_lines(), 0);

    // The walk-in sale stores a NULL customer, and with no discount the whole 130,000 is owed.
    EXPECT_EQ(rows("SELECT kh_id, tong_tien, giam_gia, tien_thue, da_thanh_toan FROM hoa_don_xuat"),
              QStringList{"NULL|120000|0|10000|0"});
    // The walk-in debt uses partner id 0, status chua_tra, and a note of "HĐ " plus the invoice
    // number.
    EXPECT_EQ(debts(), QStringList{"khach_hang|0|130000|0|chua_tra|HĐ HDX-2025-03-01-0001|2025-03-01"});
    // Nothing taken means no cash entry at all.
    EXPECT_TRUE(cash().isEmpty());
    EXPECT_EQ(r.payment.remainder, 130000);
    EXPECT_EQ(r.confirmation, "Đã thanh toán 0 VNĐ\n⚠️ Công nợ: 130,000 VNĐ");
}

TEST_F(SalesPostingTest, PartPaymentThenLaterPaymentSettlesTheDebt) {
    const SaveResult r = sell(two_lines(), 50000, 10, kh);
    // 50,000 of 117,000 paid makes the debt dang_tra, with the paid part in da_tra.
    EXPECT_EQ(debts(), QStringList{"khach_hang|" + QString::number(kh) +
                                   "|117000|50000|dang_tra|HĐ HDX-2025-03-01-0001|2025-03-01"});
    EXPECT_EQ(r.confirmation, "Đã thanh toán 50,000 VNĐ\n⚠️ Công nợ: 67,000 VNĐ");

    // The dialog figures come from the invoice: 117,000 − 50,000 = 67,000 remaining.
    const LaterPaymentInfo info = later_payment_info(InvoiceKind::Sales, r.id);
    EXPECT_EQ(info.ma_hd, r.ma_hd);
    EXPECT_EQ(info.total, 117000);
    EXPECT_EQ(info.paid, 50000);
    EXPECT_EQ(info.remaining, 67000);
    EXPECT_FALSE(info.settled());

    set_fixed_now(QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
    // The new cash row takes the payment day, while the debt keeps the sale's day.
    const LaterPaymentResult p = pay_later(InvoiceKind::Sales, r.id, 67000);
    EXPECT_TRUE(p.settled);
    EXPECT_EQ(p.message, "Đã thanh toán 67,000 VNĐ cho HDX-2025-03-01-0001");
    EXPECT_EQ(number("SELECT da_thanh_toan FROM hoa_don_xuat"), 117000);
    EXPECT_EQ(debts(), QStringList{"khach_hang|" + QString::number(kh) +
                                   "|117000|117000|da_tra|HĐ HDX-2025-03-01-0001|2025-03-01"});
    EXPECT_EQ(cash(), (QStringList{"thu|50000|2025-03-01|ban_hang|Bán hàng HDX-2025-03-01-0001 - Chị Lan",
                                   "thu|67000|2025-03-04|ban_hang|Thanh toán HDX-2025-03-01-0001 - Chị Lan"}));

    EXPECT_TRUE(later_payment_info(InvoiceKind::Sales, r.id).settled());
    // Once settled, a further payment is refused under a check-mark title and nothing is written,
    // so there are still two cash rows.
    const Refusal again = refusal_of([&] { pay_later(InvoiceKind::Sales, r.id, 1000); });
    EXPECT_EQ(again.title, "✅");
    EXPECT_EQ(again.text, "Đơn này đã thanh toán đủ!");
    EXPECT_EQ(count("thu_chi"), 2);
}

TEST_F(SalesPostingTest, LaterPaymentRecordsOnlyWhatIsOwed) {
    check_books_after(Books::StockUnchecked);  // invoices are cleared by hand between cases
    struct Case {
        const char* what;
        double amount;
        double taken;
        QString debt;
    };
    // More than the remaining 67,000 records only 67,000 and settles the debt. 7,000 brings da_tra
    // to 57,000, and 6,999.6 rounds to 7,000.
    const QList<Case> cases = {
        {"more than the remainder", 100000, 67000, "117000|da_tra"},
        {"part of the remainder", 7000, 7000, "57000|dang_tra"},
        {"a fraction is whole đồng", 6999.6, 7000, "57000|dang_tra"},
    };
    for (const Case& c : cases) {
        // Each case starts from no sales, so the payment meets a fresh 117,000 invoice with 50,000
        // paid.
        exec("DELETE FROM thu_chi; DELETE FROM cong_no; DELETE FROM chi_tiet_xuat; DELETE FROM hoa_don_xuat");
        const SaveResult r = sell(two_lines(), 50000, 10);
        const LaterPaymentResult p = pay_later(InvoiceKind::Sales, r.id, c.amount);
        EXPECT_EQ(p.taken, c.taken) << c.what;
        EXPECT_EQ(number("SELECT so_tien FROM thu_chi ORDER BY id DESC LIMIT 1"), c.taken) << c.what;
        EXPECT_EQ(rows("SELECT da_tra, trang_thai FROM cong_no"), QStringList{c.debt}) << c.what;
        // The header's paid amount grows by exactly what was taken.
        EXPECT_EQ(number("SELECT da_thanh_toan FROM hoa_don_xuat"), 50000 + c.taken) << c.what;
    }
}

TEST_F(SalesPostingTest, LaterPaymentWithoutADebtRowCreatesOne) {
    check_books_after(Books::Unchecked);  // an invoice written by hand
    // An invoice converted from a quotation carries no debt row.
    exec(QString("INSERT INTO hoa_don_xuat (ma_hd, kh_id, tong_tien, giam_gia, da_thanh_toan, ngay_ban) "
                 "VALUES ('HDX-2025-02-27-0003', %1, 900000, 100000, 0, '2025-02-27 08:00:00')")
             .arg(kh));
    const qint64 id = static_cast<qint64>(number("SELECT id FROM hoa_don_xuat"));
    // The missing debt row is made for the invoice's tong_tien of 900,000 and dated on the clock's
    // day, not the invoice's own day.
    pay_later(InvoiceKind::Sales, id, 400000);
    EXPECT_EQ(debts(), QStringList{"khach_hang|" + QString::number(kh) +
                                   "|900000|400000|dang_tra|HĐ HDX-2025-02-27-0003|2025-03-01"});
}

TEST_F(SalesPostingTest, LaterPaymentRefusals) {
    const SaveResult r = sell(two_lines(), 0);
    const QStringList before = dump_store();

    // 0.4 rounds to nothing, so it is refused like zero and a negative.
    for (double amount : {0.0, -5000.0, 0.4}) {
        const Refusal z = refusal_of([&] { pay_later(InvoiceKind::Sales, r.id, amount); });
        EXPECT_EQ(z.title, "Lỗi");
        EXPECT_EQ(z.text, "⚠️ Số tiền phải > 0!") << amount;
    }
    // The list row is stale: the invoice was deleted meanwhile.
    delete_invoices(InvoiceKind::Sales, {r.id});
    const QStringList after_delete = dump_store();
    const Refusal gone = refusal_of([&] { pay_later(InvoiceKind::Sales, r.id, 5000); });
    EXPECT_EQ(gone.title, "Lỗi");
    EXPECT_EQ(gone.text, "❌ Không tìm thấy đơn!");
    EXPECT_EQ(refusal_of([&] { later_payment_info(InvoiceKind::Sales, r.id); }).text, "❌ Không tìm thấy đơn!");
    // Neither refusal wrote anything.
    EXPECT_EQ(dump_store(), after_delete);
    EXPECT_NE(before, after_delete);
}

TEST_F(SalesPostingTest, StockShortageRefusesTheWholeSave) {
    set_stock(b, 2);
    Cart cart = two_lines();
    // Three B against two in stock, while A's line on its own would pass.
    cart[1].so_luong = 3;
    const QStringList before = dump_store();

    // The whole save is refused, so A's stock and the header stay untouched too.
    const Refusal r = refusal_of([&] { sell(cart, 500000); });
    EXPECT_EQ(r.title, "⚠️ Không đủ hàng");
    // The message names the product and gives what is left and what was asked.
    EXPECT_EQ(r.text, "'Bút bi' chỉ còn 2 (cần 3)!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ.");
    EXPECT_EQ(dump_store(), before);
}

TEST_F(SalesPostingTest, SaveRefusals) {
    const QStringList before = dump_store();
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* title;
        const char* text;
    };
    // Every case is compared with the same snapshot, so a case that wrote something would also
    // fail the cases after it.
    const QList<Case> cases = {
        {"empty cart", [&] { sell({}, 0); }, "Trống", "⚠️ Thêm SP!"},
        {"discount above 100", [&] { sell(two_lines(), 0, 100.5); }, "Lỗi", "⚠️ Giảm% phải là số từ 0 đến 100!"},
        {"negative discount", [&] { sell(two_lines(), 0, -1); }, "Lỗi", "⚠️ Giảm% phải là số từ 0 đến 100!"},
        {"negative payment", [&] { sell(two_lines(), -1); }, "Lỗi", "⚠️ Số không hợp lệ!"},
        {"customer gone", [&] { sell(two_lines(), 0, 0, kh + 100); }, "Lỗi", "❌ Không tìm thấy khách hàng!"},
        {"product gone",
         [&] {
             Cart c = two_lines();
             // An unknown product id is reported by the line's code, not its name.
             c[1].sp_id = 999;
             sell(c, 0);
         },
         "Lỗi", "❌ Không tìm thấy 'B'!"},
        {"quantity 0",
         [&] {
             Cart c = two_lines();
             // A zero quantity gets the invalid-value text.
             c[0].so_luong = 0;
             sell(c, 0);
         },
         "Lỗi", "⚠️ Giá trị không hợp lệ!"},
    };
    for (const Case& c : cases) {
        const Refusal r = refusal_of(c.call);
        EXPECT_EQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(dump_store(), before) << c.what;
    }
}

TEST_F(SalesPostingTest, DiscountBoundsAreAccepted) {
    // At 100 % nothing is payable, so no debt row is written even though nothing was paid.
    EXPECT_EQ(sell(two_lines(), 0, 100).amounts.payable, 0);
    EXPECT_EQ(debts().size(), 0);  // nothing owed
    EXPECT_EQ(sell(two_lines(), 0, 0).amounts.payable, 130000);
}

TEST_F(SalesPostingTest, NumbersFollowOnWithinADayAndRestartNextDay) {
    QStringList numbers;
    for (int i = 0; i < 3; ++i) numbers << sell({line(b, 1, 20000)}, 0).ma_hd;
    // Just past midnight the day changes, so the count restarts at 0001.
    set_fixed_now(QDateTime(QDate(2025, 3, 2), QTime(0, 5)));
    numbers << sell({line(b, 1, 20000)}, 0).ma_hd;
    EXPECT_EQ(numbers, (QStringList{"HDX-2025-03-01-0001", "HDX-2025-03-01-0002", "HDX-2025-03-01-0003",
                                    "HDX-2025-03-02-0001"}));
}

TEST_F(SalesPostingTest, EarlyMorningSaleBelongsToTheLocalDay) {
    // 06:30 in Vietnam is still the previous day in UTC.
    set_fixed_now(QDateTime(QDate(2025, 3, 5), QTime(6, 30)));
    // Paying 50,000 of the payable writes all three rows: header, cash entry and debt.
    sell(two_lines(), 50000);
    // All three take the local date as set on the clock.
    EXPECT_EQ(text("SELECT ngay_ban FROM hoa_don_xuat"), "2025-03-05 06:30:00");
    EXPECT_EQ(text("SELECT ngay FROM thu_chi"), "2025-03-05");
    EXPECT_EQ(text("SELECT ngay_phat_sinh FROM cong_no"), "2025-03-05");
}

TEST_F(SalesPostingTest, FractionsOfADongEndSettled) {
    const qint64 c = add_product("C", "Cà phê", 12345, 10, 8);
    // 12,345 at 8 % VAT gives line VAT 987.6 and invoice VAT 988, so the payable is 13,333. Of
    // that, 5,000 is paid and 8,333 is owed.
    const SaveResult r = sell({line(c, 1, 12345)}, 5000);
    // The line keeps its exact VAT; the invoice posts whole đồng.
    EXPECT_EQ(rows("SELECT thanh_tien, tien_thue FROM chi_tiet_xuat"), QStringList{"12345|987.6"});
    EXPECT_EQ(rows("SELECT tong_tien, tien_thue, da_thanh_toan FROM hoa_don_xuat"), QStringList{"12345|988|5000"});
    EXPECT_EQ(debts(), QStringList{"khach_hang|0|13333|5000|dang_tra|HĐ " + r.ma_hd + "|2025-03-01"});

    // The later payment dialog proposes the whole-number part of what is left; paying it settles.
    const LaterPaymentInfo info = later_payment_info(InvoiceKind::Sales, r.id);
    // The remaining 8,333 prints without separators, so it parses back unchanged.
    EXPECT_EQ(whole_number_text(info.remaining), "8333");
    pay_later(InvoiceKind::Sales, r.id, parse_later_amount(whole_number_text(info.remaining)));
    EXPECT_TRUE(later_payment_info(InvoiceKind::Sales, r.id).settled());
    EXPECT_EQ(text("SELECT trang_thai FROM cong_no"), "da_tra");

    // With a discount: 1,234.5 rounds up, VAT 987.6 × 0.9 = 888.84 rounds to 889.
    const SaveResult d = sell({line(c, 1, 12345)}, 0, 10);
    // 10 % of 12,345 is 1,234.5, rounded to 1,235, leaving 11,110 net.
    EXPECT_EQ(d.amounts.discount, 1235);
    EXPECT_EQ(d.amounts.net, 11110);
    EXPECT_EQ(d.amounts.vat, 889);
    // Paying the payable total shown (the first quick amount) leaves nothing open.
    const SaveResult e = sell({line(c, 1, 12345)}, quick_amounts(d.amounts.payable).first(), 10);
    EXPECT_EQ(count("cong_no", "ghi_chu = 'HĐ " + e.ma_hd + "'"), 0);

    // After all of the above, every money column in headers, debts and cash holds whole numbers.
    EXPECT_EQ(count("hoa_don_xuat", "tong_tien != ROUND(tong_tien) OR tien_thue != ROUND(tien_thue) OR "
                                    "giam_gia != ROUND(giam_gia) OR da_thanh_toan != ROUND(da_thanh_toan)"),
              0);
    EXPECT_EQ(count("cong_no", "so_tien != ROUND(so_tien) OR da_tra != ROUND(da_tra)"), 0);
    EXPECT_EQ(count("thu_chi", "so_tien != ROUND(so_tien)"), 0);
}

// ---------------------------------------------------------------- edit-save

TEST_F(SalesPostingTest, EditSaveWithoutChangesKeepsTheDiscountRate) {
    // The worked sale, paid in full.
    const SaveResult r = sell(two_lines(), 117000, 10);
    const auto inv = load_invoice(InvoiceKind::Sales, r.ma_hd);
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(inv->lines.size(), 2u);

    // Saving the loaded lines unchanged gives the old quantities back and takes them again, so
    // stock stays at 8 and 9.
    const EditResult e = save_sale_edit(r.id, inv->lines);
    EXPECT_EQ(e.amounts.payable, 117000);
    EXPECT_EQ(rows("SELECT tong_tien, giam_gia, tien_thue, da_thanh_toan FROM hoa_don_xuat"),
              QStringList{"108000|12000|9000|117000"});
    EXPECT_EQ(stock(a), 8);
    EXPECT_EQ(stock(b), 9);
    EXPECT_TRUE(debts().isEmpty());

    // Adding one more B at the same 10 %: goods 140,000.
    Cart more = inv->lines;
    // B is now 2 × 20,000, so goods are 140,000 and 10 % off gives 14,000 and 126,000. VAT stays
    // 9,000 since B has none, and the payable is 135,000.
    more[1] = make_cart_line(b, "B", "Bút bi", 2, 20000, 0);
    save_sale_edit(r.id, more);
    EXPECT_EQ(rows("SELECT tong_tien, giam_gia, tien_thue FROM hoa_don_xuat"), QStringList{"126000|14000|9000"});
    // The 117,000 already paid stays, and the 18,000 gap becomes a debt row.
    EXPECT_EQ(debts(), QStringList{"khach_hang|0|135000|117000|dang_tra|HĐ " + r.ma_hd + "|2025-03-01"});
    EXPECT_EQ(stock(b), 8);
    EXPECT_EQ(cash().size(), 1);  // cash entries are not touched
}

TEST_F(SalesPostingTest, EditSaveBelowWhatWasPaidRemovesTheDebt) {
    const SaveResult r = sell(two_lines(), 50000, 0, kh);
    ASSERT_EQ(debts().size(), 1);
    // The payable drops to 40,000 while 50,000 was paid, so remaining is −10,000 and no debt is
    // kept; the paid amount is not cut back.
    const EditResult e = save_sale_edit(r.id, {line(b, 2, 20000)});
    EXPECT_EQ(e.amounts.payable, 40000);
    EXPECT_EQ(e.remaining, -10000);
    EXPECT_TRUE(debts().isEmpty());
    EXPECT_EQ(number("SELECT da_thanh_toan FROM hoa_don_xuat"), 50000);
    // A's 2 come back to 10, and B goes from 9 to 8.
    EXPECT_EQ(stock(a), 10);
    EXPECT_EQ(stock(b), 8);
    EXPECT_EQ(cash().size(), 1);
}

TEST_F(SalesPostingTest, EditSaveGivesOldQuantitiesBackBeforeCheckingStock) {
    const SaveResult r = sell(two_lines(), 0);  // stock A 8, B 9
    set_stock(a, 0);                             // the rest of A sold elsewhere
    // Same quantities at a new price pass: the 2 A of this invoice come back first.
    save_sale_edit(r.id, {line(a, 2, 45000), line(b, 1, 20000)});
    EXPECT_EQ(stock(a), 0);
    EXPECT_EQ(debts(), QStringList{"khach_hang|0|119000|0|chua_tra|HĐ " + r.ma_hd + "|2025-03-01"});

    // One more A is beyond stock: refused, nothing changes.
    const QStringList before = dump_store();
    // After the old 2 come back, 2 are free, so 3 is one too many.
    const Refusal ref = refusal_of([&] { save_sale_edit(r.id, {line(a, 3, 45000), line(b, 1, 20000)}); });
    EXPECT_EQ(ref.title, "⚠️ Vượt tồn kho");
    EXPECT_EQ(ref.text, "'Áo thun' chỉ còn 2!");
    EXPECT_EQ(dump_store(), before);

    // Two lines of A are checked one after the other against what the first one left.
    const Refusal split = refusal_of([&] { save_sale_edit(r.id, {line(a, 2, 45000), line(a, 1, 45000)}); });
    EXPECT_EQ(split.text, "'Áo thun' chỉ còn 0!");
    EXPECT_EQ(dump_store(), before);
}

TEST_F(SalesPostingTest, EditSaveRefusals) {
    const SaveResult r = sell(two_lines(), 0);
    const QStringList before = dump_store();
    // An empty edit has its own text, different from an empty sale.
    const Refusal empty = refusal_of([&] { save_sale_edit(r.id, {}); });
    EXPECT_EQ(empty.title, "Trống");
    EXPECT_EQ(empty.text, "⚠️ Đơn không có SP!");
    // An id past the last invoice.
    const Refusal gone = refusal_of([&] { save_sale_edit(r.id + 50, two_lines()); });
    EXPECT_EQ(gone.text, "❌ Không tìm thấy đơn!");
    EXPECT_EQ(dump_store(), before);
    EXPECT_EQ(edit_save_question(r.ma_hd), "Lưu thay đổi cho HDX-2025-03-01-0001?\nTồn kho sẽ được điều chỉnh.");
}

// ---------------------------------------------------------------- delete

TEST_F(SalesPostingTest, DeletingASaleWithACustomerReturnRestoresStock) {
    // Stock 10 − 4 = 6, then the return of 3 raises it to 9.
    const SaveResult r = sell({line(a, 4, 50000)}, 100000, 0, kh);  // stock 10 → 6
    customer_return(r.id, a, 3, 50000);                             // stock 9
    ASSERT_EQ(stock(a), 9);
    // A debt-page collection of this invoice's debt is not a sale entry and stays.
    exec("INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) "
         "VALUES ('thu', 20000, '2025-03-01', 'thu_no', 'Thu nợ HĐ HDX-2025-03-01-0001')");

    // Deleting undoes the return (9 − 3 = 6) and then the sale (6 + 4 = 10). The return note, its
    // line and the debt go with the invoice.
    const DeleteResult d = delete_invoices(InvoiceKind::Sales, {r.id});
    EXPECT_EQ(d.deleted, QStringList{r.ma_hd});
    EXPECT_EQ(stock(a), 10);
    EXPECT_EQ(count("hoa_don_xuat") + count("chi_tiet_xuat") + count("phieu_tra_ban") + count("chi_tiet_tra_ban") +
                  count("cong_no"),
              0);
    // The sale's own cash entry goes. The debt-page collection stays, its note relabelled to mark
    // the invoice as deleted.
    EXPECT_EQ(cash(), QStringList{"thu|20000|2025-03-01|thu_no|Thu nợ HĐ đã xóa HDX-2025-03-01-0001"});
}

TEST_F(SalesPostingTest, DeletingASaleAfterItsReturnWasSoldAgainInventsNoStock) {
    const qint64 c = add_product("C", "Cốc sứ", 30000, 5);
    // 5 are sold, 2 returned, and those 2 sold again, so stock is 0 before the delete; 0 + 5 − 2 =
    // 3.
    const SaveResult first = sell({line(c, 5, 30000)}, 150000);  // 5 → 0
    customer_return(first.id, c, 2, 30000);                       // 2
    sell({line(c, 2, 30000)}, 60000);                             // 0
    delete_invoices(InvoiceKind::Sales, {first.id});
    // The 5 come back, then the 2 that had already come back leave again.
    EXPECT_EQ(stock(c), 3);
}

TEST_F(SalesPostingTest, DeletingSeveralIsAllOrNothing) {
    const SaveResult first = sell({line(a, 1, 50000)}, 0);
    const SaveResult second = sell({line(b, 1, 20000)}, 20000);
    // Something else in the store refuses the second deletion.
    exec(QString("CREATE TRIGGER keep_second BEFORE DELETE ON hoa_don_xuat WHEN old.id = %1 "
                 "BEGIN SELECT RAISE(ABORT, 'still referenced'); END")
             .arg(second.id));
    const QStringList before = dump_store();
    // The store's exception comes out, and the first deletion is rolled back with it.
    EXPECT_THROW(delete_invoices(InvoiceKind::Sales, {first.id, second.id}), sql::Exception);
    EXPECT_EQ(dump_store(), before);

    exec("DROP TRIGGER keep_second");
    // An unknown id is counted in skipped, and the others are listed in the order given.
    const DeleteResult d = delete_invoices(InvoiceKind::Sales, {second.id, 12345, first.id});
    EXPECT_EQ(d.deleted, (QStringList{second.ma_hd, first.ma_hd}));
    EXPECT_EQ(d.skipped, 1);
    EXPECT_EQ(stock(a), 10);
    EXPECT_EQ(stock(b), 10);
    // Neither the unpaid nor the paid sale leaves cash or debt rows behind.
    EXPECT_TRUE(cash().isEmpty());
    EXPECT_TRUE(debts().isEmpty());
}

TEST_F(SalesPostingTest, DeleteTouchesOnlyRowsOfItsOwnNumber) {
    check_books_after(Books::Unchecked);  // invoices written by hand
    // Past 9999 a day's numbers grow a digit: ...-1000 must not catch the rows of ...-10000.
    for (const char* n : {"HDX-2025-03-01-1000", "HDX-2025-03-01-10000"}) {
        // Hand-written rows that differ only in the extra digit.
        exec(QString("INSERT INTO hoa_don_xuat (ma_hd, tong_tien, ngay_ban) VALUES ('%1', 1000, '2025-03-01')").arg(n));
        exec(QString("INSERT INTO cong_no (loai, doi_tac_id, so_tien, ghi_chu) VALUES ('khach_hang', 0, 1000, 'HĐ %1')")
                 .arg(n));
        exec(QString("INSERT INTO thu_chi (loai, so_tien, nguon, ghi_chu) VALUES ('thu', 5, 'ban_hang', 'Bán hàng %1 - Khách lẻ')")
                 .arg(n));
    }
    // LIKE '%-1000' matches only the shorter number, since the longer one ends in "10000".
    delete_invoices(InvoiceKind::Sales, {static_cast<qint64>(number("SELECT id FROM hoa_don_xuat WHERE ma_hd LIKE '%-1000'"))});
    EXPECT_EQ(rows("SELECT ma_hd FROM hoa_don_xuat"), QStringList{"HDX-2025-03-01-10000"});
    // Debt and cash rows are matched on the whole number, not on a prefix.
    EXPECT_EQ(rows("SELECT ghi_chu FROM cong_no"), QStringList{"HĐ HDX-2025-03-01-10000"});
    EXPECT_EQ(rows("SELECT ghi_chu FROM thu_chi"), QStringList{"Bán hàng HDX-2025-03-01-10000 - Khách lẻ"});
}

TEST_F(SalesPostingTest, DeleteRefusalsAndQuestion) {
    const Refusal r = refusal_of([&] { delete_invoices(InvoiceKind::Sales, {}); });
    // An empty selection is refused before any question.
    EXPECT_EQ(r.title, "Chưa chọn");
    EXPECT_EQ(r.text, "⚠️ Chọn đơn cần xóa!");
    // The question gives the count and kind of invoice and warns about stock, debts and cash.
    EXPECT_EQ(delete_question(InvoiceKind::Sales, 2),
              "Xóa 2 đơn bán?\n\n⚠️ Tồn kho sẽ được hoàn tác!\n⚠️ Công nợ & thu chi liên quan cũng bị xóa!");
    EXPECT_EQ(delete_question(InvoiceKind::Purchase, 1),
              "Xóa 1 đơn nhập?\n\n⚠️ Tồn kho sẽ được hoàn tác!\n⚠️ Công nợ & thu chi liên quan cũng bị xóa!");
}

TEST_F(SalesPostingTest, LoadInvoiceFallsBackToProductVatForOldLines) {
    check_books_after(Books::Unchecked);  // an old-store invoice written by hand
    exec("INSERT INTO hoa_don_xuat (ma_hd, tong_tien, ngay_ban) VALUES ('HDX-2024-01-01-0001', 150000, '2024-01-01')");
    // An old store's line without a rate (NULL), unlike a stored 0, borrows the product's.
    exec(QString("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) "
                 "VALUES (1, %1, 3, 50000, 150000, NULL, NULL)")
             .arg(a));
    // With a NULL rate the product's 10 % applies, 150,000 × 10 % = 15,000, and the NULL customer
    // loads as the walk-in name.
    const auto inv = load_invoice(InvoiceKind::Sales, QString("HDX-2024-01-01-0001"));
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(inv->partner_name, "Khách lẻ");
    ASSERT_EQ(inv->lines.size(), 1u);
    EXPECT_EQ(inv->lines[0].ma_sp, "A");
    EXPECT_EQ(inv->lines[0].vat_pct, 10);
    EXPECT_EQ(inv->lines[0].tien_thue, 15000);
    // An unknown number gives an empty result here, but a refusal from invoice_for_edit.
    EXPECT_FALSE(load_invoice(InvoiceKind::Sales, QString("HDX-nope")).has_value());

    EXPECT_EQ(invoice_for_edit(InvoiceKind::Sales, "HDX-2024-01-01-0001").lines.size(), 1u);
    const Refusal gone = refusal_of([] { invoice_for_edit(InvoiceKind::Sales, "HDX-nope"); });
    EXPECT_EQ(gone.title + "|" + gone.text, "Lỗi|❌ Không tìm thấy đơn!");
}

TEST(PartnerChoice, Table) {
    // The id is the digits before the first colon and the name runs to the next colon. Id 0, an
    // empty choice or non-numeric text give no id, while the name is kept.
    const struct {
        const char* choice;
        std::optional<qint64> id;
        const char* name;
    } cases[] = {
        {"0: Khách lẻ", std::nullopt, "Khách lẻ"},
        {"12: Chị Lan", 12, "Chị Lan"},
        {"7: Công ty A: chi nhánh 2", 7, "Công ty A"},
        {"", std::nullopt, ""},
        {"abc: Tên", std::nullopt, "Tên"},
    };
    for (const auto& c : cases) {
        const Partner p = parse_partner_choice(c.choice);
        EXPECT_EQ(p.id, c.id) << c.choice;
        EXPECT_EQ(p.name, c.name) << c.choice;
    }
}

// ---------------------------------------------------------------- purchases

class PurchasePostingTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // A starts with no stock, so every unit it holds comes from purchases in the test.
        a = add_product("A", "Áo thun", 50000, 0, 10);
        ncc = add_supplier("NCC Minh Phát");
    }
    SaveResult buy(Cart cart, double paid) {
        PurchaseInput in;
        in.cart = std::move(cart);
        // The supplier is chosen through the same "id: name" text as a dialog choice.
        in.supplier = parse_partner_choice(QString("%1: NCC Minh Phát").arg(ncc));
        in.note = "lô 3";
        in.paid = paid;
        return save_purchase(in);
    }
    // Sells n units of A elsewhere.
    void sell_elsewhere(qint64 n) {
        SaleInput in;
        in.cart = {line(a, n, 50000)};
        // Paid far above any total, so the sale never leaves a debt.
        in.paid = 1e9;
        save_sale(in);
    }
    qint64 a = 0, ncc = 0;
};

TEST_F(PurchasePostingTest, SaveAddsStockAndPostsDebtThenCash) {
    // 10 × 30,000 = 300,000 plus 10 % VAT makes 330,000, and the 100,000 paid leaves 230,000 owed.
    const SaveResult r = buy({line(a, 10, 30000)}, 100000);
    EXPECT_EQ(r.ma_hd, "HDN-2025-03-01-0001");
    EXPECT_EQ(stock(a), 10);
    EXPECT_EQ(rows("SELECT ma_hd, ncc_id, tong_tien, tien_thue, da_thanh_toan, ghi_chu, ngay_nhap FROM hoa_don_nhap"),
              QStringList{QString("HDN-2025-03-01-0001|%1|300000|30000|100000|lô 3|2025-03-01 10:00:00").arg(ncc)});
    // The header rate is VAT over goods: 30,000 over 300,000.
    EXPECT_NEAR(number("SELECT thue_vat FROM hoa_don_nhap"), 10, 1e-9);
    EXPECT_EQ(debts(), QStringList{QString("nha_cung_cap|%1|330000|100000|dang_tra|HĐ HDN-2025-03-01-0001|2025-03-01")
                                       .arg(ncc)});
    // A purchase writes an expense entry for the amount paid.
    EXPECT_EQ(cash(), QStringList{"chi|100000|2025-03-01|nhap_hang|Nhập hàng HDN-2025-03-01-0001 - NCC Minh Phát"});
    EXPECT_EQ(r.confirmation, "Đã tạo đơn nhập hàng!\nThanh toán: 100,000 VNĐ\n⚠️ Công nợ NCC: 230,000 VNĐ");
    // Purchases never change the product's prices.
    EXPECT_EQ(number("SELECT gia_nhap FROM san_pham"), 35000);

    const SaveResult over = buy({line(a, 1, 30000)}, 50000);
    // 30,000 + 3,000 VAT = 33,000, so 50,000 paid gives 17,000 back and no new debt row.
    EXPECT_EQ(over.confirmation, "Đã tạo đơn nhập hàng!\nThanh toán: 33,000 VNĐ\n💵 Tiền thừa trả lại: 17,000 VNĐ");
    EXPECT_EQ(count("cong_no"), 1);
}

TEST_F(PurchasePostingTest, SaveRefusals) {
    const QStringList before = dump_store();
    const Refusal empty = refusal_of([&] { buy({}, 0); });
    EXPECT_EQ(empty.title, "Trống");
    // The purchase's empty-cart text differs from the sale's.
    EXPECT_EQ(empty.text, "⚠️ Thêm SP vào giỏ!");
    PurchaseInput none;
    none.cart = {line(a, 1, 1000)};
    // An empty choice gives no id and is refused as no supplier chosen.
    none.supplier = parse_partner_choice("");
    const Refusal no_supplier = refusal_of([&] { save_purchase(none); });
    EXPECT_EQ(no_supplier.title, "Chưa chọn");
    EXPECT_EQ(no_supplier.text, "⚠️ Chọn NCC!");
    // An id with no supplier row behind it.
    none.supplier = Partner{ncc + 9, "?"};
    EXPECT_EQ(refusal_of([&] { save_purchase(none); }).text, "❌ Không tìm thấy nhà cung cấp!");
    EXPECT_EQ(dump_store(), before);
}

TEST_F(PurchasePostingTest, EditSaveMovesStockByTheDifference) {
    check_books_after(Books::StockUnchecked);  // stock is floored on purpose
    struct Case {
        const char* what;
        qint64 sold_since;  // of the 10 bought
        qint64 new_qty;
        qint64 stock_after;
    };
    // Stock after = 10 − sold + (new − 10), floored at 0. So 10 − 8 + 0 = 2, 10 − 8 + 5 = 7, 10 −
    // 3 − 4 = 3, and 10 − 8 − 6 = −4 gives 0.
    const QList<Case> cases = {
        {"price only, goods partly sold", 8, 10, 2},
        {"more bought", 8, 15, 7},
        {"fewer bought, enough left", 3, 6, 3},
        {"fewer bought than already sold: not below 0", 8, 4, 0},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM thu_chi; DELETE FROM cong_no; DELETE FROM chi_tiet_xuat; DELETE FROM hoa_don_xuat; "
             "DELETE FROM chi_tiet_nhap; DELETE FROM hoa_don_nhap");
        // Deleting rows by hand leaves A's stock as it was, so it is reset before each case.
        set_stock(a, 0);
        const SaveResult r = buy({line(a, 10, 30000)}, 0);
        if (c.sold_since) sell_elsewhere(c.sold_since);
        const EditResult e = save_purchase_edit(r.id, {line(a, c.new_qty, 32000)});
        EXPECT_EQ(stock(a), c.stock_after) << c.what;
        // 32,000 plus 10 % VAT is 35,200 a unit.
        EXPECT_EQ(e.amounts.payable, c.new_qty * 35200.0) << c.what;
        // The debt is rewritten for the new total with nothing paid.
        EXPECT_EQ(debts(), QStringList{QString("nha_cung_cap|%1|%2|0|chua_tra|HĐ %3|2025-03-01")
                                           .arg(ncc)
                                           .arg(c.new_qty * 35200)
                                           .arg(r.ma_hd)})
            << c.what;
    }
}

TEST_F(PurchasePostingTest, EditSaveSwapsProductsAndKeepsOtherDebts) {
    const qint64 b = add_product("B", "Bút", 1000, 0, 0);
    // 5 × 30,000 + 15,000 VAT = 165,000, paid in full.
    const SaveResult r = buy({line(a, 5, 30000)}, 165000);  // fully paid, no debt
    sell_elsewhere(1);                                        // A: 4 left
    // A customer debt that happens to name the purchase number is not the purchase's.
    exec(QString("INSERT INTO cong_no (loai, doi_tac_id, so_tien, ghi_chu, ngay_phat_sinh) "
                 "VALUES ('khach_hang', 0, 1, 'HĐ %1', '2025-03-01')")
             .arg(r.ma_hd));
    // A goes to 4 − 5 + 2 = 1 and B rises by 100. The total is 100,000 + 66,000 = 166,000, leaving
    // 1,000 open against 165,000 paid.
    const EditResult e = save_purchase_edit(r.id, {line(b, 100, 1000), line(a, 2, 30000)});
    EXPECT_EQ(stock(a), 1);
    EXPECT_EQ(stock(b), 100);
    EXPECT_EQ(e.amounts.payable, 100000 + 66000);
    EXPECT_EQ(e.remaining, 1000);
    // The customer debt keeps its row, and a supplier debt is added for the purchase.
    EXPECT_EQ(debts(), (QStringList{"khach_hang|0|1|0|chua_tra|HĐ " + r.ma_hd + "|2025-03-01",
                                    QString("nha_cung_cap|%1|166000|165000|dang_tra|HĐ %2|2025-03-01")
                                        .arg(ncc)
                                        .arg(r.ma_hd)}));
}

TEST_F(PurchasePostingTest, DeleteReversesReturnNotesBeforeItsOwnLines) {
    const SaveResult r = buy({line(a, 10, 30000)}, 0);
    // All 10 go back to the supplier, leaving 0.
    supplier_return(r.id, a, 10, 30000);
    ASSERT_EQ(stock(a), 0);
    // The return is undone first (0 + 10 = 10), then the purchase (10 − 10 = 0). In the other
    // order the floor would turn −10 into 0 and the undone return would leave 10.
    delete_invoices(InvoiceKind::Purchase, {r.id});
    EXPECT_EQ(stock(a), 0);
    EXPECT_EQ(count("hoa_don_nhap") + count("chi_tiet_nhap") + count("phieu_tra_nhap") + count("chi_tiet_tra_nhap") +
                  count("cong_no"),
              0);
}

TEST_F(PurchasePostingTest, DeletingAPurchaseWhoseRestWasSoldLeavesNothing) {
    check_books_after(Books::StockUnchecked);  // stock is floored on purpose
    const SaveResult r = buy({line(a, 10, 30000)}, 0);  // 0 → 10
    supplier_return(r.id, a, 4, 30000);                 // 6
    sell_elsewhere(6);                                  // 0
    delete_invoices(InvoiceKind::Purchase, {r.id});
    // The 4 returned come back first, then the 10 bought leave, down to 0 and no further.
    EXPECT_EQ(stock(a), 0);
}

TEST_F(PurchasePostingTest, DeleteTakesOutNoMoreThanIsThere) {
    check_books_after(Books::StockUnchecked);  // stock is floored on purpose
    struct Case {
        const char* what;
        qint64 stock_before;
        qint64 stock_after;
    };
    // The purchase brought 10.
    const QList<Case> cases = {
        {"all still there", 10, 0},
        {"some sold", 4, 0},
        {"left negative by other documents: not raised", -2, -2},
        {"more than bought from elsewhere", 15, 5},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM thu_chi; DELETE FROM cong_no; DELETE FROM chi_tiet_nhap; DELETE FROM hoa_don_nhap");
        const SaveResult r = buy({line(a, 10, 30000)}, 100000);
        // Setting stock after the purchase stands for what other documents did since. So 4 − 10
        // floors at 0, −2 is left as it is, and 15 − 10 = 5.
        set_stock(a, c.stock_before);
        delete_invoices(InvoiceKind::Purchase, {r.id});
        EXPECT_EQ(stock(a), c.stock_after) << c.what;
        // The 100,000 payment entry and the debt go with the invoice.
        EXPECT_TRUE(cash().isEmpty()) << c.what;
        EXPECT_TRUE(debts().isEmpty()) << c.what;
    }
}

TEST_F(PurchasePostingTest, LaterPaymentOfAPurchase) {
    const SaveResult r = buy({line(a, 1, 30000)}, 0);
    const LaterPaymentInfo info = later_payment_info(InvoiceKind::Purchase, r.id);
    EXPECT_EQ(info.partner_name, "NCC Minh Phát");
    // 30,000 + 10 % VAT = 33,000, nothing paid.
    EXPECT_EQ(info.remaining, 33000);
    pay_later(InvoiceKind::Purchase, r.id, 10000);
    // Only 23,000 of the 30,000 is taken, which settles the debt.
    pay_later(InvoiceKind::Purchase, r.id, 30000);
    EXPECT_EQ(debts(), QStringList{QString("nha_cung_cap|%1|33000|33000|da_tra|HĐ %2|2025-03-01").arg(ncc).arg(r.ma_hd)});
    EXPECT_EQ(cash(), (QStringList{"chi|10000|2025-03-01|nhap_hang|Thanh toán " + r.ma_hd + " - NCC Minh Phát",
                                   "chi|23000|2025-03-01|nhap_hang|Thanh toán " + r.ma_hd + " - NCC Minh Phát"}));
    // A sales invoice with the same id is a different invoice.
    EXPECT_EQ(refusal_of([&] { later_payment_info(InvoiceKind::Sales, r.id); }).text, "❌ Không tìm thấy đơn!");
}

// ---------------------------------------------------------------- a number drawn again

using NumberDrawnAgainTest = test::PostingTest;

// Numbers are the day's greatest + 1, so deleting the day's newest invoice frees its number. The
// debt page's repayments of the deleted invoice stay in the cash book (the money came in) but must
// not be counted for the next invoice that draws the number.
TEST_F(NumberDrawnAgainTest, KeptRepaymentsDoNotFollowTheNumber) {
    const qint64 a = add_product("A", "Áo thun", 50000, 10);
    const qint64 kh = add_customer("Chị Lan"), ncc = add_supplier("NCC Minh Phát");
    const struct {
        InvoiceKind kind;
        DebtKind debt;
        const char* source;
        const char* kept;  // the repayment row as the cash book keeps it, before the number
    } cases[] = {
        {InvoiceKind::Sales, DebtKind::Customer, "thu_no", "thu|30000|Thu nợ KH: Chị Lan - HĐ đã xóa "},
        {InvoiceKind::Purchase, DebtKind::Supplier, "tra_no", "chi|30000|Trả nợ NCC: NCC Minh Phát - HĐ đã xóa "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Both kinds post 2 A at 50,000 with no VAT, 100,000.
        const bool sales = c.kind == InvoiceKind::Sales;
        const auto post = [&](double paid) {
            if (sales) {
                SaleInput in;
                in.cart = {line(a, 2, 50000)};
                in.customer = Partner{kh, "Chị Lan"};
                in.paid = paid;
                return save_sale(in);
            }
            PurchaseInput in;
            in.cart = {line(a, 2, 50000)};
            in.supplier = Partner{ncc, "NCC Minh Phát"};
            in.paid = paid;
            return save_purchase(in);
        };

        // Unpaid, so the whole 100,000 becomes a debt row.
        const SaveResult first = post(0);
        const DebtRow debt = load_debts(c.debt).at(0);
        // Repaid from the debt page, which writes a cash row under this case's source.
        repay_debt(c.debt, debt.id, debt.ten, "30000");
        // Deleting the day's newest invoice frees its number for the next post.
        delete_invoices(c.kind, {first.id});
        // Paid in full, 100,000, so nothing is open unless the kept 30,000 were counted against
        // it.
        const SaveResult second = post(100000);
        ASSERT_EQ(second.ma_hd, first.ma_hd);

        const QString repayments = QString("SELECT loai, so_tien, ghi_chu FROM thu_chi WHERE nguon = '%1'").arg(c.source);
        // The kept row is relabelled as belonging to a deleted invoice and keeps its amount.
        EXPECT_EQ(rows(repayments), QStringList{c.kept + first.ma_hd});
        // Zero, not −30,000: the kept repayment is not counted toward the number's new holder.
        EXPECT_EQ(later_payment_info(c.kind, second.id).remaining, 0);
        {
            auto db = get_db();
            // The books are checked here, between the two cases, without the stock rule.
            EXPECT_EQ(test::check_books(db, nullptr), QStringList());
        }
        // The cash book still shows the money.
        const CashBook book = load_cash_book({"2025-03-01", "2025-03-01", QString(), QString()});
        // Exactly one 30,000 row from the debt source, so the relabelled row still counts in the
        // cash book.
        EXPECT_EQ(std::count_if(book.rows.begin(), book.rows.end(),
                                [&](const CashRow& r) { return r.nguon == c.source && r.so_tien == 30000; }),
                  1);

        // Deleting the number's second holder leaves the first one's relabelled row as it was.
        delete_invoices(c.kind, {second.id});
        // Deleting the second holder leaves the first one's kept row unchanged.
        EXPECT_EQ(rows(repayments), QStringList{c.kept + first.ma_hd});
    }
}

}  // namespace
}  // namespace kova
