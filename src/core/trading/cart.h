#pragma once
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/store/money.h"

namespace kova {

// The two invoice families share one shape; where they differ, functions take the kind.
enum class InvoiceKind { Sales, Purchase };

// One product line of a cart; stored unchanged as an invoice line.
struct CartLine {
    qint64 sp_id = 0;
    QString ma_sp;
    QString ten_sp;
    qint64 so_luong = 0;
    double don_gia = 0;     // unit price before VAT
    double thanh_tien = 0;  // so_luong × don_gia
    double vat_pct = 0;
    double tien_thue = 0;   // thanh_tien × vat_pct / 100
};
using Cart = std::vector<CartLine>;

// A line with its amounts computed from quantity, price and VAT.
CartLine make_cart_line(qint64 sp_id, const QString& ma_sp, const QString& ten_sp, qint64 so_luong, double don_gia,
                        double vat_pct);

// ---------------------------------------------------------------- products for the add bar

// What the dialogs need of a product (empty prices and VAT read as 0).
struct CartProduct {
    qint64 id = 0;
    QString ma_sp;
    QString ten_sp;
    double gia_ban = 0, gia_si = 0, gia_dai_ly = 0, gia_nhap = 0;
    qint64 ton_kho = 0;
    double thue_vat = 0;
};

// The product whose ma_sp is exactly the text (trimmed). Each opens its own connection.
std::optional<CartProduct> find_product_by_code(const QString& ma_sp);
// The first product (lowest id) whose ma_vach or barcode is exactly the text (trimmed); an empty
// text matches nothing.
std::optional<CartProduct> find_product_by_barcode(const QString& code);
std::optional<CartProduct> find_product(qint64 id);
// The sales dialog's product cards: the first `limit` products by name.
std::vector<CartProduct> first_products_by_name(int limit = 60);

// The same, refusing when there is none:
//   by code:    "Lỗi" / "❌ Không tìm thấy '{text}'!"
//   by barcode: "Không tìm thấy" / "❌ Mã vạch '{text}' không có trong hệ thống!"
CartProduct product_for_code(const QString& ma_sp);
CartProduct product_for_barcode(const QString& code);
// A cart line's product, by id (its code may have changed since the line was written); the same
// "❌ Không tìm thấy '{ma_sp}'!" refusal names the line's code.
CartProduct product_for_line(const CartLine& line);

// ---------------------------------------------------------------- typed values

// Numbers typed into the dialogs: plain decimals, or with comma thousands as the amount fields
// show them ("1,250,000"; "1,5" is no number), surrounding blanks ignored. nullopt when the text
// is not a finite number; `if_empty` when it is empty.
std::optional<double> parse_number(const QString& text, std::optional<double> if_empty = std::nullopt);
std::optional<qint64> parse_whole(const QString& text, std::optional<qint64> if_empty = std::nullopt);

// A quantity above MAX_QUANTITY: "Lỗi" / max_quantity_text(). Every typed quantity, merged cart
// line and saved line passes here, so that no sum or amount built from quantities can overflow.
void check_quantity(qint64 so_luong);

// The quantity spin box of an add bar: empty counts as 1; must be a whole number above 0, else
// "Lỗi" / "⚠️ SL không hợp lệ!"; at most MAX_QUANTITY.
qint64 parse_quantity(const QString& text);
// The purchase add bar's price: empty counts as 0; must be above 0, else
// "Lỗi" / "⚠️ Đơn giá không hợp lệ!".
double parse_purchase_price(const QString& text);
// The edit dialogs' price when adding a line: a number above 0; in sales an empty text takes the
// product's gia_ban (which must then be above 0 too). Else "Lỗi" / "⚠️ Đơn giá không hợp lệ!".
double parse_edit_price(InvoiceKind kind, const QString& text, const CartProduct& product);

// The line dialogs (product card, edit line): a whole quantity and a numeric price, both above 0,
// else "Lỗi" / "⚠️ Giá trị không hợp lệ!"; the quantity at most MAX_QUANTITY.
struct LineValues {
    qint64 so_luong = 0;
    double don_gia = 0;
};
LineValues parse_line_values(const QString& quantity, const QString& price);

// ---------------------------------------------------------------- cart editing

// Units of the product already in the cart (all its lines).
qint64 quantity_in_cart(const Cart& cart, qint64 sp_id);

// Sales dialog (add bar, scan, card line dialog): adds `quantity` of the product at `price` (the
// customer's unit price, or the price typed in the line dialog). An existing line of the product
// takes the new quantity, and the new price and the product's current VAT apply to the whole line.
// Refuses when the cart would hold more than the product's ton_kho:
//   "⚠️ Vượt tồn kho" / "'{ten_sp}' chỉ còn {ton_kho} (đã thêm {in-cart} vào giỏ)!\nKhông thể bán thêm {quantity}."
// The cart is unchanged by a refusal.
void add_to_sales_cart(Cart& cart, const CartProduct& product, qint64 quantity, double price);
// Purchase dialog: the same merge, without a stock limit (a merged line still holds at most
// MAX_QUANTITY).
void add_to_purchase_cart(Cart& cart, const CartProduct& product, qint64 quantity, double price);

// Edit dialogs: always a new line (no merge). Sales refuse when the quantity plus the product's
// quantity already in the edit cart exceeds its current ton_kho:
//   "⚠️ Vượt tồn kho" / "'{ten_sp}' chỉ còn {ton_kho}!"
void append_to_edit_cart(InvoiceKind kind, Cart& cart, const CartProduct& product, qint64 quantity, double price);
// Edit dialogs: sets a line's quantity and price (its VAT percentage stays). Sales refuse an
// increase beyond the product's current stock `ton_kho` with the message above; `ten_sp` of the
// message is the line's.
void change_edit_line(InvoiceKind kind, Cart& cart, std::size_t index, qint64 quantity, double price,
                      qint64 ton_kho);

// The stock line of the card line dialogs and its theme colour key: "[{ma}] | Tồn: {ton}" and,
// with the product in the cart, " | Đã thêm: {n}" — sales add " | Có thể: {available}" and colour
// danger (nothing available), warning (5 or fewer) or text_light; purchases always text_light.
struct StockHint {
    QString text;
    QString color_key;
};
StockHint line_dialog_stock_hint(InvoiceKind kind, const CartProduct& product, qint64 in_cart);

// ---------------------------------------------------------------- money

// The cart panel: sums before any invoice discount, in whole đồng.
struct CartTotals {
    double goods = 0;  // Σ thanh_tien
    double vat = 0;    // Σ tien_thue
    double total = 0;  // goods + vat
    int lines = 0;
};
CartTotals cart_totals(const Cart& cart);
// "Tổng tiền hàng: {goods}", "Tổng tiền thuế: {vat}", "Tổng cộng (có VAT): {total}  |  {n} món".
struct CartTotalTexts {
    QString goods, vat, total;
};
CartTotalTexts cart_total_texts(const CartTotals& totals);

// What an invoice posts, in whole đồng (purchases have no discount: discount 0, net = goods).
struct InvoiceAmounts {
    double goods = 0;     // Σ thanh_tien
    double discount = 0;  // giam_gia
    double net = 0;       // tong_tien: goods − discount
    double vat = 0;       // tien_thue: Σ tien_thue reduced by the discount rate
    double payable = 0;   // net + vat
    double vat_rate = 0;  // thue_vat: vat ÷ net × 100, 0 unless both are above 0
};
// The "Giảm%:" text: empty is 0; a number from 0 to 100, else
// "Lỗi" / "⚠️ Giảm% phải là số từ 0 đến 100!".
double parse_discount_pct(const QString& text);
// Refuses a percentage outside 0..100 with the message above.
void check_discount_pct(double pct);
InvoiceAmounts invoice_amounts(const Cart& cart, double discount_pct = 0);
// The discount percentage a sale was saved with, recovered from its rounded amounts: of the
// percentages with at most 4 decimals that give back the stored discount on the stored goods
// (giam_gia + tong_tien), the one with the fewest decimals nearest the exact ratio; the exact ratio
// when none does; 0 without goods or discount. Applying it to changed lines cannot drift the way
// the ratio of rounded amounts does (12,345 at 10 % stores 1,235: 10.004 %).
double stored_discount_pct(double stored_giam_gia, double stored_tong_tien);

}  // namespace kova
