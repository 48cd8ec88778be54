/*
 * Builds small spreadsheet-shaped zip files for tests. sheet_xml and shared_strings_xml wrap
 * caller-supplied XML in the spreadsheet main namespace. workbook_entries places those parts next
 * to minimal content-types and workbook parts, and write_zip writes any entry list to disk with
 * libzip.
 */
#include "support/zip_fixture.h"

#include <QFile>
#include <stdexcept>
#include <zip.h>

namespace kova::test {

void write_zip(const QString& path, const ZipEntries& entries) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open failed");
    // Entries are added in list order; a duplicate name makes zip_file_add fail and the whole
    // archive is dropped.
    for (const auto& [name, data] : entries) {
        // The buffers outlive zip_close: `entries` is held by the caller.
        zip_source_t* src = zip_source_buffer(z, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        // When zip_file_add fails, libzip does not take the source, so it is freed here before the
        // archive is discarded unwritten.
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed");
        }
    }
    // zip_close reads the entry buffers and writes the file; if it fails the handle is still open
    // and must be discarded.
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("zip_close failed");
    }
}

ZipEntries workbook_entries(const QByteArray& sheet, const QByteArray& shared) {
    ZipEntries e;
    e.emplace_back("[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    e.emplace_back("xl/workbook.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>");
    e.emplace_back("xl/worksheets/sheet1.xml", sheet);
    // With an empty `shared` the workbook has three entries; otherwise it has four.
    if (!shared.isEmpty()) e.emplace_back("xl/sharedStrings.xml", shared);
    return e;
}

// `rows` goes in unescaped, so callers must pass well-formed row and cell XML.
QByteArray sheet_xml(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

QByteArray shared_strings_xml(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

}  // namespace kova::test
