/*
 * Tests the cart logic behind the sales, purchase and invoice-edit screens. It covers merging and
 * appending lines, stock limits, parsing of typed quantities, prices and discounts, money totals
 * with their rounding, and the line dialog's stock hint. It also covers product lookups in the
 * store by code, barcode, line and name. refusal_of runs a call and returns the Refusal it raised,
 * so each test checks the exact title and text the user would see.
 */
#include "core/trading/cart.h"

#include <limits>

#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

// Every product made here has gia_ban 100, the price parse_edit_price falls back to when the typed
// price is empty.
CartProduct product(qint64 id, const QString& ma, qint64 ton_kho, double vat = 0, const QString& ten = "Áo") {
    CartProduct p;
    p.id = id;
    p.ma_sp = ma;
    p.ten_sp = ten;
    p.gia_ban = 100;
    p.ton_kho = ton_kho;
    p.thue_vat = vat;
    return p;
}

// Adding the same product again keeps the line's place and adds the quantities, but takes the
// newest price and VAT: 3 × 80000 = 240000, and 8 % of that is 19200.
TEST(SalesCart, AddingAgainMergesAtTheNewPriceAndVat) {
    Cart cart;
    CartProduct a = product(1, "A", 10, 10);
    add_to_sales_cart(cart, a, 2, 100000);
    add_to_sales_cart(cart, product(2, "B", 5), 1, 20000);
    a.thue_vat = 8;  // changed on the product meanwhile
    add_to_sales_cart(cart, a, 1, 80000);  // e.g. now priced for a wholesale customer

    ASSERT_EQ(cart.size(), 2u);
    EXPECT_EQ(cart[0].ma_sp, "A");  // keeps its place
    EXPECT_EQ(cart[0].so_luong, 3);
    EXPECT_EQ(cart[0].don_gia, 80000);
    EXPECT_EQ(cart[0].thanh_tien, 240000);
    EXPECT_EQ(cart[0].vat_pct, 8);
    EXPECT_EQ(cart[0].tien_thue, 19200);
    EXPECT_EQ(cart[1].ma_sp, "B");
}

TEST(SalesCart, StockLimitRefusesAndLeavesTheCartAlone) {
    const struct {
        const char* what;
        qint64 ton_kho;
        qint64 in_cart;
        qint64 ask;
        const char* text;  // empty: accepted
    } cases[] = {
        {"out of stock", 0, 0, 1, "'Áo' chỉ còn 0 (đã thêm 0 vào giỏ)!\nKhông thể bán thêm 1."},
        {"cart already holds part", 5, 3, 3, "'Áo' chỉ còn 5 (đã thêm 3 vào giỏ)!\nKhông thể bán thêm 3."},
        {"negative stock", -2, 0, 1, "'Áo' chỉ còn -2 (đã thêm 0 vào giỏ)!\nKhông thể bán thêm 1."},
        {"exactly the stock", 5, 3, 2, ""},
    };
    // Each case gives a fresh cart holding in_cart of product 1 and asks for ask more. Only
    // in_cart + ask ≤ ton_kho is accepted: 3 + 3 > 5 is refused, 3 + 2 = 5 passes, and negative
    // stock refuses any amount.
    for (const auto& c : cases) {
        Cart cart;
        if (c.in_cart) cart.push_back(make_cart_line(1, "A", "Áo", c.in_cart, 100, 0));
        // The copy is taken before the call, so the test can check that a refusal changed neither
        // the line count nor the quantity.
        const Cart before = cart;
        const CartProduct p = product(1, "A", c.ton_kho);
        if (*c.text) {
            const Refusal r = refusal_of([&] { add_to_sales_cart(cart, p, c.ask, 100); });
            EXPECT_EQ(r.title, "⚠️ Vượt tồn kho") << c.what;
            EXPECT_EQ(r.text, c.text) << c.what;
            EXPECT_EQ(cart.size(), before.size()) << c.what;
            if (!cart.empty()) {
                EXPECT_EQ(cart[0].so_luong, before[0].so_luong) << c.what;
            }
        } else {
            add_to_sales_cart(cart, p, c.ask, 100);
            EXPECT_EQ(quantity_in_cart(cart, 1), c.in_cart + c.ask) << c.what;
        }
    }
}

// Stock 0 does not stop a purchase. Merging keeps the last price, so the line is 15 × 6000 =
// 90000.
TEST(PurchaseCart, MergesWithoutAStockLimit) {
    Cart cart;
    const CartProduct a = product(1, "A", 0);
    add_to_purchase_cart(cart, a, 10, 5000);
    add_to_purchase_cart(cart, a, 5, 6000);
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].so_luong, 15);
    EXPECT_EQ(cart[0].thanh_tien, 90000);
}

// Edit carts append a line for each add, even for a product already present. A sales edit weighs
// the stock against every line of that product already in the cart.
TEST(EditCart, AddsLinesWithoutMergingAndChecksSalesStock) {
    Cart cart{make_cart_line(1, "A", "Áo", 5, 100, 10)};
    append_to_edit_cart(InvoiceKind::Purchase, cart, product(1, "A", 0), 3, 90);
    EXPECT_EQ(cart.size(), 2u);
    append_to_edit_cart(InvoiceKind::Sales, cart, product(1, "A", 9), 1, 100);  // 5 + 3 + 1 ≤ 9
    EXPECT_EQ(cart.size(), 3u);

    // Stock 0 while the invoice holds 5: the dialog refuses although the save would give them back.
    const Refusal add = refusal_of([&] { append_to_edit_cart(InvoiceKind::Sales, cart, product(1, "A", 0), 1, 100); });
    EXPECT_EQ(add.title, "⚠️ Vượt tồn kho");
    EXPECT_EQ(add.text, "'Áo' chỉ còn 0!");
    const Refusal raise = refusal_of([&] { change_edit_line(InvoiceKind::Sales, cart, 0, 6, 100, 0); });
    EXPECT_EQ(raise.text, "'Áo' chỉ còn 0!");
    EXPECT_EQ(cart[0].so_luong, 5);

    // Lowering needs no stock; the line's own VAT rate stays.
    change_edit_line(InvoiceKind::Sales, cart, 0, 4, 120, 0);
    // 4 × 120 = 480, and the line keeps its 10 % VAT, which gives 48, although 0 is passed as the
    // last argument.
    EXPECT_EQ(cart[0].thanh_tien, 480);
    EXPECT_EQ(cart[0].tien_thue, 48);
    change_edit_line(InvoiceKind::Purchase, cart, 1, 50, 90, 0);
    EXPECT_EQ(cart[1].so_luong, 50);
}

TEST(TypedValues, QuantityPriceAndLineDialog) {
    // An empty quantity means 1. Zero, negatives, fractions and non-numbers are all refused with
    // the same title and text.
    EXPECT_EQ(parse_quantity(""), 1);
    EXPECT_EQ(parse_quantity(" 7 "), 7);
    for (const char* bad : {"0", "-1", "2.5", "abc"}) {
        const Refusal r = refusal_of([&] { parse_quantity(bad); });
        EXPECT_EQ(r.title, "Lỗi") << bad;
        EXPECT_EQ(r.text, "⚠️ SL không hợp lệ!") << bad;
    }

    EXPECT_EQ(parse_purchase_price("12500.5"), 12500.5);
    // inf and nan are refused along with zero and negatives, so no non-finite price reaches a
    // line.
    for (const char* bad : {"", "0", "-3", "x", "inf", "nan"})
        EXPECT_EQ(refusal_of([&] { parse_purchase_price(bad); }).text, "⚠️ Đơn giá không hợp lệ!") << bad;

    const CartProduct a = product(1, "A", 0);
    EXPECT_EQ(parse_edit_price(InvoiceKind::Sales, "", a), 100);  // the product's gia_ban
    EXPECT_EQ(parse_edit_price(InvoiceKind::Sales, " 95.5 ", a), 95.5);
    EXPECT_EQ(parse_edit_price(InvoiceKind::Purchase, "80", a), 80);
    for (const InvoiceKind kind : {InvoiceKind::Sales, InvoiceKind::Purchase})
        for (const char* bad : {"0", "-5", "abc", "inf"}) {
            const Refusal r = refusal_of([&] { parse_edit_price(kind, bad, a); });
            EXPECT_EQ(r.title, "Lỗi") << bad;
            EXPECT_EQ(r.text, "⚠️ Đơn giá không hợp lệ!") << bad;
        }
    // A purchase edit has no price to fall back on, so an empty purchase price is refused, while a
    // sales edit takes gia_ban.
    EXPECT_EQ(refusal_of([&] { parse_edit_price(InvoiceKind::Purchase, "", a); }).text, "⚠️ Đơn giá không hợp lệ!");
    // Empty takes gia_ban, but a product without a price gives no free line.
    CartProduct unpriced = a;
    unpriced.gia_ban = 0;
    EXPECT_EQ(refusal_of([&] { parse_edit_price(InvoiceKind::Sales, "", unpriced); }).text, "⚠️ Đơn giá không hợp lệ!");

    const LineValues v = parse_line_values("3", "45000");
    EXPECT_EQ(v.so_luong, 3);
    EXPECT_EQ(v.don_gia, 45000);
    for (const auto& [q, p] : std::vector<std::pair<const char*, const char*>>{{"0", "1"}, {"1", "0"}, {"1.5", "1"},
                                                                                {"1", "x"}, {"", "1"}})
        EXPECT_EQ(refusal_of([&] { parse_line_values(q, p); }).text, "⚠️ Giá trị không hợp lệ!") << q << " " << p;
}

TEST(TypedValues, DiscountPercentIsZeroToHundred) {
    EXPECT_EQ(parse_discount_pct(""), 0);
    EXPECT_EQ(parse_discount_pct("0"), 0);
    EXPECT_EQ(parse_discount_pct("12.5"), 12.5);
    EXPECT_EQ(parse_discount_pct("100"), 100);
    // 100 itself is accepted but 100.01 is not. "1e400" is beyond the range of a double and is
    // refused with the same text.
    for (const char* bad : {"-1", "100.01", "abc", "1e400"}) {
        const Refusal r = refusal_of([&] { parse_discount_pct(bad); });
        EXPECT_EQ(r.title, "Lỗi") << bad;
        EXPECT_EQ(r.text, "⚠️ Giảm% phải là số từ 0 đến 100!") << bad;
    }
}

// Goods are 2 × 50000 + 20000 = 120000, and VAT falls only on A, at 10 % of 100000 = 10000. With
// 10 % off, the discount is 12000, net 108000, VAT shrinks in proportion to 9000, and payable is
// 117000.
TEST(CartMoney, TotalsAndInvoiceAmounts) {
    const Cart two{make_cart_line(1, "A", "Áo", 2, 50000, 10), make_cart_line(2, "B", "Bút", 1, 20000, 0)};
    const CartTotals t = cart_totals(two);
    const CartTotalTexts texts = cart_total_texts(t);
    EXPECT_EQ(texts.goods, "Tổng tiền hàng: 120,000 VNĐ");
    EXPECT_EQ(texts.vat, "Tổng tiền thuế: 10,000 VNĐ");
    EXPECT_EQ(texts.total, "Tổng cộng (có VAT): 130,000 VNĐ  |  2 món");
    EXPECT_EQ(cart_total_texts(cart_totals({})).total, "Tổng cộng (có VAT): 0 VNĐ  |  0 món");

    const struct {
        const char* what;
        Cart cart;
        double pct;
        double goods, discount, net, vat, payable;
    } cases[] = {
        {"worked example", two, 10, 120000, 12000, 108000, 9000, 117000},
        {"no discount", two, 0, 120000, 0, 120000, 10000, 130000},
        {"everything off", two, 100, 120000, 120000, 0, 0, 0},
        {"VAT 8 % on 12,345", {make_cart_line(3, "C", "Cà phê", 1, 12345, 8)}, 0, 12345, 0, 12345, 988, 13333},
        {"halves round up", {make_cart_line(3, "C", "Cà phê", 1, 12345, 8)}, 10, 12345, 1235, 11110, 889, 11999},
        {"many small VAT amounts", Cart(30, make_cart_line(4, "D", "Kẹo", 1, 1005, 5)), 0, 30150, 0, 30150, 1508,
         31658},
    };
    // Rounding: 8 % of 12345 is 987.6, which gives 988. With 10 % off, the discount of 1234.5
    // becomes 1235 and VAT 888.8 becomes 889. In the last case, 30 lines at 5 % of 1005 carry
    // 50.25 each, and the expected 1508 is 1507.5 rounded up, not 30 × 50.
    for (const auto& c : cases) {
        const InvoiceAmounts a = invoice_amounts(c.cart, c.pct);
        EXPECT_EQ(a.goods, c.goods) << c.what;
        EXPECT_EQ(a.discount, c.discount) << c.what;
        EXPECT_EQ(a.net, c.net) << c.what;
        EXPECT_EQ(a.vat, c.vat) << c.what;
        EXPECT_EQ(a.payable, c.payable) << c.what;
    }
    // vat_rate is VAT over net, 9000 / 108000 ≈ 8.3333 %. With everything discounted, net is 0 and
    // the rate is 0.
    EXPECT_NEAR(invoice_amounts(two, 10).vat_rate, 8.3333333, 1e-6);
    EXPECT_EQ(invoice_amounts(two, 100).vat_rate, 0);
}

// A sales hint shows stock, the amount already added and what remains (5 − 3 = 2). It is coloured
// warning while some remain, danger once none remain, and text_light when nothing has been added.
// A purchase hint shows no remainder and stays text_light.
TEST(LineDialog, StockHint) {
    const CartProduct a = product(1, "A", 5);
    const StockHint sales = line_dialog_stock_hint(InvoiceKind::Sales, a, 3);
    EXPECT_EQ(sales.text, "[A] | Tồn: 5 | Đã thêm: 3 | Có thể: 2");
    EXPECT_EQ(sales.color_key, "warning");
    EXPECT_EQ(line_dialog_stock_hint(InvoiceKind::Sales, product(1, "A", 20), 0).text, "[A] | Tồn: 20");
    EXPECT_EQ(line_dialog_stock_hint(InvoiceKind::Sales, product(1, "A", 20), 0).color_key, "text_light");
    EXPECT_EQ(line_dialog_stock_hint(InvoiceKind::Sales, a, 5).color_key, "danger");
    const StockHint purchase = line_dialog_stock_hint(InvoiceKind::Purchase, product(1, "A", 0), 3);
    EXPECT_EQ(purchase.text, "[A] | Tồn: 0 | Đã thêm: 3");
    EXPECT_EQ(purchase.color_key, "text_light");
}

// ---------------------------------------------------------------- lookups in the store

class ProductLookupTest : public test::PostingTest {};

// Codes are trimmed but otherwise matched exactly: " SP001 " is found, while "sp001" and the
// prefix "SP00" are not. "8930002" sits in SP002's second barcode column and SP003's first, and
// SP002 is returned. A NULL thue_vat reads back as 0.
TEST_F(ProductLookupTest, ByCodeExactlyAndByEitherBarcodeColumn) {
    const qint64 a = add_product("SP001", "Áo", 120000, 4, 10, "8930001");
    const qint64 b = add_product("SP002", "Bút", 5000, 0, 0, "", "8930002");
    add_product("SP003", "Bút đỏ", 6000, 1, 0, "8930002");  // same barcode, newer
    exec("UPDATE san_pham SET gia_si = 100000, gia_dai_ly = 90000, thue_vat = NULL WHERE ma_sp = 'SP002'");

    const auto p = find_product_by_code(" SP001 ");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->id, a);
    EXPECT_EQ(p->ten_sp, "Áo");
    EXPECT_EQ(p->gia_ban, 120000);
    EXPECT_EQ(p->ton_kho, 4);
    EXPECT_EQ(p->thue_vat, 10);
    EXPECT_FALSE(find_product_by_code("sp001").has_value());
    EXPECT_FALSE(find_product_by_code("SP00").has_value());
    EXPECT_FALSE(find_product_by_code("").has_value());

    EXPECT_EQ(find_product_by_barcode("8930001")->id, a);
    const auto scanned = find_product_by_barcode("8930002 ");
    ASSERT_TRUE(scanned.has_value());
    EXPECT_EQ(scanned->id, b);  // the first product with that barcode in either column
    EXPECT_EQ(scanned->gia_si, 100000);
    EXPECT_EQ(scanned->gia_dai_ly, 90000);
    EXPECT_EQ(scanned->thue_vat, 0);
    EXPECT_FALSE(find_product_by_barcode("").has_value());  // empty barcodes of other products do not match
    EXPECT_FALSE(find_product_by_barcode("SP001").has_value());

    // product_for_code and product_for_barcode raise refusals instead of returning nothing, and
    // the barcode is shown trimmed.
    const Refusal code = refusal_of([] { product_for_code("X9"); });
    EXPECT_EQ(code.title, "Lỗi");
    EXPECT_EQ(code.text, "❌ Không tìm thấy 'X9'!");
    const Refusal scan = refusal_of([] { product_for_barcode(" 777 "); });
    EXPECT_EQ(scan.title, "Không tìm thấy");
    EXPECT_EQ(scan.text, "❌ Mã vạch '777' không có trong hệ thống!");

    // A line finds its product by id even after the code was changed; a removed product is named
    // by the line's own code.
    exec(QString("UPDATE san_pham SET ma_sp = 'SP001-MOI' WHERE id = %1").arg(a));
    CartLine line = make_cart_line(a, "SP001", "Áo", 1, 120000, 10);
    EXPECT_EQ(product_for_line(line).ton_kho, 4);
    line.sp_id = 999;
    EXPECT_EQ(refusal_of([&] { product_for_line(line); }).text, "❌ Không tìm thấy 'SP001'!");
}

// Names run from "Hàng G" for C0 down to "Hàng A" for C6, so C6 comes first, then Z with the same
// name, then C5. With no count all 8 products come back, and a count of 0 gives none.
TEST_F(ProductLookupTest, CardsAreTheFirstProductsByName) {
    for (int i = 0; i < 7; ++i) add_product(QString("C%1").arg(i), QString("Hàng %1").arg(char('G' - i)), 1000 * i, i);
    add_product("Z", "Hàng A", 0, 0);  // same name as C6: the older one first
    const auto cards = first_products_by_name(3);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].ma_sp, "C6");
    EXPECT_EQ(cards[1].ma_sp, "Z");
    EXPECT_EQ(cards[2].ma_sp, "C5");
    EXPECT_EQ(cards[2].gia_ban, 5000);
    EXPECT_EQ(cards[2].ton_kho, 5);
    EXPECT_EQ(first_products_by_name().size(), 8u);
    EXPECT_TRUE(first_products_by_name(0).empty());
}

}  // namespace
}  // namespace kova
