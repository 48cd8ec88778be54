// The CSV reader takes any file the user picks. Properties on the bytes as a file: cells come
// trimmed and no data row is blank. And the same bytes read as a table (records split at 0x1E,
// cells at 0x1F) are written the way exports write CSV and read back: no cell is lost, split,
// merged or changed beyond trimming.
#include <QStringList>

#include "core/store/csv_writer.h"
#include "core/store/spreadsheet.h"
#include "fuzz/fuzz_support.h"

namespace {

using kova::SheetData;

void check_shape(const SheetData& sheet) {
    for (const QString& cell : sheet.header) FUZZ_CHECK(cell == cell.trimmed());
    for (const QStringList& row : sheet.rows) {
        bool blank = true;
        for (const QString& cell : row) {
            FUZZ_CHECK(cell == cell.trimmed());
            blank = blank && cell.isEmpty();
        }
        FUZZ_CHECK(!blank);
    }
}

QList<QStringList> table_of(const QString& text) {
    QList<QStringList> table;
    for (const QString& record : text.split(QChar(0x1E))) table.append(record.split(QChar(0x1F)));
    return table;
}

void check_round_trip(const QString& text) {
    const QList<QStringList> table = table_of(text);
    QStringList lines;
    for (const QStringList& row : table) {
        QStringList fields;
        for (const QString& cell : row) fields.append(kova::csv_field(cell));
        lines.append(kova::csv_join(fields));
    }
    const QString path = kova::fuzz::scratch_path(".csv");
    kova::write_csv_file(path, lines);
    const SheetData back = kova::read_excel_csv(path);

    // What a reader must give back: every cell trimmed; an empty first line is a header without
    // cells; later rows with nothing but blanks are dropped.
    QStringList header;
    if (!lines.first().isEmpty())
        for (const QString& cell : table.first()) header.append(cell.trimmed());
    QList<QStringList> rows;
    for (qsizetype r = 1; r < table.size(); ++r) {
        QStringList row;
        bool blank = true;
        for (const QString& cell : table[r]) {
            row.append(cell.trimmed());
            blank = blank && row.last().isEmpty();
        }
        if (!blank) rows.append(row);
    }
    FUZZ_CHECK(back.header == header);
    FUZZ_CHECK(back.rows == rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = kova::fuzz::bytes_of(data, size);
    const QString path = kova::fuzz::scratch_path(".csv");
    kova::fuzz::write_file(path, bytes);
    check_shape(kova::read_excel_csv(path));

    check_round_trip(QString::fromUtf8(bytes));
    return 0;
}
