#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kova {

struct SheetData {
    QStringList header;
    QList<QStringList> rows;
};

// A spreadsheet package that cannot be read; text() is the message the user sees.
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Reads a .csv, .xlsx or .xls file (by extension, any case); other extensions give an empty result.
// CSV: header and cells trimmed, blank rows dropped. Workbook: the first sheet part as stored.
// Throws SpreadsheetError when a workbook (or a CSV file) cannot be read.
SheetData read_excel_csv(const QString& filepath);

// For each standard column, the position of the first header matching one of its aliases
// (first alias that matches anything wins; equal or contained, case-insensitive, trimmed).
std::map<QString, int> auto_map_columns(const QStringList& headers,
                                        const std::vector<std::pair<QString, QStringList>>& standard_cols);

namespace detail {

// Ceilings that keep a hostile workbook from exhausting memory or time, set by what an import
// needs (a catalogue of a few hundred thousand rows) rather than by what Excel could hold. Cost
// follows what the file really holds: empty cells between or after sparse references are never
// stored, every size is counted as the part is inflated (the zip's declared sizes are not
// trusted), and each ceiling is checked before the memory it guards is taken.
struct XlsxLimits {
    qint64 max_part_bytes = qint64(64) * 1024 * 1024;   // inflated size of one XML part
    qint64 ratio_floor_bytes = qint64(32) * 1024 * 1024; // below this size any ratio is accepted
    qint64 max_ratio = 256;                             // inflated bytes per stored byte above it
    qint64 max_cells = 2'000'000;                       // cells in the rows handed back, gaps included
    qint64 min_gap_allowance = 1'000'000;               // empty gap cells allowed whatever the content
    qint64 gap_cells_per_value = 4;                     // and beyond that, per cell holding a value
    qint64 max_shared_strings = 1'000'000;
    qint64 max_cell_chars = 32'767;                     // Excel's own limit for one cell's text
    qint64 max_text_chars = 24'000'000;                 // text kept: shared strings and cells together
    int max_depth = 64;                                 // elements nested in one another
};

SheetData read_xlsx(const QString& filepath, const XlsxLimits& limits = {});
SheetData read_csv(const QString& filepath);

}  // namespace detail

}  // namespace kova
