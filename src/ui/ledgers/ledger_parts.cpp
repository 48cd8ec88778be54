/*
 * Shared helpers for the ledger pages: a styled preset button, a CSV export of whatever rows a
 * table model currently holds, and a printable page opened in the browser through a temporary
 * file. Export and printing report back through dialogs(), the status line or a thrown UserError.
 */
#include "ui/ledgers/ledger_parts.h"

#include <QFileInfo>
#include <QPushButton>
#include <vector>

#include "core/common/errors.h"
#include "core/store/csv_writer.h"
#include "core/store/temp_files.h"
#include "core/trading/invoice_list.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

QPushButton* make_preset_button(QWidget* parent, const QString& text) {
    auto* b = new QPushButton(text, parent);
    // The caption doubles as the accessible name, so assistive tools read the same text.
    b->setAccessibleName(text);
    b->setFlat(true);
    // Without this, a button inside a dialog could become the default one and fire on Return.
    b->setAutoDefault(false);
    b->setFont(FONT_SMALL());
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 3px 8px; }")
                         .arg(color_hex("accent"), color_hex("primary")));
    return b;
}

void export_shown_rows(App& app, const TableModel& model, const QString& chooser_title, const QString& file_name,
                       const QStringList& headings, const QString& empty_text) {
    const int n = model.row_count();
    // Checked before the file chooser opens, so an empty table never asks for a path.
    if (n == 0) {
        dialogs().warning(QStringLiteral("Trống"), empty_text);
        return;
    }
    const QString path =
        dialogs().choose_save_file(chooser_title, QStringLiteral("CSV files (*.csv)"), csv_export_dir() + '/' + file_name);
    // An empty path means the chooser was cancelled: nothing is written and the status line is
    // left alone.
    if (path.isEmpty()) return;
    std::vector<QStringList> rows;
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) rows.push_back(model.values(r));
    write_csv_file(path, table_csv_lines(headings, rows));
    app.set_status(QStringLiteral("📤 Đã xuất: ") + QFileInfo(path).fileName(), color_hex("success"));
}

void open_printable_page(const QString& html) {
    const QString path = write_temp_file(html.toUtf8());
    if (!dialogs().open_in_browser(path))
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("Không có chương trình nào mở được ") + path);
}

}  // namespace kova::ui
