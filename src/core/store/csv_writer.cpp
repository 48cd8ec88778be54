/*
 * Escapes text for CSV files and writes the lines to disk. csv_field quotes a value only when
 * needed; csv_quoted always quotes it. Both pass the value through csv_guarded before doubling any
 * quotes, so the added apostrophe ends up inside the quotes.
 */
#include "core/store/csv_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/common/errors.h"
#include "core/store/config.h"

namespace kova {

namespace {

bool starts_a_formula(QChar c) { return c == u'=' || c == u'+' || c == u'-' || c == u'@'; }

// Whether the text, after its leading apostrophes, starts like a formula.
bool formula_after_apostrophes(const QString& text, qsizetype apostrophes_at_least) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'') ++i;
    // For example, "''=x" skips two apostrophes and finds '=', so it counts as a formula with a
    // minimum of 0, 1 or 2.
    return i >= apostrophes_at_least && i < text.size() && starts_a_formula(text[i]);
}

}  // namespace

QString csv_guarded(const QString& value) {
    // A signed number is left as it is: "-1,234 VNĐ" matches and is unchanged, while "-abc"
    // becomes "'-abc".
    static const QRegularExpression number(QStringLiteral("^[+-][0-9][0-9.,]*(%| VNĐ)?$"));
    if (!formula_after_apostrophes(value, 0) || number.match(value).hasMatch()) return value;
    return QLatin1Char('\'') + value;
}

QString csv_unguarded(const QString& cell) {
    // Requires at least one apostrophe: "'=A1" gives "=A1", while "'hello" stays as it is.
    return formula_after_apostrophes(cell, 1) ? cell.mid(1) : cell;
}

QString csv_quoted(const QString& value) {
    QString inner = csv_guarded(value);
    inner.replace('"', QLatin1String("\"\""));
    return '"' + inner + '"';
}

QString csv_field(const QString& value) {
    const bool needs_quotes = value.contains(',') || value.contains('"') || value.contains('\n') ||
                              value.contains('\r');
    return needs_quotes ? csv_quoted(value) : csv_guarded(value);
}

QString csv_join(const QStringList& csv_fields) { return csv_fields.join(','); }

void write_csv_file(const QString& path, const QStringList& lines) {
    // The UTF-8 byte-order mark, so spreadsheet programs read the file as UTF-8.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(path);
    // If the open, the write or the commit fails, commit is skipped and the temporary file is
    // discarded.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        throw UserError(QStringLiteral("Lỗi"),
                        QStringLiteral("❌ Không ghi được tệp:\n%1\n\n%2").arg(path, file.errorString()));
    }
}

QString csv_export_dir() {
    const QString dir = base_dir();
    return QFileInfo(dir).isWritable() ? dir : QDir::homePath();
}

}  // namespace kova
