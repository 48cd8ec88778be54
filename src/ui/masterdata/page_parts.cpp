/*
 * Supplies the shared widget builders and helpers used by the master-data pages: page containers
 * and titles, form labels and entries, read-only combos, grid pairs, status messages, dashboard
 * refresh, import, CSV export of a table model and opening a printable HTML page. The combo
 * helpers cooperate through a private item role: set_combo_text can display a value that is not
 * among the items, and the next call removes that extra entry again. reset_combo_items keeps the
 * current choice when the item list is unchanged or still contains it.
 */
#include "ui/masterdata/page_parts.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <iostream>
#include <vector>

#include "core/common/errors.h"
#include "core/store/csv_writer.h"
#include "core/store/temp_files.h"
#include "core/trading/invoice_list.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

// page must already have a parent widget; the outer layout goes on that parent, and the returned
// column layout already holds the title.
QVBoxLayout* fill_frame_with_page(QWidget* page, const QString& title) {
    auto* outer = new QVBoxLayout(page->parentWidget());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(6);
    column->addWidget(make_title(page, title));
    return column;
}

// Links the caption to the field before adding both, so the label sits just left of the field in
// the bar.
void add_captioned(QHBoxLayout* bar, QWidget* parent, const QString& caption, QWidget* field) {
    bar->addWidget(link_caption(make_form_label(parent, caption), field));
    bar->addWidget(field);
}

// The page is named after the frame with "_page" appended, and its column layout is returned
// through column for the caller to fill.
QWidget* make_page_container(QWidget* frame, QVBoxLayout** column) {
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(frame);
    page->setObjectName(frame->objectName() + "_page");
    // Clicking the page's background gives it the focus, so its own keys (Enter, Escape) work.
    page->setFocusPolicy(Qt::ClickFocus);
    outer->addWidget(page);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 10, 16, 10);
    col->setSpacing(6);
    *column = col;
    return page;
}

QLabel* make_title(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setFont(FONT_TITLE());
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color_hex("text")));
    return l;
}

QLabel* make_hint(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setFont(FONT_SMALL());
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color_hex("text_light")));
    return l;
}

// The title colour comes from the named palette entry; the stylesheet is scoped to this box's
// object name so nested group boxes keep their own style.
QGroupBox* make_detail_frame(QWidget* parent, const QString& title, const QString& object_name, const char* color) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(object_name);
    box->setFont(FONT_SUBTITLE());
    box->setStyleSheet(QStringLiteral("QGroupBox#%1 { font: bold 11pt \"Segoe UI\"; }"
                                      "QGroupBox#%1::title { color: %2; }")
                           .arg(object_name, color_hex(QString::fromLatin1(color))));
    return box;
}

QLabel* make_form_label(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setFont(FONT_LABEL());
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The entry has a fixed size and takes its accessible name from the caption text.
StyledEntry* make_form_entry(QWidget* parent, const QString& caption, int width_chars) {
    StyledEntry* e = make_entry_styled(parent, width_chars);
    e->setAccessibleName(caption_name(caption));
    e->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return e;
}

// Not editable, so only listed items can be chosen; its width is set by the minimum content length
// in characters.
QComboBox* make_readonly_combo(QWidget* parent, const QString& caption, const QStringList& items, int width_chars) {
    auto* c = new QComboBox(parent);
    c->setEditable(false);
    c->setFont(FONT_LABEL());
    c->addItems(items);
    c->setAccessibleName(caption_name(caption));
    c->setMinimumContentsLength(width_chars);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return c;
}

namespace {

// Marks the one entry that only shows a stored text: it is never offered as a choice.
constexpr int SHOWN_ONLY_ROLE = Qt::UserRole + 77;

// Walks from the end so removing an item does not shift the indices still to be visited.
void drop_shown_only(QComboBox* combo) {
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i, SHOWN_ONLY_ROLE).toBool()) combo->removeItem(i);
}

}  // namespace

// Removes any earlier shown-only entry, then selects the text if it is an item. Otherwise it
// appends the text and marks it shown-only. For example, with items A and B, setting "C" adds "C"
// at index 2 and selects it; setting "A" later removes "C" and selects index 0.
void set_combo_text(QComboBox* combo, const QString& text) {
    int i = -1;
    {
        // Signals stay blocked while entries are removed, so listeners see only the
        // setCurrentIndex change below.
        const QSignalBlocker block(combo);  // the entries shift; only the final choice is news
        drop_shown_only(combo);
        i = combo->findText(text, Qt::MatchExactly);
    }
    if (i < 0) {
        // Kept as a disabled entry hidden from the list: the box shows it and currentText() reads it,
        // but neither the list, the arrow keys nor the wheel can pick it.
        combo->addItem(text);
        i = combo->count() - 1;
        combo->setItemData(i, true, SHOWN_ONLY_ROLE);
        if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) model->item(i)->setEnabled(false);
        if (auto* list = qobject_cast<QListView*>(combo->view())) list->setRowHidden(i, true);
    }
    combo->setCurrentIndex(i);
}

// When the count and every text match in order, nothing changes. Otherwise the items are replaced
// and the old text is reselected if present, else index 0. For example, with A, B selected and new
// items A, B, C, B is selected again.
void reset_combo_items(QComboBox* combo, const QStringList& items) {
    // Most refreshes find the same items: leave the box (and its selection) as it is.
    if (combo->count() == items.size()) {
        int i = 0;
        while (i < items.size() && combo->itemText(i) == items[i]) ++i;
        if (i == items.size()) return;
    }
    const QString current = combo->currentText();
    // Blocked signals mean clearing and refilling emit no change notifications at all, not even
    // for the final selection.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    const int i = combo->findText(current, Qt::MatchExactly);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

// Pair p uses grid columns 2p for the label and 2p+1 for the field; pair 3, for example, takes
// columns 6 and 7.
void add_form_pair(QGridLayout* grid, int row, int pair, QLabel* label, QWidget* field, int field_span) {
    link_caption(label, field);
    grid->addWidget(label, row, 2 * pair);
    grid->addWidget(field, row, 2 * pair + 1, 1, field_span, Qt::AlignLeft | Qt::AlignVCenter);
}

void refresh_dashboard(App& app) {
    // A failure in the dashboard refresh is only logged, so the action that triggered it still
    // completes.
    const App::StatusHold hold(app, QStringLiteral("refresh_dashboard"));
    try {
        app.run_operation(QStringLiteral("refresh_dashboard"));
    } catch (const std::exception& e) {
        std::cout << "[WARN] refresh refresh_dashboard failed: " << e.what() << std::endl;
    }
}

// When an import operation exists for the entity and runs, after is called, for example to reload
// a list; otherwise an info dialog reports that import is not available.
void open_import(App& app, const QString& entity, const std::function<void()>& after) {
    if (app.run_operation(QStringLiteral("import_dialog:") + entity)) {
        if (after) after();
        return;
    }
    dialogs().info(QStringLiteral("📥 Import Excel"), QStringLiteral("Chức năng nhập từ Excel chưa có trong phiên bản này."));
}

// color_name is a palette key that color_hex turns into a colour for the status bar.
void status(App& app, const QString& message, const char* color_name) {
    app.set_status(message, color_hex(QString::fromLatin1(color_name)));
}

void add_preset_button(QHBoxLayout* bar, QWidget* parent, const QString& text, std::function<void()> apply) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setFont(FONT_SMALL());
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 3px 8px; }")
                         .arg(color_hex("accent"), color_hex("primary")));
    // apply is moved into the slot and run through guarded on each click, with parent as the
    // context object.
    QObject::connect(b, &QPushButton::clicked, parent, [apply = std::move(apply)] { guarded(apply); });
    bar->addWidget(b);
}

void export_shown_rows(App& app, TableModel& model, const QString& chooser_title, const QString& file_name,
                       const QStringList& headings, const QString& empty_text) {
    // fetch_all runs before counting so rows the model has not yet loaded are included in the
    // check and in the file.
    model.fetch_all();
    const int n = model.row_count();
    if (n == 0) {
        dialogs().warning(QStringLiteral("Trống"), empty_text);
        return;
    }
    const QString path =
        dialogs().choose_save_file(chooser_title, QStringLiteral("CSV files (*.csv)"), csv_export_dir() + '/' + file_name);
    // An empty path means the user cancelled, and nothing is written.
    if (path.isEmpty()) return;
    std::vector<QStringList> rows;
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) rows.push_back(model.values(r));
    write_csv_file(path, table_csv_lines(headings, rows));
    app.set_status(QStringLiteral("📤 Đã xuất: ") + QFileInfo(path).fileName(), color_hex("success"));
}

void open_printable_page(const QString& html) {
    const QString path = write_temp_file(html.toUtf8());
    // Throws UserError with the temp file's path when no program opens it, so the caller's error
    // handling shows the message.
    if (!dialogs().open_in_browser(path))
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("Không có chương trình nào mở được ") + path);
}

}  // namespace kova::ui
