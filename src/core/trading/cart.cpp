/*
 * Builds and edits carts of invoice lines from products read from san_pham. It turns typed
 * quantities, prices and discounts into checked values, and works out an invoice's rounded totals
 * and discount split. Every line is built through make_cart_line, so its money amounts always
 * follow its quantity, price and VAT rate after any edit. Sums are taken over the unrounded line
 * amounts and rounded once with round_dong. Every refusal is a UserError thrown through refuse.
 */
#include "core/trading/cart.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/common/errors.h"
#include "core/masterdata/stock_level.h"
#include "core/store/db.h"
#include "core/store/money.h"

namespace kova {

CartLine make_cart_line(qint64 sp_id, const QString& ma_sp, const QString& ten_sp, qint64 so_luong, double don_gia,
                        double vat_pct) {
    CartLine line;
    line.sp_id = sp_id;
    line.ma_sp = ma_sp;
    line.ten_sp = ten_sp;
    line.so_luong = so_luong;
    line.don_gia = don_gia;
    // Both amounts stay unrounded. For example, 3 × 12500 at 10% gives a thanh_tien of 37500 and a
    // tien_thue of 3750.
    line.thanh_tien = static_cast<double>(so_luong) * don_gia;
    line.vat_pct = vat_pct;
    line.tien_thue = line.thanh_tien * vat_pct / 100.0;
    return line;
}

// ---------------------------------------------------------------- products

namespace {

// read_product reads these columns by position, so their order matters. The trailing space lets a
// WHERE or ORDER BY be appended, and COALESCE turns NULL prices, stock and tax into 0.
constexpr const char* PRODUCT_COLUMNS =
    "SELECT id, ma_sp, ten_sp, COALESCE(gia_ban, 0), COALESCE(gia_si, 0), COALESCE(gia_dai_ly, 0), "
    "COALESCE(gia_nhap, 0), COALESCE(ton_kho, 0), COALESCE(thue_vat, 0) FROM san_pham ";

CartProduct read_product(sql::Statement& q) {
    CartProduct p;
    p.id = q.getColumn(0).getInt64();
    p.ma_sp = qtext(q.getColumn(1));
    p.ten_sp = qtext(q.getColumn(2));
    p.gia_ban = real_or_zero(q.getColumn(3));
    p.gia_si = real_or_zero(q.getColumn(4));
    p.gia_dai_ly = real_or_zero(q.getColumn(5));
    p.gia_nhap = real_or_zero(q.getColumn(6));
    p.ton_kho = q.getColumn(7).getInt64();
    p.thue_vat = real_or_zero(q.getColumn(8));
    return p;
}

// Runs the column list plus `where`, lets `bind` fill in the parameters, and returns the first
// row, or nothing when there is no row.
template <typename Bind>
std::optional<CartProduct> one_product(const std::string& where, Bind bind) {
    auto db = get_db();
    sql::Statement q(db, PRODUCT_COLUMNS + where);
    bind(q);
    if (!q.executeStep()) return std::nullopt;
    return read_product(q);
}

// Marked noreturn so that the product_for_* functions can end in a refusal without a return
// statement.
[[noreturn]] void refuse(const QString& title, const QString& text) { throw UserError(title, text); }

}  // namespace

std::optional<CartProduct> find_product_by_code(const QString& ma_sp) {
    const QString code = ma_sp.trimmed();
    // A blank code returns nothing without querying the store.
    if (code.isEmpty()) return std::nullopt;
    return one_product("WHERE ma_sp = ?", [&](sql::Statement& q) { bind_text(q, 1, code); });
}

std::optional<CartProduct> find_product_by_barcode(const QString& text) {
    const QString code = text.trimmed();
    if (code.isEmpty()) return std::nullopt;
    // ?1 is bound once and serves both columns. ORDER BY id picks the lowest id when several
    // products share a code.
    return one_product("WHERE ma_vach = ?1 OR barcode = ?1 ORDER BY id LIMIT 1",
                       [&](sql::Statement& q) { bind_text(q, 1, code); });
}

std::optional<CartProduct> find_product(qint64 id) {
    return one_product("WHERE id = ?", [&](sql::Statement& q) { q.bind(1, static_cast<int64_t>(id)); });
}

std::vector<CartProduct> first_products_by_name(int limit) {
    std::vector<CartProduct> out;
    // A limit of zero or less gives an empty list without a query.
    if (limit <= 0) return out;
    auto db = get_db();
    sql::Statement q(db, std::string(PRODUCT_COLUMNS) + "ORDER BY ten_sp, id LIMIT ?");
    q.bind(1, limit);
    while (q.executeStep()) out.push_back(read_product(q));
    return out;
}

CartProduct product_for_code(const QString& ma_sp) {
    if (auto p = find_product_by_code(ma_sp)) return *p;
    refuse("Lỗi", "❌ Không tìm thấy '" + ma_sp.trimmed() + "'!");
}

CartProduct product_for_line(const CartLine& line) {
    if (auto p = find_product(line.sp_id)) return *p;
    refuse("Lỗi", "❌ Không tìm thấy '" + line.ma_sp + "'!");
}

CartProduct product_for_barcode(const QString& code) {
    if (auto p = find_product_by_barcode(code)) return *p;
    refuse("Không tìm thấy", "❌ Mã vạch '" + code.trimmed() + "' không có trong hệ thống!");
}

// ---------------------------------------------------------------- typed values

std::optional<double> parse_number(const QString& text, std::optional<double> if_empty) {
    QString t = text.trimmed();
    if (t.isEmpty()) return if_empty;
    // The amount fields show what is typed with comma thousands; only whole groups count as such.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (t.contains(QLatin1Char(',')) && grouped.match(t).hasMatch()) t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> parse_whole(const QString& text, std::optional<qint64> if_empty) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return if_empty;
    bool ok = false;
    // Only plain whole numbers are accepted: "2.5" or "1,000" gives nothing.
    const qint64 v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

void check_quantity(qint64 so_luong) {
    // Checks only the upper bound; callers refuse zero and negative quantities themselves.
    if (so_luong > MAX_QUANTITY) refuse("Lỗi", max_quantity_text());
}

qint64 parse_quantity(const QString& text) {
    // An empty field means a quantity of 1.
    const auto q = parse_whole(text, 1);
    if (!q || *q <= 0) refuse("Lỗi", "⚠️ SL không hợp lệ!");
    check_quantity(*q);
    return *q;
}

double parse_purchase_price(const QString& text) {
    // An empty field gives 0, which is then refused, so a purchase price must be typed and
    // positive.
    const auto p = parse_number(text, 0.0);
    if (!p || *p <= 0) refuse("Lỗi", "⚠️ Đơn giá không hợp lệ!");
    return *p;
}

double parse_edit_price(InvoiceKind kind, const QString& text, const CartProduct& product) {
    if (kind == InvoiceKind::Purchase) return parse_purchase_price(text);
    // A correction never brings in a free line, typed or taken from a product without a price.
    const auto p = parse_number(text, product.gia_ban);
    if (!p || *p <= 0) refuse("Lỗi", "⚠️ Đơn giá không hợp lệ!");
    return *p;
}

LineValues parse_line_values(const QString& quantity, const QString& price) {
    // No defaults here, so an empty field is refused.
    const auto q = parse_whole(quantity);
    const auto p = parse_number(price);
    if (!q || !p || *q <= 0 || *p <= 0) refuse("Lỗi", "⚠️ Giá trị không hợp lệ!");
    check_quantity(*q);
    return {*q, *p};
}

// ---------------------------------------------------------------- cart editing

qint64 quantity_in_cart(const Cart& cart, qint64 sp_id) {
    // Adds up every line of the product, because an edit cart may hold several lines for one
    // product.
    qint64 n = 0;
    for (const CartLine& l : cart)
        if (l.sp_id == sp_id) n += l.so_luong;
    return n;
}

namespace {

void merge_into(Cart& cart, const CartProduct& product, qint64 quantity, double price) {
    check_quantity(quantity);
    // Only the first line for the product is merged into. Both the added quantity and the merged
    // total are checked against MAX_QUANTITY.
    auto it = std::find_if(cart.begin(), cart.end(), [&](const CartLine& l) { return l.sp_id == product.id; });
    if (it == cart.end()) {
        cart.push_back(make_cart_line(product.id, product.ma_sp, product.ten_sp, quantity, price, product.thue_vat));
        return;
    }
    check_quantity(it->so_luong + quantity);
    *it = make_cart_line(it->sp_id, it->ma_sp, it->ten_sp, it->so_luong + quantity, price, product.thue_vat);
}

}  // namespace

void add_to_sales_cart(Cart& cart, const CartProduct& product, qint64 quantity, double price) {
    check_quantity(quantity);
    const qint64 in_cart = quantity_in_cart(cart, product.id);
    // What is already in the cart counts against stock. With ton_kho 10 and 7 in the cart, adding
    // 4 gives 11 > 10, so it is refused.
    if (quantity + in_cart > product.ton_kho)
        refuse("⚠️ Vượt tồn kho", QString("'%1' chỉ còn %2 (đã thêm %3 vào giỏ)!\nKhông thể bán thêm %4.")
                                      .arg(product.ten_sp)
                                      .arg(product.ton_kho)
                                      .arg(in_cart)
                                      .arg(quantity));
    merge_into(cart, product, quantity, price);
}

void add_to_purchase_cart(Cart& cart, const CartProduct& product, qint64 quantity, double price) {
    // Purchases bring stock in, so there is no stock check.
    merge_into(cart, product, quantity, price);
}

namespace {
[[noreturn]] void refuse_edit_stock(const QString& ten_sp, qint64 ton_kho) {
    refuse("⚠️ Vượt tồn kho", QString("'%1' chỉ còn %2!").arg(ten_sp).arg(ton_kho));
}
}  // namespace

void append_to_edit_cart(InvoiceKind kind, Cart& cart, const CartProduct& product, qint64 quantity, double price) {
    check_quantity(quantity);
    if (kind == InvoiceKind::Sales && quantity + quantity_in_cart(cart, product.id) > product.ton_kho)
        refuse_edit_stock(product.ten_sp, product.ton_kho);
    // Always appends a new line, even when the product is already in the cart.
    cart.push_back(make_cart_line(product.id, product.ma_sp, product.ten_sp, quantity, price, product.thue_vat));
}

void change_edit_line(InvoiceKind kind, Cart& cart, std::size_t index, qint64 quantity, double price,
                      qint64 ton_kho) {
    // An index past the end is ignored without an error.
    if (index >= cart.size()) return;
    CartLine& line = cart[index];
    check_quantity(quantity);
    // Only the increase beyond the line's current quantity is checked against the ton_kho the
    // caller passes. A line of 5 raised to 8 with ton_kho 2 is an increase of 3 > 2, so it is
    // refused; lowering a line is never refused.
    if (kind == InvoiceKind::Sales && quantity > line.so_luong && quantity - line.so_luong > ton_kho)
        refuse_edit_stock(line.ten_sp, ton_kho);
    // Keeps the line's own VAT rate rather than reading the product again.
    line = make_cart_line(line.sp_id, line.ma_sp, line.ten_sp, quantity, price, line.vat_pct);
}

StockHint line_dialog_stock_hint(InvoiceKind kind, const CartProduct& product, qint64 in_cart) {
    // Starts with the default colour; a purchase hint keeps it.
    StockHint hint{"[" + product.ma_sp + "] | Tồn: " + QString::number(product.ton_kho), "text_light"};
    if (in_cart > 0) hint.text += " | Đã thêm: " + QString::number(in_cart);
    if (kind == InvoiceKind::Purchase) return hint;
    // Can go negative when the cart already holds more than the stock. stock_level then picks the
    // colour from this figure rather than from ton_kho.
    const qint64 available = product.ton_kho - in_cart;
    if (in_cart > 0) hint.text += " | Có thể: " + QString::number(available);
    hint.color_key = stock_color_key(stock_level(available), QStringLiteral("text_light"));
    return hint;
}

// ---------------------------------------------------------------- money

namespace {

// Σ thanh_tien and Σ tien_thue of the lines, unrounded.
std::pair<double, double> line_sums(const Cart& cart) {
    double goods = 0, vat = 0;
    for (const CartLine& l : cart) {
        goods += l.thanh_tien;
        vat += l.tien_thue;
    }
    return {goods, vat};
}

}  // namespace

CartTotals cart_totals(const Cart& cart) {
    const auto [goods, vat] = line_sums(cart);
    CartTotals t;
    t.goods = round_dong(goods);
    t.vat = round_dong(vat);
    // Each sum is rounded on its own, and the total is the sum of the two rounded figures.
    t.total = t.goods + t.vat;
    t.lines = static_cast<int>(cart.size());
    return t;
}

CartTotalTexts cart_total_texts(const CartTotals& t) {
    return {"Tổng tiền hàng: " + format_money(t.goods), "Tổng tiền thuế: " + format_money(t.vat),
            "Tổng cộng (có VAT): " + format_money(t.total) + "  |  " + QString::number(t.lines) + " món"};
}

void check_discount_pct(double pct) {
    if (!std::isfinite(pct) || pct < 0 || pct > 100) refuse("Lỗi", "⚠️ Giảm% phải là số từ 0 đến 100!");
}

double parse_discount_pct(const QString& text) {
    const auto p = parse_number(text, 0.0);
    if (!p) refuse("Lỗi", "⚠️ Giảm% phải là số từ 0 đến 100!");
    check_discount_pct(*p);
    return *p;
}

namespace {

// `share` is the discounted part of the goods, from 0 to 1.
InvoiceAmounts amounts_at_share(const Cart& cart, double share) {
    const auto [goods, vat] = line_sums(cart);
    InvoiceAmounts a;
    a.goods = round_dong(goods);
    // The discount is the share of the unrounded goods, and VAT shrinks by the same share. With
    // goods 100000, VAT 10000 and share 0.1: discount 10000, net 90000, VAT 9000, payable 99000.
    a.discount = round_dong(goods * share);
    a.net = a.goods - a.discount;
    a.vat = round_dong(vat * (1.0 - share));
    a.payable = a.net + a.vat;
    // The effective VAT rate on the net amount, 90000 and 9000 giving 10. It is 0 when either
    // amount is not positive.
    a.vat_rate = a.net > 0 && a.vat > 0 ? a.vat / a.net * 100.0 : 0.0;
    return a;
}

}  // namespace

InvoiceAmounts invoice_amounts(const Cart& cart, double discount_pct) {
    check_discount_pct(discount_pct);
    return amounts_at_share(cart, discount_pct / 100.0);
}

double stored_discount_pct(double giam_gia, double tong_tien) {
    // tong_tien is the amount after discount, so adding the discount back gives the goods before
    // it. A missing discount or non-positive goods returns 0.
    const double goods = tong_tien + giam_gia;
    if (!std::isfinite(goods) || !(goods > 0) || !(giam_gia > 0)) return 0.0;
    const double exact = std::clamp(giam_gia / goods * 100.0, 0.0, 100.0);
    const auto gives_back = [&](double pct) { return pct >= 0 && pct <= 100 && round_dong(goods * pct / 100.0) == giam_gia; };
    double scale = 1;
    // Looks for the shortest percentage, up to four decimals, whose rounded discount gives
    // giam_gia back, trying the nearer of floor and ceiling first. With giam_gia 15000 and
    // tong_tien 185000, the goods are 200000 and exact is 7.5. 7 and 8 fail, and 7.5 gives 15000.
    for (int decimals = 0; decimals <= 4; ++decimals, scale *= 10) {
        const double below = std::floor(exact * scale) / scale, above = std::ceil(exact * scale) / scale;
        const bool below_first = exact - below <= above - exact;
        for (double pct : below_first ? std::array{below, above} : std::array{above, below})
            if (gives_back(pct)) return pct;
    }
    // When no short percentage gives the amount back, the exact ratio is returned, clamped to
    // 0–100.
    return exact;
}

}  // namespace kova
