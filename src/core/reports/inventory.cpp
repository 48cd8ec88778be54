/*
 * Loads the whole product list once and serves the stock page from memory. filter_inventory
 * narrows the list to pointers into the loaded items, inventory_row_texts formats one row only
 * when it is shown, and inventory_summary totals the shown rows. Both the filter and the summary
 * take each item's state through stock_state. The filter matches the chosen state by its position
 * in stock_state_choices, so that list's order must follow StockState's order.
 */
#include "core/reports/inventory.h"

#include <QSet>

#include "core/reports/sold_goods.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/text_fold.h"

namespace kova {

// The order of the tests matters: negative is checked before zero and zero before the minimum.
// Stock 3 with minimum 5 is RunningLow, 5 with 5 is RunningLow, and 0 with minimum 0 is
// OutOfStock.
StockState stock_state(qint64 ton_kho, qint64 ton_toi_thieu) {
    if (ton_kho < 0) return StockState::Negative;
    if (ton_kho == 0) return StockState::OutOfStock;
    if (ton_kho <= ton_toi_thieu) return StockState::RunningLow;
    return StockState::InStock;
}

QString stock_state_color(StockState state) {
    switch (state) {
    case StockState::OutOfStock: return QStringLiteral("danger");
    case StockState::RunningLow:
    case StockState::Negative: return QStringLiteral("warning");
    case StockState::InStock: break;
    }
    return QStringLiteral("success");
}

namespace {

// A column whose text mostly repeats the row before (the list is grouped by category): the rows
// share one string instead of each decoding its own.
class RepeatedText {
public:
    // Decodes the UTF-8 only when the bytes differ from the previous row's; otherwise the cached
    // QString is returned, and the caller's copy shares its data.
    const QString& read(const sql::Column& c) {
        const char* text = c.getText();
        const size_t size = size_t(c.getBytes());
        // read_ forces a decode on the first call, because an empty first value would otherwise
        // match the empty raw_ and return an undecoded value.
        if (!read_ || size != raw_.size() || raw_.compare(0, size, text, size) != 0) {
            read_ = true;
            raw_.assign(text, size);
            value_ = QString::fromUtf8(text, qsizetype(size));
        }
        return value_;
    }

private:
    bool read_ = false;
    std::string raw_;
    QString value_;
};

}  // namespace

Inventory load_inventory() {
    Inventory inv;
    read_store([&](sql::Database& db) {
        sql::Statement c(db, "SELECT ten_danh_muc FROM danh_muc ORDER BY ten_danh_muc");
        while (c.executeStep()) inv.categories << qtext(c.getColumn(0));
        // NULL category and unit read as '' and NULL stock as 0; ordering by danh_muc then ten_sp
        // keeps each category's rows together, which RepeatedText and inventory_summary count on.
        sql::Statement q(db, "SELECT ma_sp, ten_sp, COALESCE(danh_muc, ''), COALESCE(don_vi, ''), "
                                "COALESCE(ton_kho, 0), COALESCE(ton_toi_thieu, 0), gia_nhap, gia_ban "
                                "FROM san_pham ORDER BY danh_muc, ten_sp");
        // One cache per column, since each compares against its own previous value.
        RepeatedText category, unit;
        while (q.executeStep()) {
            InventoryItem it;
            it.ma_sp = qtext(q.getColumn(0));
            it.ten_sp = qtext(q.getColumn(1));
            it.danh_muc = category.read(q.getColumn(2));
            it.don_vi = unit.read(q.getColumn(3));
            it.ton_kho = q.getColumn(4).getInt64();
            it.ton_toi_thieu = q.getColumn(5).getInt64();
            it.gia_nhap = real_or_zero(q.getColumn(6));
            it.gia_ban = real_or_zero(q.getColumn(7));
            inv.items.push_back(std::move(it));
        }
    });
    return inv;
}

QStringList inventory_row_texts(const InventoryItem& it) {
    return {it.ma_sp,
            it.ten_sp,
            it.danh_muc.isEmpty() ? QStringLiteral("Chung") : it.danh_muc,
            it.don_vi,
            QString::number(it.ton_kho),
            QString::number(it.ton_toi_thieu),
            format_money(it.gia_nhap),
            format_money(it.gia_ban),
            format_money(it.value())};
}

const QStringList& stock_state_choices() {
    static const QStringList choices{QStringLiteral("Tất cả"), QStringLiteral("🟢 Còn hàng"),
                                     QStringLiteral("🟡 Sắp hết"), QStringLiteral("🔴 Hết hàng")};
    return choices;
}

QStringList category_choices(const QStringList& categories) { return QStringList{QStringLiteral("Tất cả")} + categories; }

std::vector<const InventoryItem*> filter_inventory(const std::vector<InventoryItem>& items, const QString& text,
                                                   const QString& category, const QString& state) {
    const TextQuery query(text);
    // An empty choice or "Tất cả" turns the category test off.
    const bool any_category = category.isEmpty() || category == stock_state_choices().front();
    // Entry i of the choices (after "Tất cả") is the state numbered i - 1.
    const int state_index = int(stock_state_choices().indexOf(state));
    std::vector<const InventoryItem*> out;
    out.reserve(items.size());
    for (const InventoryItem& it : items) {
        if (!any_category && it.danh_muc != category) continue;
        // "🟡 Sắp hết" is at index 2, so it keeps state 1, RunningLow. "Tất cả" (0) and an unknown
        // text (−1) skip the test. The last choice maps to state 2, OutOfStock, so Negative (3) is
        // never picked by a state filter.
        if (state_index > 0 && int(it.state()) != state_index - 1) continue;
        // A blank query keeps every item; otherwise either the code or the name must match.
        if (!query.empty() && !query.matches(it.ma_sp) && !query.matches(it.ten_sp)) continue;
        // The pointers stay valid only as long as the items vector is not changed or reallocated.
        out.push_back(&it);
    }
    return out;
}

QStringList inventory_headings() {
    return {"Mã SP", "Tên sản phẩm", "Danh mục", "ĐVT", "Tồn", "Tối thiểu", "Giá nhập", "Giá bán", "Giá trị tồn"};
}

QString inventory_summary(const std::vector<const InventoryItem*>& shown) {
    // The list comes grouped by category, so a name is looked up only where it changes.
    QSet<QString> categories;
    const QString* previous = nullptr;
    int out = 0, low = 0;
    double value = 0;
    for (const InventoryItem* it : shown) {
        // Inserts only when the category changes from the previous row; the set still removes
        // duplicates if a category reappears later.
        if (!previous || *previous != it->danh_muc) categories.insert(it->danh_muc);
        previous = &it->danh_muc;
        // A bool adds as 0 or 1; negative stock is counted as neither out nor low, but its
        // negative value still adds to the total.
        out += it->state() == StockState::OutOfStock;
        low += it->state() == StockState::RunningLow;
        value += it->value();
    }
    return QStringLiteral("📂 %1 danh mục | 📦 %2 SP | 🔴 Hết: %3 | 🟡 Sắp hết: %4 | 💰 Giá trị tồn: %5")
        .arg(categories.size())
        .arg(shown.size())
        .arg(out)
        .arg(low)
        .arg(format_money(value));
}

QString inventory_status(size_t products) {
    return QStringLiteral("📦 Đã load tồn kho: %1 sản phẩm").arg(products);
}

}  // namespace kova
