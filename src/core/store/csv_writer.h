#pragma once
#include <QString>
#include <QStringList>

namespace kova {

// Spreadsheet programs run a cell that starts with "=", "+", "-" or "@" as a formula
// ("=cmd|' /C calc'!A0"). Such a text (after any run of apostrophes) is written with one more
// apostrophe in front, which the programs show as text; a number or amount ("-5", "-2.5",
// "-1,234 VNĐ", "+7%") stays as it is. The program's own CSV reader takes the apostrophe off again
// (csv_unguarded), so its exports read back to the same texts.
QString csv_guarded(const QString& value);
// The inverse of csv_guarded for a cell read from a CSV file.
QString csv_unguarded(const QString& cell);

// A field as RFC 4180 wants it: enclosed in double quotes (inner quotes doubled) when it holds a
// comma, a double quote or a line break; otherwise as it is. Guarded as above.
QString csv_field(const QString& value);
// Always enclosed in double quotes, inner quotes doubled. Guarded as above.
QString csv_quoted(const QString& value);
// Fields that are already CSV text, joined with commas.
QString csv_join(const QStringList& csv_fields);

// Writes the lines as UTF-8 with a byte-order mark, each ending in CRLF as RFC 4180 records do
// (line breaks inside a quoted field stay as the caller gave them). The file appears whole
// or not at all (an existing file is replaced only when everything was written). Throws UserError
// "Lỗi" naming the file when it cannot be written.
void write_csv_file(const QString& path, const QStringList& lines);

// The folder export file choosers open in: the program's own folder (base_dir) when it can be
// written to, else the user's home folder.
QString csv_export_dir();

}  // namespace kova
