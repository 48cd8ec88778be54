/*
 * Keeps the app's named palette as strings (hex colours plus a few numbers such as sidebar width
 * and radii), the fonts built on one family, and the shortcut list. COLORS is one mutable table
 * that starts as a copy of the light palette. The dark flag changes no colour by itself:
 * apply_theme writes the dark entries over COLORS only while the flag is on, and reset_colors
 * copies the light palette back. So a theme switch is set_dark_mode or toggle_dark_mode, then
 * reset_colors, then apply_theme.
 */
#include "ui/shell/theme.h"

#include <QFontDatabase>

#include "ui/shell/function_keys.h"

namespace kova::ui {
namespace {

// Built once on first call and never changed; it is both the starting value of COLORS and what
// reset_colors restores.
const std::map<QString, QString>& light_colors() {
    static const std::map<QString, QString> table = {
        {"bg_main", "#f0f4f8"}, {"bg_card", "#ffffff"}, {"bg_sidebar", "#0f172a"},
        {"white", "#ffffff"}, {"hover", "#f1f5f9"},
        {"primary", "#2563eb"}, {"primary_dark", "#1d4ed8"}, {"primary_hover", "#3b82f6"},
        {"success", "#059669"}, {"success_dark", "#047857"}, {"success_hover", "#10b981"},
        {"danger", "#dc2626"}, {"danger_dark", "#b91c1c"}, {"danger_hover", "#ef4444"},
        {"warning", "#d97706"}, {"warning_dark", "#b45309"}, {"warning_hover", "#f59e0b"},
        {"info", "#7c3aed"}, {"info_dark", "#6d28d9"}, {"info_hover", "#8b5cf6"},
        {"gold", "#f59e0b"}, {"gold_dark", "#d97706"}, {"gold_hover", "#fbbf24"},
        {"teal", "#0d9488"}, {"teal_dark", "#0f766e"}, {"teal_hover", "#14b8a6"},
        {"pink", "#db2777"},
        {"text", "#0f172a"}, {"text_light", "#475569"}, {"text_muted", "#94a3b8"},
        {"border", "#cbd5e1"}, {"border_light", "#e2e8f0"}, {"accent", "#dbeafe"},
        {"accent_dark", "#bfdbfe"}, {"card_shadow", "#cbd5e1"},
        {"row_odd", "#ffffff"}, {"row_even", "#f8fafc"}, {"tree_header_bg", "#f8fafc"},
        {"tree_header_fg", "#334155"}, {"tree_selected_bg", "#dbeafe"}, {"tree_selected_fg", "#1e40af"},
        {"tree_border", "#e2e8f0"},
        {"sidebar_bg", "#0b1120"}, {"sidebar_hover", "#1a2744"}, {"sidebar_active", "#3b82f6"},
        {"sidebar_active_bg", "#0f1d35"}, {"sidebar_text", "#8899b4"}, {"sidebar_text_active", "#ffffff"},
        {"sidebar_divider", "#1a2744"}, {"sidebar_section", "#5a6a8a"},
        {"sidebar_width", "240"}, {"sidebar_item_radius", "8"}, {"card_radius", "10"},
    };
    return table;
}

// A function-local static, so it is false until set_dark_mode or toggle_dark_mode writes it.
bool& dark_flag() {
    static bool on = false;
    return on;
}

}  // namespace

// The first call copies the light palette. Later calls return the same map, which apply_theme and
// reset_colors rewrite in place.
std::map<QString, QString>& COLORS() {
    static std::map<QString, QString> table = light_colors();
    return table;
}

// Only a partial overlay: keys missing here keep their light value in dark mode, e.g. "primary"
// stays "#2563eb".
const std::map<QString, QString>& DARK_COLORS() {
    static const std::map<QString, QString> table = {
        {"bg_main", "#0f172a"}, {"bg_card", "#1e293b"}, {"white", "#1e293b"}, {"text", "#f1f5f9"},
        {"text_light", "#94a3b8"}, {"text_muted", "#64748b"}, {"border", "#334155"},
        {"border_light", "#1e293b"}, {"accent", "#1e293b"}, {"accent_dark", "#334155"},
        {"row_odd", "#1e293b"}, {"row_even", "#0f172a"}, {"hover", "#334155"},
        {"tree_header_bg", "#0f172a"}, {"tree_header_fg", "#94a3b8"}, {"tree_selected_bg", "#1e3a5f"},
        {"tree_selected_fg", "#60a5fa"}, {"tree_border", "#1e293b"},
    };
    return table;
}

bool has_color(const QString& name) { return COLORS().count(name) != 0; }

// An unknown name trips the assertion in debug builds; otherwise the lookup falls back to black.
QString color_hex(const QString& name) {
    auto it = COLORS().find(name);
    Q_ASSERT_X(it != COLORS().end(), "color_hex", qPrintable(name));
    return it == COLORS().end() ? QStringLiteral("#000000") : it->second;
}

QColor color(const QString& name) { return QColor(color_hex(name)); }

// For the numeric entries: "sidebar_width" gives 240. A missing name, or text that is not a number
// such as "#ffffff", gives 0, because toInt fails to 0.
int color_number(const QString& name) {
    auto it = COLORS().find(name);
    return it == COLORS().end() ? 0 : it->second.toInt();
}

QFont make_font(int point_size, bool bold) {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

QFont FONT_TITLE() { return make_font(14, true); }
QFont FONT_SUBTITLE() { return make_font(11, true); }
QFont FONT_LABEL() { return make_font(10); }
QFont FONT_TABLE() { return make_font(9); }
QFont FONT_BUTTON() { return make_font(10, true); }
QFont FONT_BIG() { return make_font(20, true); }
QFont FONT_MEDIUM() { return make_font(13, true); }
QFont FONT_SMALL() { return make_font(8); }
QFont FONT_CARD() { return make_font(11); }
QFont FONT_SIDEBAR() { return make_font(11); }
QFont FONT_SIDEBAR_SUB() { return make_font(10); }
QFont FONT_HEADER() { return make_font(13, true); }

void install_font_substitutions() {
    // Segoe UI is a Windows font; keep the family name and let Noto Sans (Vietnamese and emoji
    // fallback) stand in, so sizes and weights stay as designed.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Color Emoji")});
}

// Built once, so it reflects FUNCTION_KEYS at the first call. Each key becomes "<name>" with "Tab
// " plus its page text, and the six fixed bindings follow.
const std::vector<std::pair<QString, QString>>& SHORTCUTS() {
    static const std::vector<std::pair<QString, QString>> table = [] {
        std::vector<std::pair<QString, QString>> rows;
        for (const FunctionKey& f : FUNCTION_KEYS()) rows.emplace_back("<" + f.name() + ">", "Tab " + f.page_text);
        rows.insert(rows.end(), {
                                    {"<Control-f>", "Tìm kiếm nhanh"},
                                    {"<Control-s>", "Xuất dữ liệu"},
                                    {"<Control-b>", "Backup DB"},
                                    {"<Return>", "Thêm/Xác nhận"},
                                    {"<Escape>", "Xóa form / Đóng"},
                                    {"<Delete>", "Xóa dòng đã chọn"},
                                });
        return rows;
    }();
    return table;
}

bool is_dark_mode() { return dark_flag(); }
// Returns the new state; colours stay as they are until apply_theme runs.
bool toggle_dark_mode() { return dark_flag() = !dark_flag(); }
void set_dark_mode(bool on) { dark_flag() = on; }

// Only ever adds dark values. With the flag off it returns at once and does not restore light
// colours; that is reset_colors' job.
void apply_theme() {
    if (!dark_flag()) return;
    for (const auto& [k, v] : DARK_COLORS()) COLORS()[k] = v;
}

// Replaces the whole table, dropping the dark overlay and any other writes made through COLORS().
void reset_colors() { COLORS() = light_colors(); }

}  // namespace kova::ui
