#pragma once
#include <QDate>
#include <QString>
#include <stdexcept>
#include <vector>

namespace kova {

// A copy of a store that could not be made or that did not pass its check. The text says why
// (SQLite's reason or the check's finding); the destination was left as it was.
class StoreCopyError : public std::runtime_error {
public:
    explicit StoreCopyError(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// Copies the store at `src` to `dest` through SQLite's online backup, so the copy holds one
// committed state even while another connection is writing, whatever sits in the write-ahead
// journal. The copy is a self-contained file (no journal beside it) that passes
// `PRAGMA integrity_check` before it takes the destination's name; until then it lives under a
// hidden temporary name in the destination's folder. An existing destination is replaced only
// when `replace` is set (otherwise the existing file stays and the call succeeds). The copy gets
// the source's permission bits and, with `keep_time`, the time of the source's last change.
// Throws StoreCopyError; nothing is left behind then.
void copy_store(const QString& src, const QString& dest, bool replace = true, bool keep_time = true);

// Throws StoreCopyError unless the file opens as an SQLite database that passes integrity_check.
void check_store_file(const QString& path);

// "1536" -> "2 KB", "1572864" -> "1.5 MB".
QString size_text(qint64 bytes);

// The files ending ".db" in the backup folder, by name descending (newest daily copy first),
// at most `limit`.
struct BackupFile {
    QString name, path;
    qint64 size = 0;
};
std::vector<BackupFile> list_backups(int limit = 10);

// The day a copy stands for: the date in a daily copy's name ("kova_backup_YYYYMMDD.db"),
// otherwise the day the file was last changed.
QDate copy_date(const QString& path);

// Makes `new_path` the store in use. With `copy_current`, the store in use is first copied there
// (copy_store, replacing a file there; a failure is refused as "Lỗi" /
// "Không thể copy dữ liệu: {reason}"). Then the store at the new path is created or brought up
// to date (init_database_at) and only then recorded in the settings file; any failure before that
// leaves the settings, and so the store in use, as they were. The old file stays where it was.
void move_store(const QString& new_path, bool copy_current);

// Replaces the store in use with the copy at `copy_path`:
// 1. the copy is checked (it opens, passes integrity_check, holds this program's tables) and
//    brought up to date on a scratch file beside the store — refused as UserError "Lỗi" with the
//    reason, nothing changed;
// 2. the store in use is saved first as a safety copy in the backup folder, named
//    "kova_truoc_khoi_phuc_YYYYMMDD_HHMMSS.db" with the time of now, so retention keeps it
//    for thirty days — a failure refuses the restore, nothing changed;
// 3. the checked copy is written into the store through SQLite's backup, under the store's
//    write lock (a busy store is refused as StoreError, nothing changed).
// Returns the safety copy's path.
QString restore_store(const QString& copy_path);

}  // namespace kova
