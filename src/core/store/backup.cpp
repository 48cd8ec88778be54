#include "core/store/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <mutex>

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

// One copy at a time: the day's copy taken in the background and a copy asked for meanwhile (the
// backup button, the copy at closing) would write the same file.
std::mutex g_one_copy;

bool expired(const NamedCopy& copy, const QDateTime& now) {
    if (copy.kind == CopyKind::Daily) return copy.time.date().daysTo(now.date()) > RETENTION_DAYS;
    return copy.time.msecsTo(now) > RETENTION_MS;
}

// Goes by the names this program gives its copies, never by a file's time: a file copied or moved
// here by the user keeps an old time and is not ours to delete, nor is the store in use.
void delete_old_copies(const QString& dir, const QString& db_path, const QDateTime& now) {
    const QString live = QFileInfo(db_path).canonicalFilePath();
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& f : files) {
        const auto named = named_copy(f.fileName());
        if (!named || !expired(*named, now)) continue;
        if (f.canonicalFilePath() == live) continue;
        QFile::remove(f.absoluteFilePath());
    }
}

// The day's copy as the caller's store, folder and clock name it; taken later on another thread,
// it must not read them there (a restore or a test may change them meanwhile).
struct DayCopy {
    QString db_path, dir;
    QDateTime now;
};

DayCopy day_copy() { return {get_db_path(), backup_dir(), kova::now()}; }

std::optional<QString> take(const DayCopy& day, const std::optional<CopyPace>& pace) {
    const std::lock_guard<std::mutex> one(g_one_copy);
    try {
        if (!QFileInfo(day.db_path).isFile()) return std::nullopt;

        close_db();

        checkpoint(day.db_path);

        if (!QDir().mkpath(day.dir)) return std::nullopt;
        const QString dest = QFileInfo(day.dir + QStringLiteral("/kova_backup_") +
                                       day.now.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db"))
                                 .absoluteFilePath();
        const QFileInfo existing(dest);
        if (existing.exists()) {
            if (!existing.isFile()) return std::nullopt;
        } else {
            // Through SQLite's backup, not the file's bytes: another connection may fold its
            // journal into the file while it is read, and a byte copy would then mix two states.
            copy_store(day.db_path, dest, /*replace=*/false, /*keep_time=*/true, pace);
        }

        delete_old_copies(day.dir, day.db_path, day.now);
        return dest;
    } catch (const std::exception&) {  // StoreCopyError among them
        return std::nullopt;
    }
}

}  // namespace

std::optional<QString> backup_database(const std::optional<CopyPace>& pace) { return take(day_copy(), pace); }

BackgroundBackup::BackgroundBackup(int pages_per_step) {
    CopyPace pace;
    pace.pages_per_step = pages_per_step;
    result_ = std::async(std::launch::async, [day = day_copy(), pace] { return take(day, pace); });
}

BackgroundBackup::~BackgroundBackup() {
    if (result_.valid()) result_.wait();
}

bool BackgroundBackup::finished() const {
    return taken_ || result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<QString> BackgroundBackup::wait() {
    if (!taken_) taken_ = result_.get();
    return *taken_;
}

}  // namespace kova
