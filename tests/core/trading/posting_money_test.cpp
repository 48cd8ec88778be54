/*
 * Checks that posted money amounts hold steady. Saving a sale's edit unchanged must rewrite the
 * same header amounts each time, and a stored discount rate must be recoverable from the stored
 * amounts. The print page and the editor must load identical lines. Quantities above the limit and
 * amounts that overflow must be refused before anything is written. PostingMoneyTest adds a
 * walk-in sale helper and a reader for one sales header's money columns as a single "a|b|c|d|e"
 * row.
 */
#include <QString>

#include "core/common/clock.h"
#include "core/store/db.h"
#include "core/trading/invoice_print.h"
#include "core/trading/postings.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

class PostingMoneyTest : public test::PostingTest {
protected:
    SaveResult sell(Cart cart, double discount_pct, double paid) {
        SaleInput in;
        in.cart = std::move(cart);
        // The walk-in choice carries no customer id.
        in.customer = parse_partner_choice("0: Khách lẻ");
        in.discount_pct = discount_pct;
        in.paid = paid;
        return save_sale(in);
    }
    static QString header(qint64 id) {
        // An unknown id gives an empty string, because value(0) on an empty list returns a
        // default.
        return rows(QString("SELECT tong_tien, giam_gia, tien_thue, thue_vat, da_thanh_toan FROM hoa_don_xuat "
                            "WHERE id = %1")
                        .arg(id))
            .value(0);
    }
};

// ---------------------------------------------------------------- edit-save never drifts

TEST_F(PostingMoneyTest, UnchangedEditsKeepEveryAmountAndAChangedQuantityKeepsTheTypedRate) {
    check_books_after(Books::Unchecked);  // debt rows are cleared by hand between cases
    const struct {
        double price, pct, vat;
        // Each discount is 10 units × price × rate, rounded half up. For example, 1,250 × 10 ×
        // 12.5 % = 1,562.5 gives 1,563, and 987.5 × 10 × 7.5 % = 740.625 gives 741.
        double discount_of_ten;  // the discount of 10 units at the typed rate
    } cases[] = {
        {12345, 10, 8, 12345},  {20270, 5, 8, 10135},  {1180, 3, 10, 354},
        {1250, 12.5, 5, 1563},  {987.5, 7.5, 10, 741}, {99999, 0, 10, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString what = QString("%1 at %2 %, VAT %3").arg(c.price).arg(c.pct).arg(c.vat);
        const qint64 sp = add_product(QString("P%1").arg(++n), "Hàng " + what, c.price, 100, c.vat);
        // Paying exactly the payable total leaves no debt, so any debt that appears later comes
        // from the edit.
        const double payable = invoice_amounts({line(sp, 1, c.price)}, c.pct).payable;
        const SaveResult r = sell({line(sp, 1, c.price)}, c.pct, payable);
        const QString saved = header(r.id);

        // Five saves in a row, so a rate read back from rounded amounts that shifted by one đồng
        // per save would show up as a changed header.
        for (int round = 1; round <= 5; ++round) {
            const EditResult e = save_sale_edit(r.id, invoice_for_edit(InvoiceKind::Sales, r.ma_hd).lines);
            EXPECT_EQ(header(r.id), saved) << what.toStdString() << " round " << round;
            EXPECT_EQ(e.remaining, 0) << what.toStdString();
        }
        EXPECT_TRUE(debts().isEmpty()) << what.toStdString();

        // Raising the quantity to 10 must apply the rate typed at sale time, which
        // c.discount_of_ten pins down.
        Cart ten = invoice_for_edit(InvoiceKind::Sales, r.ma_hd).lines;
        ten[0] = make_cart_line(sp, ten[0].ma_sp, ten[0].ten_sp, 10, c.price, c.vat);
        const EditResult e = save_sale_edit(r.id, ten);
        const InvoiceAmounts fresh = invoice_amounts(ten, c.pct);  // a new sale of the same lines
        EXPECT_EQ(e.amounts.discount, c.discount_of_ten) << what.toStdString();
        EXPECT_EQ(number(QString("SELECT giam_gia FROM hoa_don_xuat WHERE id = %1").arg(r.id)), fresh.discount)
            << what.toStdString();
        EXPECT_EQ(number(QString("SELECT tong_tien FROM hoa_don_xuat WHERE id = %1").arg(r.id)), fresh.net)
            << what.toStdString();
        EXPECT_EQ(number(QString("SELECT tien_thue FROM hoa_don_xuat WHERE id = %1").arg(r.id)), fresh.vat)
            << what.toStdString();
        // The larger quantity leaves a debt row, removed so the next case's empty-debts check
        // holds.
        exec("DELETE FROM cong_no");
    }
}

TEST_F(PostingMoneyTest, RecoveredRateIsTheShortestThatGivesTheStoredDiscountBack) {
    const struct {
        // Goods are giam_gia + tong_tien, and the expected rate is the shortest one whose rounded
        // discount gives giam_gia back. For example, 35 of 1,180 is 2.97 %, yet 3 % gives 35.4,
        // which rounds to 35.
        double giam_gia, tong_tien, pct;
    } cases[] = {
        {1235, 11110, 10},    // 12,345 at 10 %
        {35, 1145, 3},        // 1,180 at 3 %: the ratio is 2.97 %
        {156, 1094, 12.5},    // 1,250 at 12.5 %
        {0, 5000, 0},
        {100, 0, 100},
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored_discount_pct(c.giam_gia, c.tong_tien), c.pct) << c.giam_gia << " of " << c.tong_tien;
}

// ---------------------------------------------------------------- one loader for view, print and edit

TEST_F(PostingMoneyTest, ViewAndEditReadTheSameLinesAndAStoredZeroVatStaysZero) {
    check_books_after(Books::Unchecked);  // lines are made old-store lines by hand
    const qint64 rice = add_product("G", "Gạo ST25", 10000, 10, 0);
    // Paying 15,000 of 20,000 leaves a 5,000 debt, kept below to compare after the edit.
    const SaveResult r = sell({line(rice, 2, 10000)}, 0, 15000);
    // The stored line keeps its 0 % rate; only the product now says 10 %.
    exec(QString("UPDATE san_pham SET thue_vat = 10 WHERE id = %1").arg(rice));  // VAT came later
    const QStringList debt = debts();
    ASSERT_EQ(debt.size(), 1);

    const auto same_everywhere = [&](double vat_pct, double tien_thue) {
        const StoredInvoice edit = invoice_for_edit(InvoiceKind::Sales, r.ma_hd);
        const auto page = load_invoice_print(DocKind::Sales, r.ma_hd);
        ASSERT_TRUE(page.has_value());
        ASSERT_EQ(page->lines.size(), edit.lines.size());
        for (std::size_t i = 0; i < edit.lines.size(); ++i) {
            const CartLine& e = edit.lines[i];
            const PrintLine& p = page->lines[i];
            EXPECT_EQ(QStringList({p.ma_sp, p.ten_sp}), QStringList({e.ma_sp, e.ten_sp}));
            EXPECT_EQ(p.so_luong, e.so_luong);
            EXPECT_EQ(p.don_gia, e.don_gia);
            EXPECT_EQ(p.thanh_tien, e.thanh_tien);
            EXPECT_EQ(p.vat_pct, e.vat_pct);
            EXPECT_EQ(p.tien_thue, e.tien_thue);
        }
        EXPECT_EQ(page->totals.grand, edit.payable());
        EXPECT_EQ(edit.lines[0].vat_pct, vat_pct);
        EXPECT_EQ(edit.lines[0].tien_thue, tien_thue);
    };
    same_everywhere(0, 0);

    // Saving the edit unchanged, days later, raises neither the VAT nor the debt, nor redates it.
    set_fixed_now(QDateTime(QDate(2025, 3, 9), QTime(8, 0, 0)));
    save_sale_edit(r.id, invoice_for_edit(InvoiceKind::Sales, r.ma_hd).lines);
    // Net 20,000, no discount, no VAT on either column, 15,000 paid: the edit kept the line's own
    // 0 % rather than the product's new 10 %.
    EXPECT_EQ(header(r.id), "20000|0|0|0|15000");
    // The debt row equals the one read before, date included.
    EXPECT_EQ(debts(), debt);
    same_everywhere(0, 0);

    // A line from an old store without a rate borrows the product's, in both.
    exec("UPDATE chi_tiet_xuat SET vat_pct = NULL, tien_thue = NULL");
    // Lines with no stored rate take the product's 10 %: 20,000 × 10 % = 2,000.
    same_everywhere(10, 2000);
}

// ---------------------------------------------------------------- quantities are bounded

TEST_F(PostingMoneyTest, QuantitiesAboveTheLimitAreRefusedWithoutWriting) {
    const QString too_many = "⚠️ Số lượng tối đa là 1,000,000,000!";
    // Stock starts at the limit, so the sale further down is never stopped for lack of stock.
    const qint64 sp = add_product("Q", "Đinh vít", 100, MAX_QUANTITY, 10);
    const qint64 ncc = add_supplier("NCC");

    EXPECT_EQ(parse_quantity("1000000000"), MAX_QUANTITY);
    EXPECT_EQ(refusal_of([] { parse_quantity("1000000001"); }).text, too_many);
    EXPECT_EQ(refusal_of([] { parse_line_values("1000000001", "5"); }).text, too_many);

    // Merging into a purchase line may not pass the limit either; the cart stays as it was.
    const CartProduct product = product_for_code("Q");
    Cart cart;
    // 600,000,000 + 400,000,001 is one past the limit, so the merge is refused and the first line
    // keeps its quantity.
    add_to_purchase_cart(cart, product, 600'000'000, 100);
    EXPECT_EQ(refusal_of([&] { add_to_purchase_cart(cart, product, 400'000'001, 100); }).text, too_many);
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].so_luong, 600'000'000);

    // A cart line built past the checks is refused by the postings themselves.
    const SaveResult r = sell({line(sp, 1, 100)}, 0, 0);
    const QStringList before = dump_store();
    const Cart huge = {make_cart_line(sp, "Q", "Đinh vít", MAX_QUANTITY + 1, 100, 10)};
    EXPECT_EQ(refusal_of([&] { sell(huge, 0, 0); }).text, too_many);
    EXPECT_EQ(refusal_of([&] { save_sale_edit(r.id, huge); }).text, too_many);
    PurchaseInput in;
    in.cart = huge;
    in.supplier = Partner{ncc, "NCC"};
    EXPECT_EQ(refusal_of([&] { save_purchase(in); }).text, too_many);
    // Prices so large that a line's amount, or the sum of two lines, is no number at all.
    for (const Cart& overflowing :
         {Cart{make_cart_line(sp, "Q", "Đinh vít", MAX_QUANTITY, 1e300, 10)},
          Cart{make_cart_line(sp, "Q", "Đinh vít", 1, 1e308, 0), make_cart_line(sp, "Q", "Đinh vít", 1, 1e308, 0)}}) {
        // MAX_QUANTITY × 1e300 and 1e308 + 1e308 both pass the largest double and become infinity.
        // This is refused with the invalid-value text rather than the quantity text.
        in.cart = overflowing;
        EXPECT_EQ(refusal_of([&] { save_purchase(in); }).text, "⚠️ Giá trị không hợp lệ!");
    }
    // Every refusal above came before any write.
    EXPECT_EQ(dump_store(), before);
}

}  // namespace
}  // namespace kova
