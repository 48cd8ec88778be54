#include "core/store/csv_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "core/common/errors.h"
#include "core/store/config.h"

namespace kova {

QString csv_quoted(const QString& value) {
    QString inner = value;
    inner.replace('"', QLatin1String("\"\""));
    return '"' + inner + '"';
}

QString csv_field(const QString& value) {
    const bool needs_quotes = value.contains(',') || value.contains('"') || value.contains('\n') ||
                              value.contains('\r');
    return needs_quotes ? csv_quoted(value) : value;
}

QString csv_join(const QStringList& csv_fields) { return csv_fields.join(','); }

void write_csv_file(const QString& path, const QStringList& lines) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(path);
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
