#pragma once
#include <QWidget>
#include <memory>

#include "core/reports/inventory.h"
#include "ui/shell/widget_kit.h"

class QComboBox;
class QLabel;

namespace kova::ui {

class App;
class AutocompleteEntry;

// The stock overview (`inventory`): every product from a cache that refresh() fills; the text,
// category and state filters narrow that cache without going back to the store. A double-click
// on a row starts a sale of its product; "📋 Kiểm kho" opens the count sheet.
class InventoryPage : public QWidget {
    Q_OBJECT
public:
    explicit InventoryPage(App& app);

    // refresh_inventory: categories and the cache from the store; shows every product.
    void refresh();
    // _inv_apply_filter.
    void apply_filter();
    // _inv_add_to_sale: the sales dialog with the selected row's product in its cart. Nothing
    // without a selected row, or for a user who may not open the sales page.
    void add_to_sale();

    // Rows handed to the table at a time: the first screenful at once, more as it scrolls.
    static constexpr int PAGE_ROWS = 200;

    const Inventory& cache() const { return *cache_; }
    AutocompleteEntry* search_field() const { return search_; }
    QComboBox* category_field() const { return category_; }
    QComboBox* state_field() const { return state_; }
    QLabel* summary_label() const { return summary_; }
    // "🗓️ Kiểm kho gần nhất: …", read at every refresh.
    QLabel* last_count_label() const { return last_count_; }
    TableView* view() const { return tree_.view; }

private:
    // The table shows `shown` a page at a time; the summary covers all of it at once.
    void populate(std::vector<const InventoryItem*> shown);

    App& app_;
    std::shared_ptr<const Inventory> cache_ = std::make_shared<Inventory>();
    AutocompleteEntry* search_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* state_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* last_count_ = nullptr;
    Table tree_;
};

}  // namespace kova::ui
