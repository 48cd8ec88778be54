#pragma once
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace kova::test {

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// Writes a zip archive with exactly these entries (deflated), replacing any file at `path`.
void write_zip(const QString& path, const ZipEntries& entries);

// A minimal workbook: the worksheet XML (and shared strings when not empty) in the usual parts.
ZipEntries workbook_entries(const QByteArray& sheet_xml, const QByteArray& shared_strings_xml = {});

// <worksheet><sheetData>{rows}</sheetData></worksheet> in the main namespace.
QByteArray sheet_xml(const QByteArray& rows);
// <sst>{items}</sst> in the main namespace.
QByteArray shared_strings_xml(const QByteArray& items);

}  // namespace kova::test
