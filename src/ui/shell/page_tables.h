#pragma once
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kova::ui {

// One page: its key, its label ("{emoji} {text}"), and the names of the operations that build it
// once and re-read its data whenever it is shown (empty: none).
struct PageRow {
    QString key, label, build, refresh;
};

// Main pages in sidebar and F-key order; the last row is the System page, which has no operations.
const std::vector<PageRow>& TAB_CONFIG();
// Sub-pages of the System page, in button-bar order.
const std::vector<PageRow>& SETTINGS_SUBTABS();
// Page key -> export operation run by Ctrl+S and the header's export button.
const std::map<QString, QString>& EXPORT_ACTIONS();
// Page key -> name of the page's search field that Ctrl+F focuses.
const std::map<QString, QString>& SEARCH_ACTIONS();

// Key at a position of the table; empty when out of range.
QString tab_key_by_index(int index);
QString settings_key_by_index(int index);
// Position of a key in the table.
std::optional<int> find_tab_index(const QString& key);
std::optional<int> find_settings_index(const QString& key);
// The row of a main page or System sub-page key, or nullptr.
const PageRow* find_page(const QString& key);
bool is_main_key(const QString& key);
bool is_settings_key(const QString& key);

// Splits a label at its first space into (icon, text): "📊 Tổng quan" -> ("📊", "Tổng quan").
// A label without a space gives ("", label).
std::pair<QString, QString> split_label(const QString& label);

}  // namespace kova::ui
