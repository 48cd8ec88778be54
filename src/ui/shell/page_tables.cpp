/*
 * Holds the fixed tables of main pages, System sub-pages, export operations and search fields,
 * each built once on first call as a function-local static, together with lookups over them. Index
 * lookups give an empty key when out of range. Key lookups search linearly and return the first
 * match, and find_page tries the main table before the sub-page table. split_label separates a
 * label's icon from its text.
 */
#include "ui/shell/page_tables.h"

namespace kova::ui {

const std::vector<PageRow>& TAB_CONFIG() {
    // Row order is the sidebar order, and FUNCTION_KEYS numbers F1 onward from it.
    static const std::vector<PageRow> rows = {
        {"dashboard", "📊 Tổng quan", "build_dashboard", "refresh_dashboard"},
        {"sanpham", "📦 Sản Phẩm", "build_sanpham", "load_sanpham_all"},
        {"khachhang", "👥 Khách hàng", "build_kh", "load_kh"},
        {"nhap", "📥 Nhập hàng", "build_nhap", "refresh_nhap_tab"},
        {"ban", "📤 Bán hàng", "build_ban", "refresh_ban_tab"},
        {"inventory", "📦 Tồn kho", "build_inventory", "refresh_inventory"},
        {"returns", "🔄 Trả hàng", "build_returns", "refresh_returns"},
        {"quotation", "📋 Báo giá", "build_quotation", "refresh_quotation"},
        {"debt", "🧾 Công nợ", "build_debt", "refresh_debt"},
        {"cashbook", "💰 Sổ quỹ", "build_cashbook", "refresh_cashbook"},
        {"reconciliation", "🔍 Đối soát", "build_reconciliation", "refresh_reconciliation"},
        {"hethong", "⚙️ Hệ Thống", "", ""},
    };
    return rows;
}

const std::vector<PageRow>& SETTINGS_SUBTABS() {
    // Each label needs a space after its icon for split_label. The employee icon is several code
    // points with no space inside, so it still splits at that space.
    static const std::vector<PageRow> rows = {
        {"thongke", "📈 Thống kê", "build_thongke", "refresh_thongke"},
        {"ncc", "🚚 Nhà cung cấp", "build_ncc", "load_ncc"},
        // Person, zero-width joiner, briefcase: one "office worker" glyph.
        {"employees", QString::fromUtf8("\U0001F9D1\u200D\U0001F4BC Nhân viên"), "build_employees",
         "load_employees"},
        {"users", "🔐 Users", "build_users", "load_users"},
        {"customer_types", "🏷️ Loại KH", "build_customer_types", "load_customer_types"},
        {"categories", "📂 Danh mục SP", "build_categories", "load_categories"},
        {"shopinfo", "🏪 Cửa hàng", "build_shop_info", ""},
        {"backup", "💾 Backup Dữ Liệu", "build_backup", "refresh_backup"},
        {"guide", "📖 Hướng dẫn", "build_guide", ""},
        {"capnhat", "🔄 Cập Nhật", "build_capnhat", ""},
        {"mayin", "🖨️ Máy in", "build_mayin", "load_mayin"},
    };
    return rows;
}

const std::map<QString, QString>& EXPORT_ACTIONS() {
    // All keys here are main-page keys of TAB_CONFIG; std::map keeps them sorted by key, not in
    // page order.
    static const std::map<QString, QString> actions = {
        {"nhap", "nhap_export_csv"}, {"ban", "ban_export_csv"},   {"sanpham", "sp_export_csv"},
        {"debt", "_debt_export_current"}, {"cashbook", "_cb_export"}, {"reconciliation", "_ds_export"},
    };
    return actions;
}

const std::map<QString, QString>& SEARCH_ACTIONS() {
    static const std::map<QString, QString> actions = {
        {"sanpham", "sp_search_entry"}, {"nhap", "nhap_search_entry"}, {"ban", "ban_search_entry"},
    };
    return actions;
}

namespace {

QString key_at(const std::vector<PageRow>& rows, int index) {
    // A negative or past-the-end index returns an empty QString instead of indexing out of range.
    if (index < 0 || index >= int(rows.size())) return {};
    return rows[size_t(index)].key;
}

std::optional<int> index_of(const std::vector<PageRow>& rows, const QString& key) {
    // Linear search over a short table; the first row with the key wins.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key == key) return int(i);
    return std::nullopt;
}

}  // namespace

QString tab_key_by_index(int index) { return key_at(TAB_CONFIG(), index); }
QString settings_key_by_index(int index) { return key_at(SETTINGS_SUBTABS(), index); }
std::optional<int> find_tab_index(const QString& key) { return index_of(TAB_CONFIG(), key); }
std::optional<int> find_settings_index(const QString& key) { return index_of(SETTINGS_SUBTABS(), key); }
bool is_main_key(const QString& key) { return find_tab_index(key).has_value(); }
bool is_settings_key(const QString& key) { return find_settings_index(key).has_value(); }

const PageRow* find_page(const QString& key) {
    // A key in both tables would resolve to the main page. The pointer points into a static table
    // and stays valid for the life of the program.
    if (auto i = find_tab_index(key)) return &TAB_CONFIG()[size_t(*i)];
    if (auto i = find_settings_index(key)) return &SETTINGS_SUBTABS()[size_t(*i)];
    return nullptr;
}

std::pair<QString, QString> split_label(const QString& label) {
    // Only the ASCII space is searched for, so a joined emoji or a variation selector stays whole
    // in the icon: "⚙️ Hệ Thống" gives ("⚙️", "Hệ Thống").
    const qsizetype space = label.indexOf(u' ');
    if (space < 0) return {QString(), label};
    // Everything after the first space is the text, with any further spaces kept: "💾 Backup Dữ
    // Liệu" gives ("💾", "Backup Dữ Liệu").
    return {label.left(space), label.mid(space + 1)};
}

}  // namespace kova::ui
