#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace kova::ui {

// Process-wide colour table: name -> "#rrggbb"; the three numeric entries hold their number as text.
// Widgets read it when they are built. Mutable so apply_theme can lay the dark entries over it.
std::map<QString, QString>& COLORS();
const std::map<QString, QString>& DARK_COLORS();
// COLORS()[name] as a colour / number; an unknown name is a programming error (asserts, then black / 0).
QColor color(const QString& name);
QString color_hex(const QString& name);
int color_number(const QString& name);
bool has_color(const QString& name);

// The font table. Every family is "Segoe UI", substituted by an installed Vietnamese-capable font.
QFont make_font(int point_size, bool bold = false);
QFont FONT_TITLE();
QFont FONT_SUBTITLE();
QFont FONT_LABEL();
QFont FONT_TABLE();
QFont FONT_BUTTON();
QFont FONT_BIG();
QFont FONT_MEDIUM();
QFont FONT_SMALL();
QFont FONT_CARD();
QFont FONT_SIDEBAR();
QFont FONT_SIDEBAR_SUB();
QFont FONT_HEADER();
// Registers the "Segoe UI" substitution; call once after the QApplication exists.
void install_font_substitutions();

// Key sequence -> description, in the order the start-up banner prints them.
const std::vector<std::pair<QString, QString>>& SHORTCUTS();

bool is_dark_mode();
bool toggle_dark_mode();
void set_dark_mode(bool on);
// When the flag is on, copies every DARK_COLORS entry over COLORS.
void apply_theme();
// Restores the light table (tests).
void reset_colors();

}  // namespace kova::ui
