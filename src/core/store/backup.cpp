#include "core/store/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <SQLiteCpp/SQLiteCpp.h>

#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/db.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kova {
namespace {

constexpr qint64 RETENTION_MS = 2'592'000LL * 1000;

// Moves everything from the write-ahead journal into the main file so that a byte copy of the main
// file holds every committed row. A busy or broken database only makes the copy older, so failures
// are ignored.
void checkpoint(const QString& db_path) {
    try {
        SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE, /*busyTimeoutMs=*/3000);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
}

// Copies under a hidden temporary name in the backup folder and renames only once the bytes are on
// disk, so a crash never leaves a torn file that a later start would keep as the day's copy.
// The copy keeps the source's modification time and permission bits.
bool copy_database(const QString& src_path, const QString& dest_path) {
    QFile src(src_path);
    if (!src.open(QIODevice::ReadOnly)) return false;

    const QString dir = QFileInfo(dest_path).absolutePath();
    QTemporaryFile tmp(dir + QStringLiteral("/.") + QFileInfo(dest_path).fileName() +
                       QStringLiteral(".XXXXXX.tmp"));
    tmp.setAutoRemove(true);  // a failed copy leaves nothing behind
    if (!tmp.open()) return false;

    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = src.read(buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (tmp.write(buffer.constData(), n) != n) return false;
    }
    if (!tmp.flush()) return false;
#ifdef Q_OS_UNIX
    if (::fsync(tmp.handle()) != 0) return false;
#endif
    const QFileInfo src_info(src_path);
    if (!tmp.setPermissions(src_info.permissions())) return false;
    if (!tmp.setFileTime(src_info.lastModified(), QFileDevice::FileModificationTime)) return false;

    // The rename never replaces an existing file: if another copy of the day appeared meanwhile,
    // that one stays and ours is removed.
    if (tmp.rename(dest_path)) {
        tmp.setAutoRemove(false);
        return true;
    }
    return QFileInfo(dest_path).isFile();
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
        if (existing.exists() ? !existing.isFile() : !copy_database(db_path, dest)) return std::nullopt;

        // The copy carries the database's modification time, which may itself be older than the
        // retention period; today's copy is never the one to go.
        delete_old_files(dir, dest);
        return dest;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kova
