#pragma once
#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

namespace kova::ui {

class App;
class TableModel;

// Pieces the ledger pages share.

// A small flat preset button (accent background, primary text, hand cursor).
QPushButton* make_preset_button(QWidget* parent, const QString& text);

// Writes the shown rows of a table to a CSV file the user chooses: nothing shown gives
// "Trống" / `empty_text`; cancelling ends quietly; the status line then reads
// "📤 Đã xuất: {file name}".
void export_shown_rows(App& app, const TableModel& model, const QString& chooser_title, const QString& file_name,
                       const QStringList& headings, const QString& empty_text);

// Writes a printable page to a temporary file and opens it in the browser; a browser that does
// not start is refused as "Lỗi" / "Không có chương trình nào mở được {path}".
void open_printable_page(const QString& html);

}  // namespace kova::ui
