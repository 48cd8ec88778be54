#pragma once
#include <QByteArray>
#include <QString>

namespace kova {

// Temporary files (printable pages) live in the system temp folder until the process exits
// normally; every registered path is deleted then.

// Creates a new, empty, uniquely named file ending in `suffix`, registers it and returns its path.
// Throws UserError when the temp folder cannot be written.
QString make_temp_file(const QString& suffix = QStringLiteral(".html"));

// make_temp_file, then writes the bytes; throws UserError when writing fails.
QString write_temp_file(const QByteArray& utf8_content, const QString& suffix = QStringLiteral(".html"));

// Registers a path for deletion at exit and returns it.
QString track_temp_file(const QString& path);

// Deletes every registered path (missing or undeletable ones are skipped) and empties the register.
void cleanup_temp_files();

}  // namespace kova
