#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// The stock overview: every product with its stock, minimum, prices and stock value, narrowed in
// memory by text, category and stock state.

namespace kova {

enum class StockState { InStock, RunningLow, OutOfStock, Negative };

// Above the minimum: in stock; 0 < stock ≤ minimum: running low; 0: out; below 0 (a quotation
// turned into a sale can drive it there): negative, which no state filter or count takes.
StockState stock_state(qint64 ton_kho, qint64 ton_toi_thieu);
// The row colour (a COLORS family): out "danger", running low or negative "warning", else "success".
QString stock_state_color(StockState state);

struct InventoryItem {
    QString ma_sp, ten_sp, danh_muc, don_vi;
    qint64 ton_kho = 0, ton_toi_thieu = 0;
    double gia_nhap = 0, gia_ban = 0;  // a missing price reads 0
    double value() const { return double(ton_kho) * gia_nhap; }  // gia_tri_ton
    StockState state() const { return stock_state(ton_kho, ton_toi_thieu); }
};

struct Inventory {
    QStringList categories;  // danh_muc names, by name
    std::vector<InventoryItem> items;  // by danh_muc, then ten_sp
};
// Both lists from one connection.
Inventory load_inventory();

// "Tất cả", "🟢 Còn hàng", "🟡 Sắp hết", "🔴 Hết hàng".
const QStringList& stock_state_choices();
// "Tất cả" followed by the category names.
QStringList category_choices(const QStringList& categories);

// The items, in their order, whose code or name holds the typed text (folded match, see
// text_fold.h; blank keeps all), whose danh_muc is the chosen one ("Tất cả" keeps all) and whose
// state is the chosen one ("Tất cả" keeps all, negative stock too).
std::vector<const InventoryItem*> filter_inventory(const std::vector<InventoryItem>& items, const QString& text,
                                                   const QString& category, const QString& state);

// The nine texts of an item's table row: code, name, category ("Chung" when empty), unit, stock,
// minimum, then purchase price, sale price and stock value as money. Made when a row is shown,
// not at load: a list of 20,000 products shows a screenful.
QStringList inventory_row_texts(const InventoryItem& item);

// "Mã SP", "Tên sản phẩm", "Danh mục", "ĐVT", "Tồn", "Tối thiểu", "Giá nhập", "Giá bán", "Giá trị tồn".
QStringList inventory_headings();

// "📂 {c} danh mục | 📦 {n} SP | 🔴 Hết: {out} | 🟡 Sắp hết: {low} | 💰 Giá trị tồn: {money}".
QString inventory_summary(const std::vector<const InventoryItem*>& shown);
// "📦 Đã load tồn kho: {n} sản phẩm".
QString inventory_status(size_t products);

}  // namespace kova
