#include "core/store/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/store_copy.h"

namespace kova {
namespace {

constexpr qint64 RETENTION_MS = 2'592'000LL * 1000;  // thirty days
constexpr qint64 RETENTION_DAYS = 30;

// Folds the write-ahead journal into the main file, so it does not grow from day to day. The copy
// does not depend on it (it reads committed rows wherever they are), so failures are ignored.
void checkpoint(const QString& db_path) {
    try {
        sql::Database db(db_path.toStdString(), sql::OPEN_READWRITE, /*busyTimeoutMs=*/3000);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
}

bool expired(const NamedCopy& copy, const QDateTime& now) {
    if (copy.kind == CopyKind::Daily) return copy.time.date().daysTo(now.date()) > RETENTION_DAYS;
    return copy.time.msecsTo(now) > RETENTION_MS;
}

// Goes by the names this program gives its copies, never by a file's time: a file copied or moved
// here by the user keeps an old time and is not ours to delete, nor is the store in use.
void delete_old_copies(const QString& dir) {
    const QDateTime now = kova::now();
    const QString live = QFileInfo(get_db_path()).canonicalFilePath();
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& f : files) {
        const auto named = named_copy(f.fileName());
        if (!named || !expired(*named, now)) continue;
        if (f.canonicalFilePath() == live) continue;
        QFile::remove(f.absoluteFilePath());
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

        delete_old_copies(dir);
        return dest;
    } catch (const std::exception&) {  // StoreCopyError among them
        return std::nullopt;
    }
}

}  // namespace kova
