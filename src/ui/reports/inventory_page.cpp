/*
 * Shows every product's stock from an in-memory Inventory snapshot. refresh() loads a new
 * snapshot, resets the category choices and shows all items. The search field and the category and
 * state combos call apply_filter, which narrows that same snapshot. populate writes the summary
 * and hands the table a row generator that reads pointers into the snapshot. A double-click calls
 * add_to_sale, which reads the product code stored as the row id.
 */
#include "ui/reports/inventory_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "core/auth/auth.h"
#include "core/masterdata/lookup.h"
#include "core/trading/stock_count.h"
#include "ui/masterdata/page_parts.h"
#include "ui/reports/stock_count_dialog.h"
#include "ui/shell/app.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/sales.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

InventoryPage::InventoryPage(App& app) : QWidget(app.page_frame(QStringLiteral("inventory"))), app_(app) {
    setObjectName("inventory_page");
    QVBoxLayout* column = fill_frame_with_page(this, QStringLiteral("📦 TỒN KHO"));

    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    // Choosing a suggestion and typing both re-filter, each run through guarded.
    search_ = new AutocompleteEntry(this, _ac_query_sanpham, [this](const QString&) { guarded([this] { apply_filter(); }); },
                                    22, FONT_LABEL(), QStringLiteral("Gõ mã SP hoặc tên hàng"));
    connect(search_, &AutocompleteEntry::textChanged, this, [this] { guarded([this] { apply_filter(); }); });
    add_captioned(bar, this, QStringLiteral("🔍 Tìm:"), search_);
    // Starts with choices built from no categories; refresh() replaces them with the snapshot's
    // categories.
    category_ = make_readonly_combo(this, QStringLiteral("Danh mục:"), category_choices({}), 14);
    add_captioned(bar, this, QStringLiteral("Danh mục:"), category_);
    state_ = make_readonly_combo(this, QStringLiteral("Trạng thái:"), stock_state_choices(), 12);
    add_captioned(bar, this, QStringLiteral("Trạng thái:"), state_);
    for (QComboBox* c : {category_, state_})
        connect(c, &QComboBox::currentTextChanged, this, [this] { guarded([this] { apply_filter(); }); });
    bar->addWidget(make_btn(this, QStringLiteral("🔄 Làm mới"), [this] { refresh(); }, "primary", 10));
    bar->addStretch(1);
    last_count_ = make_label(this, QString(), FONT_SMALL(), color_hex("text_light"));
    last_count_->setObjectName("inventory_last_count");
    bar->addWidget(last_count_);
    bar->addWidget(make_btn(this, QStringLiteral("📋 Kiểm kho"), [this] { open_stock_count_dialog(app_); }, "success", 11));
    column->addLayout(bar);

    summary_ = make_label(this, QString(), make_font(10, true), color_hex("text"));
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(summary_);

    tree_ = make_tree(this, inventory_headings(), {90, 220, 90, 50, 55, 75, 110, 110, 130}, Qt::AlignCenter,
                      QStringLiteral("Tồn kho"));
    tree_.view->setObjectName("inventory_tree");
    // Row stripes are off, so the only row colours come from the three state tags configured
    // below.
    tree_.view->setAlternatingRowColors(false);
    tree_.model->tag_configure(QStringLiteral("success"), {}, color("success"));
    tree_.model->tag_configure(QStringLiteral("warning"), {}, color("warning"));
    tree_.model->tag_configure(QStringLiteral("danger"), {}, color("danger"));
    connect(tree_.view, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { add_to_sale(); }); });
    column->addWidget(tree_.container, 1);
    app_.set_field("inv_search_entry", search_);
}

void InventoryPage::refresh() {
    // A new snapshot object is made each time; the old one lives on while any row generator still
    // holds it.
    cache_ = std::make_shared<const Inventory>(load_inventory());
    reset_combo_items(category_, category_choices(cache_->categories));
    std::vector<const InventoryItem*> all;
    all.reserve(cache_->items.size());
    for (const InventoryItem& it : cache_->items) all.push_back(&it);
    populate(std::move(all));
    set_live_text(last_count_, last_count_text());
    status(app_, inventory_status(cache_->items.size()), "success");
}

void InventoryPage::apply_filter() {
    // Before the first refresh, or with an empty store, filter changes leave the table as it is.
    if (cache_->items.empty()) return;
    populate(filter_inventory(cache_->items, search_->get(), category_->currentText(), state_->currentText()));
}

void InventoryPage::populate(std::vector<const InventoryItem*> shown) {
    set_live_text(summary_, inventory_summary(shown));
    // The rows hold the cache they point into, so a refresh never leaves them pointing at freed items.
    auto items = std::make_shared<const std::vector<const InventoryItem*>>(std::move(shown));
    tree_.model->set_rows_in_parts(
        items->size(),
        [cache = cache_, items](size_t i) {
            const InventoryItem& it = *(*items)[i];
            // The product code is kept as the row id, and add_to_sale reads it back from there.
            return TableRow{inventory_row_texts(it), {stock_state_color(it.state())}, QVariant(it.ma_sp)};
        },
        PAGE_ROWS);
}

void InventoryPage::add_to_sale() {
    const std::optional<int> row = tree_.view->selected_row();
    if (!row) return;
    // As a forbidden F-key: nothing happens for a user who may not open the sales page.
    if (!can_access(CURRENT_USER(), QStringLiteral("ban"))) return;
    // The row id holds the product code, which is passed as text to the sales dialog.
    open_sales_dialog_with(app_, tree_.model->id(*row).toString());
}

}  // namespace kova::ui
