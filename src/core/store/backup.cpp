#include "core/store/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>

#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/store_copy.h"

namespace kova {
namespace {

constexpr qint64 RETENTION_MS = 2'592'000LL * 1000;

// Folds the write-ahead journal into the main file, so it does not grow from day to day. The copy
// does not depend on it (it reads committed rows wherever they are), so failures are ignored.
void checkpoint(const QString& db_path) {
    try {
        SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE, /*busyTimeoutMs=*/3000);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
}

void delete_old_files(const QString& dir, const QString& keep) {
    const QDateTime now = kova::now();
    const QFileInfoList files =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& f : files) {
        if (f.absoluteFilePath() == keep) continue;
        if (f.lastModified().msecsTo(now) > RETENTION_MS) QFile::remove(f.absoluteFilePath());
    }
}

}  // namespace

std::optional<QString> backup_database() {
    try {
        const QString db_path = get_db_path();
        if (!QFileInfo(db_path).isFile()) return std::nullopt;

        close_db();

        checkpoint(db_path);

        const QString dir = backup_dir();
        if (!QDir().mkpath(dir)) return std::nullopt;
        const QString dest = QFileInfo(dir + QStringLiteral("/kova_backup_") +
                                       kova::now().date().toString(QStringLiteral("yyyyMMdd")) +
                                       QStringLiteral(".db"))
                                 .absoluteFilePath();
        const QFileInfo existing(dest);
        if (existing.exists()) {
            if (!existing.isFile()) return std::nullopt;
        } else {
            // Through SQLite's backup, not the file's bytes: another connection may fold its
            // journal into the file while it is read, and a byte copy would then mix two states.
            copy_store(db_path, dest, /*replace=*/false, /*keep_time=*/true);
        }

        // The copy carries the database's modification time, which may itself be older than the
        // retention period; today's copy is never the one to go.
        delete_old_files(dir, dest);
        return dest;
    } catch (const std::exception&) {  // StoreCopyError among them
        return std::nullopt;
    }
}

}  // namespace kova
