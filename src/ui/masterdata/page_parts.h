#pragma once
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "ui/shell/app.h"
#include "ui/shell/page_tables.h"
#include "ui/shell/widget_kit.h"

class QGridLayout;
class QHBoxLayout;
class QPushButton;

namespace kova::ui {

class App;
class TableModel;

// The pieces every register page is made of: title, hint, detail frame with its label/field
// grid, read-only drop-downs, and the few calls they share.

// The page's own container inside its frame (filling it), with a vertical layout.
QWidget* make_page_container(QWidget* frame, QVBoxLayout** column);
QLabel* make_title(QWidget* parent, const QString& text);
// Places a page widget that was created inside its frame so that it fills the frame, and gives
// it the page column (margins 16/10, spacing 6) headed by the title.
QVBoxLayout* fill_frame_with_page(QWidget* page, const QString& title);
// Adds "caption field" to a filter bar, the caption linked to its field.
void add_captioned(QHBoxLayout* bar, QWidget* parent, const QString& caption, QWidget* field);
QLabel* make_hint(QWidget* parent, const QString& text);
// " 📝 Chi tiết … ": FONT_SUBTITLE, title in primary (or another COLORS name).
QGroupBox* make_detail_frame(QWidget* parent, const QString& title, const QString& object_name,
                             const char* color = "primary");
// A right-aligned form label (FONT_LABEL).
QLabel* make_form_label(QWidget* parent, const QString& text);
// An outlined entry named after its caption.
StyledEntry* make_form_entry(QWidget* parent, const QString& caption, int width_chars = 22);
// A read-only drop-down named after its caption, about width_chars characters wide.
QComboBox* make_readonly_combo(QWidget* parent, const QString& caption, const QStringList& items, int width_chars);
// Shows `text` in a read-only drop-down. A text that is none of its entries (a stored value such as
// "le") is shown and read back, but is not offered as a choice, and goes at the next call.
void set_combo_text(QComboBox* combo, const QString& text);
// Replaces the entries, keeping the current text when it is still there, else the first entry.
void reset_combo_items(QComboBox* combo, const QStringList& items);

// Adds "label: field" at (row, pair) of a form grid: label in column 2*pair, field in 2*pair+1;
// the label is linked to the field as its caption.
void add_form_pair(QGridLayout* grid, int row, int pair, QLabel* label, QWidget* field, int field_span = 1);

// Refreshes the dashboard after a change; it reports on the status line only when it is the page
// in view. A failure only warns on the console.
void refresh_dashboard(App& app);
// Opens the spreadsheet import for an entity ("sanpham", "danhmuc", "khachhang", "ncc") through
// the operation "import_dialog:{entity}"; `after` runs when it ran. Without it, tells the user.
void open_import(App& app, const QString& entity, const std::function<void()>& after = {});

// Status colours by COLORS name.
void status(App& app, const QString& message, const char* color_name);

// Adds a small flat preset button (accent background, primary text, hand cursor) to a bar;
// a click runs `apply` through guarded().
void add_preset_button(QHBoxLayout* bar, QWidget* parent, const QString& text, std::function<void()> apply);

// Writes the shown rows of a table (rows still to be paged in included) to a CSV file the user
// chooses: nothing shown gives "Trống" / `empty_text`; cancelling ends quietly; the status line
// then reads "📤 Đã xuất: {file name}".
void export_shown_rows(App& app, TableModel& model, const QString& chooser_title, const QString& file_name,
                       const QStringList& headings, const QString& empty_text);

// Writes a printable page to a temporary file and opens it in the browser; a browser that does
// not start is refused as "Lỗi" / "Không có chương trình nào mở được {path}".
void open_printable_page(const QString& html);

// Registers `name` to run `action` on the page once it is built; before that it does nothing.
template <typename Page, typename Action>
void on_page(App& app, QPointer<Page>& page, const QString& name, Action action) {
    QPointer<Page>* slot = &page;
    app.register_operation(name, [slot, action] {
        if (*slot) action(**slot);
    });
}

// Registers a page family's operations (member functions of `unit`) by name. The page's build
// operation runs as is; every other one does nothing until the page of `key` has been built, so a
// reload another page asks for before this one was first shown is harmless: the page reads fresh
// when it is built.
template <typename Unit, size_t N>
void register_page_operations(App& app, const char* key, Unit* unit,
                              const std::pair<const char*, void (Unit::*)()> (&ops)[N]) {
    const QString page = QString::fromLatin1(key);
    const PageRow* row = find_page(page);
    const QString build = row ? row->build : QString();
    for (const auto& [name, fn] : ops) {
        const QString op = QString::fromLatin1(name);
        app.register_operation(op, [&app, unit, fn = fn, page, gated = op != build] {
            if (!gated || app.page_built(page)) (unit->*fn)();
        });
    }
}

// Table rows shaded even/odd from the first row.
inline const char* stripe_tag(int row) { return row % 2 == 0 ? TAG_EVEN : TAG_ODD; }

// Fills a table with rows that carry their column `texts` and a store `id`, shaded even/odd.
template <typename Rows>
void fill_striped(TableModel& model, const Rows& rows) {
    TableModel::Builder b = model.builder(qsizetype(rows.size()));
    int i = 0;
    for (const auto& row : rows) b.add(row.texts, QLatin1StringView(stripe_tag(i++)), QVariant(row.id));
    b.commit();
}

}  // namespace kova::ui
