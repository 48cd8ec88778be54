#pragma once
#include <QDate>
#include <QDateTime>
#include <optional>
#include <QString>
#include <chrono>
#include <functional>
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
//
// With a `pace`, the pages go over in steps of at most `pages_per_step`, with a pause between
// steps, so a copy of a big store taken while the shop works leaves it the disk and the processor.
// The source's read of one committed state is held from the first step to the last: in the
// write-ahead mode every store of this program is in, writers go on committing meanwhile and are
// never made to wait, and the copy does not start over when they do. `stop`, asked between steps,
// abandons the copy (StoreCopyError, nothing left behind).
struct CopyPace {
    int pages_per_step = 256;
    std::chrono::milliseconds pause{2};
    std::function<bool()> stop;
};
void copy_store(const QString& src, const QString& dest, bool replace = true, bool keep_time = true,
                const std::optional<CopyPace>& pace = std::nullopt);

// Throws StoreCopyError unless the file opens as an SQLite database that passes integrity_check.
void check_store_file(const QString& path);

// "1536" -> "2 KB", "1572864" -> "1.5 MB".
QString size_text(qint64 bytes);

// The copies this program names itself in the backup folder: the daily copies
// "kova_backup_YYYYMMDD.db" and the safety copies "kova_truoc_{khoi_phuc|gop|import}_YYYYMMDD_HHMMSS.db".
// Retention and the lists go by these names only; any other file there is the user's.
enum class CopyKind { Daily, Safety };
struct NamedCopy {
    CopyKind kind;
    QDateTime time;  // the moment in the name; a daily copy's day starts at midnight
};
// What a file name says, or nothing for a name this program does not give.
std::optional<NamedCopy> named_copy(const QString& file_name);

// The store as it was before something that changes much of it at once, saved so that it can be
// restored.
enum class SafetyCopy { BeforeRestore, BeforeMerge, BeforeImport };
// Saves the store in use as a safety copy in the backup folder, named after the time of now and
// carrying that time (retention counts thirty days from it). Returns its path; empty when there is
// no store file yet. A copy that cannot be made is refused as UserError "Lỗi" /
// "❌ Không lưu được bản an toàn của dữ liệu hiện tại, chưa {action}.\n{reason}".
QString save_safety_copy(SafetyCopy kind);

// The files ending ".db" in the backup folder other than the safety copies, by name descending
// (newest daily copy first), at most `limit`.
struct BackupFile {
    QString name, path;
    qint64 size = 0;
};
std::vector<BackupFile> list_backups(int limit = 10);
// The safety copies, newest first, at most `limit`.
std::vector<BackupFile> list_safety_copies(int limit = 10);

// The day a copy stands for: the date in the name of a copy this program named, otherwise the
// day the file was last changed.
QDate copy_date(const QString& path);

// A file that holds this program's store (its accounts, products and settings tables), as opposed
// to any other SQLite database. Opened read-only; false when it cannot be read.
bool is_kova_store(const QString& path);

// Makes `new_path` the store in use. With `copy_current`, the store in use is first copied there
// (copy_store, replacing a file there; a failure is refused as "Lỗi" /
// "Không thể copy dữ liệu: {reason}"). Without it, a database of another program found there is
// refused as "Lỗi" and left byte for byte as it was. Then the store at the new path is created or
// brought up to date (init_database_at) and only then recorded in the settings file; any failure
// before that leaves the settings, and so the store in use, as they were. The old file stays
// where it was.
void move_store(const QString& new_path, bool copy_current);

// Replaces the store in use with the copy at `copy_path`:
// 1. the copy is checked (it opens, passes integrity_check, holds this program's tables) and
//    brought up to date on a scratch file beside the store — refused as UserError "Lỗi" with the
//    reason, nothing changed;
// 2. the store in use is saved first as a safety copy (save_safety_copy, named
//    "kova_truoc_khoi_phuc_YYYYMMDD_HHMMSS.db") — a failure refuses the restore, nothing changed;
// 3. the checked copy is written into the store through SQLite's backup, under the store's
//    write lock (a busy store is refused as StoreError, nothing changed).
// Returns the safety copy's path.
QString restore_store(const QString& copy_path);

}  // namespace kova
