// The workbook reader takes any file the user picks. An input starting like a zip archive is read
// as the file itself; any other input is the worksheet XML, optionally followed by a NUL and the
// shared-strings XML, packed into a workbook first, so the fuzzer works on the XML rather than on
// checksums. Properties: only SpreadsheetError is thrown, rows are never wider than the sheet's
// text reaches, and no row exceeds the column limit.
#include "core/store/spreadsheet.h"
#include "fuzz/fuzz_support.h"
#include "support/zip_fixture.h"

namespace {

void check_shape(const kova::SheetData& sheet) {
    QList<QStringList> all = sheet.rows;
    all.prepend(sheet.header);
    qsizetype width = 0;
    for (const QStringList& row : all) width = std::max(width, row.size());
    FUZZ_CHECK(width <= 16384);
    if (width == 0) return;
    // Width comes from text: the widest row ends in a cell that holds some.
    bool reached = false;
    for (const QStringList& row : all) reached = reached || (row.size() == width && !row.last().isEmpty());
    FUZZ_CHECK(reached);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = kova::fuzz::bytes_of(data, size);
    const QString path = kova::fuzz::scratch_path(".xlsx");
    if (bytes.startsWith("PK")) {
        kova::fuzz::write_file(path, bytes);
    } else {
        const qsizetype nul = bytes.indexOf('\0');
        const QByteArray sheet = nul < 0 ? bytes : bytes.left(nul);
        const QByteArray shared = nul < 0 ? QByteArray() : bytes.mid(nul + 1);
        kova::test::write_zip(path, kova::test::workbook_entries(sheet, shared));
    }
    try {
        check_shape(kova::read_excel_csv(path));
    } catch (const kova::SpreadsheetError& e) {
        FUZZ_CHECK(e.text().startsWith(QStringLiteral("Không thể đọc file Excel: ")));
    }
    return 0;
}
