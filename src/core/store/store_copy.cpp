#include "core/store/store_copy.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/store/sql_errors.h"
#include "core/store/sqlite_store.h"

namespace kova {
namespace {

// The journal files SQLite may keep beside a database file.
void remove_with_journals(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}

// A source connection that changes nothing on its own: no journal mode is set, so a copy in
// rollback mode stays in it.
sql::Database open_source(const QString& path) {
    if (!QFileInfo(path).isFile()) throw StoreCopyError(QStringLiteral("Không tìm thấy file: %1").arg(path));
    return sql::Database(path.toStdString(), sql::OPEN_READWRITE, busy_timeout_ms());
}

// Copies every page of `from` into `to` in one step, under a read lock on the source and the
// write lock of the destination.
void backup_pages(sql::Database& from, sql::Database& to) {
    sqlite3* dest = sql::sqlite_handle(to);
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", sql::sqlite_handle(from), "main");
    if (!b) throw StoreCopyError(QString::fromUtf8(sqlite3_errmsg(dest)));
    const int step = sqlite3_backup_step(b, -1);
    const int finish = sqlite3_backup_finish(b);
    if (step == SQLITE_DONE && finish == SQLITE_OK) return;
    const int rc = step != SQLITE_DONE ? step : finish;
    const QString msg = QString::fromUtf8(sqlite3_errstr(rc));
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw StoreError(QStringLiteral("⚠️ Database đang bận, thử lại sau.\n") + msg);
    throw StoreCopyError(msg);
}

// The newest change of a store: a write-ahead journal beside it may be newer than the file.
QDateTime last_change(const QString& path) {
    QDateTime t = QFileInfo(path).lastModified();
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.isFile() && wal.size() > 0 && wal.lastModified() > t) t = wal.lastModified();
    return t;
}

// A journal left beside a file that is about to be replaced would be read into the new file.
void settle_journals_of(const QString& path) {
    if (QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-journal"))) {
        try {
            sql::Database old(path.toStdString(), sql::OPEN_READWRITE, busy_timeout_ms());
            old.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const std::exception&) {
        }
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}

// A unique hidden name in the folder of `beside` that nobody else uses.
QString scratch_name(const QString& beside) {
    const QFileInfo info(beside);
    if (!QDir().mkpath(info.absolutePath()))
        throw StoreCopyError(QStringLiteral("Không tạo được thư mục: %1").arg(info.absolutePath()));
    QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.tmp"));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw StoreCopyError(
            QStringLiteral("Không ghi được vào thư mục: %1\n%2").arg(info.absolutePath(), tmp.errorString()));
    const QString name = tmp.fileName();
    tmp.close();  // SQLite opens it itself; two descriptors of one file would share its locks
    return name;
}

// A scratch file beside a destination, deleted with its journals unless released.
class Scratch {
public:
    explicit Scratch(const QString& beside) : path_(scratch_name(beside)) {}
    ~Scratch() {
        if (!path_.isEmpty()) remove_with_journals(path_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const QString& path() const { return path_; }
    void release() { path_.clear(); }

private:
    QString path_;
};

// Fills `scratch` with a checked, self-contained copy of `src`.
void copy_into(const QString& src, const QString& scratch) {
    try {
        sql::Database from = open_source(src);
        sql::Database to(scratch.toStdString(), sql::OPEN_READWRITE, busy_timeout_ms());
        backup_pages(from, to);
        // One file without a journal beside it, whichever mode the source was in.
        to.exec("PRAGMA journal_mode = DELETE");
    } catch (const sql::Exception& e) {
        throw StoreCopyError(sql_error_text(e));
    }
    check_store_file(scratch);
}

bool has_table(sql::Database& db, const char* name) {
    sql::Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, name);
    return st.executeStep();
}

bool holds_kova_tables(sql::Database& db) {
    for (const char* table : {"users", "san_pham", "cau_hinh"})
        if (!has_table(db, table)) return false;
    return true;
}

// A database with tables of its own, none of them this program's store. An empty file or an
// unreadable one is not: the first becomes a new store, the second is refused when opened.
bool is_other_programs_database(const QString& path) {
    try {
        sql::Database db(path.toStdString(), sql::OPEN_READONLY, busy_timeout_ms());
        return db.execAndGet("SELECT COUNT(*) FROM sqlite_master").getInt64() > 0 && !holds_kova_tables(db);
    } catch (const sql::Exception&) {
        return false;
    }
}

struct SafetyName {
    SafetyCopy kind;
    const char* prefix;
    const char* action;  // what waits for the copy, in the refusal
};
const SafetyName SAFETY_NAMES[] = {
    {SafetyCopy::BeforeRestore, "kova_truoc_khoi_phuc_", "khôi phục"},
    {SafetyCopy::BeforeMerge, "kova_truoc_gop_", "gộp dữ liệu"},
    {SafetyCopy::BeforeImport, "kova_truoc_import_", "import"},
};

// The backup folder's files ending ".db", by name descending.
QFileInfoList backup_db_files() {
    return QDir(backup_dir()).entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name | QDir::Reversed);
}

BackupFile backup_file(const QFileInfo& f) { return {f.fileName(), f.absoluteFilePath(), f.size()}; }

int page_size(sql::Database& db) { return db.execAndGet("PRAGMA page_size").getInt(); }

}  // namespace

void check_store_file(const QString& path) {
    try {
        sql::Database db(path.toStdString(), sql::OPEN_READONLY, busy_timeout_ms());
        sql::Statement st(db, "PRAGMA integrity_check");
        QStringList findings;
        while (st.executeStep()) findings << qtext(st.getColumn(0));
        if (findings != QStringList{QStringLiteral("ok")})
            throw StoreCopyError(QStringLiteral("Kiểm tra dữ liệu không đạt: %1").arg(findings.mid(0, 3).join("; ")));
    } catch (const sql::Exception& e) {
        throw StoreCopyError(sql_error_text(e));
    }
}

void copy_store(const QString& src, const QString& dest, bool replace, bool keep_time) {
    const QString target = QFileInfo(dest).absoluteFilePath();
    if (QFileInfo(src).absoluteFilePath() == target)
        throw StoreCopyError(QStringLiteral("Nơi lưu trùng với file dữ liệu đang dùng."));
    close_db();  // the destination may be a store some thread's connection still holds
    Scratch scratch(target);
    copy_into(src, scratch.path());

    QFile copy(scratch.path());
    if (!copy.setPermissions(QFileInfo(src).permissions()))
        throw StoreCopyError(QStringLiteral("Không đặt được quyền cho file: %1").arg(target));
    if (keep_time) {
        if (!copy.open(QIODevice::ReadWrite) || !copy.setFileTime(last_change(src), QFileDevice::FileModificationTime))
            throw StoreCopyError(QStringLiteral("Không ghi được thời gian cho file: %1").arg(target));
        copy.close();
    }

    if (QFileInfo::exists(target)) {
        if (!replace) return;  // the existing file stays; the scratch goes with its guard
        settle_journals_of(target);
        if (std::rename(QFile::encodeName(scratch.path()).constData(), QFile::encodeName(target).constData()) != 0)
            throw StoreCopyError(QStringLiteral("Không thay được file: %1").arg(target));
    } else if (!QFile::rename(scratch.path(), target)) {
        // Another copy took the name meanwhile: that one stays.
        if (!QFileInfo(target).isFile()) throw StoreCopyError(QStringLiteral("Không ghi được file: %1").arg(target));
        return;
    }
    scratch.release();
}

QString size_text(qint64 bytes) {
    if (bytes < 1'048'576) return QStringLiteral("%1 KB").arg(qRound64(double(bytes) / 1024.0));
    return QStringLiteral("%1 MB").arg(double(bytes) / 1'048'576.0, 0, 'f', 1);
}

std::optional<NamedCopy> named_copy(const QString& file_name) {
    static const QRegularExpression daily(QStringLiteral("^kova_backup_(\\d{8})\\.db$"));
    static const QRegularExpression safety(QStringLiteral("^kova_truoc_(?:khoi_phuc|gop|import)_(\\d{8}_\\d{6})\\.db$"));
    if (const auto m = daily.match(file_name); m.hasMatch()) {
        const QDate d = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (d.isValid()) return NamedCopy{CopyKind::Daily, d.startOfDay()};
    }
    if (const auto m = safety.match(file_name); m.hasMatch()) {
        const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
        if (t.isValid()) return NamedCopy{CopyKind::Safety, t};
    }
    return std::nullopt;
}

QString save_safety_copy(SafetyCopy kind) {
    const SafetyName& name = *std::find_if(std::begin(SAFETY_NAMES), std::end(SAFETY_NAMES),
                                           [kind](const SafetyName& n) { return n.kind == kind; });
    const QString live = get_db_path();
    if (!QFileInfo(live).isFile()) return {};
    const QString path = backup_dir() + QLatin1Char('/') + QLatin1String(name.prefix) +
                         kova::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".db");
    try {
        copy_store(live, path, /*replace=*/true, /*keep_time=*/false);
    } catch (const StoreCopyError& e) {
        throw UserError(QStringLiteral("Lỗi"),
                        QStringLiteral("❌ Không lưu được bản an toàn của dữ liệu hiện tại, chưa %1.\n%2")
                            .arg(QString::fromUtf8(name.action), e.reason()));
    }
    return path;
}

std::vector<BackupFile> list_backups(int limit) {
    std::vector<BackupFile> out;
    for (const QFileInfo& f : backup_db_files()) {
        if (int(out.size()) >= limit) break;
        const auto named = named_copy(f.fileName());
        if (!named || named->kind != CopyKind::Safety) out.push_back(backup_file(f));
    }
    return out;
}

std::vector<BackupFile> list_safety_copies(int limit) {
    std::vector<std::pair<QDateTime, QFileInfo>> found;
    for (const QFileInfo& f : backup_db_files())
        if (const auto named = named_copy(f.fileName()); named && named->kind == CopyKind::Safety)
            found.emplace_back(named->time, f);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BackupFile> out;
    for (const auto& [time, f] : found) {
        if (int(out.size()) >= limit) break;
        out.push_back(backup_file(f));
    }
    return out;
}

QDate copy_date(const QString& path) {
    if (const auto named = named_copy(QFileInfo(path).fileName())) return named->time.date();
    return QFileInfo(path).lastModified().date();
}

bool is_kova_store(const QString& path) {
    try {
        sql::Database db(path.toStdString(), sql::OPEN_READONLY, busy_timeout_ms());
        return holds_kova_tables(db);
    } catch (const sql::Exception&) {
        return false;
    }
}

void move_store(const QString& new_path, bool copy_current) {
    const QString old_path = get_db_path();
    close_db();
    if (copy_current) {
        try {
            copy_store(old_path, new_path, /*replace=*/true, /*keep_time=*/true);
        } catch (const StoreCopyError& e) {
            throw UserError(QStringLiteral("Lỗi"), QStringLiteral("Không thể copy dữ liệu: %1").arg(e.reason()));
        }
    } else if (QFileInfo(new_path).isFile() && is_other_programs_database(new_path)) {
        // Adding this program's tables to another program's database would change it for good.
        throw UserError(QStringLiteral("Lỗi"),
                        QStringLiteral("❌ File đã chọn là cơ sở dữ liệu khác, không phải dữ liệu của KOVA:\n%1\n\n"
                                       "File được giữ nguyên. Phần mềm vẫn dùng file:\n%2")
                            .arg(new_path, old_path));
    }
    const QString folder = QFileInfo(new_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("Không tạo được thư mục: %1").arg(folder));
    try {
        init_database_at(new_path);
    } catch (const DatabaseOpenError& e) {
        throw UserError(QStringLiteral("Lỗi"), e.message());
    }
    try {
        set_db_path(new_path);
    } catch (const std::runtime_error& e) {
        throw UserError(QStringLiteral("Lỗi"), QString::fromUtf8(e.what()));
    }
}

QString restore_store(const QString& copy_path) {
    const QString live = get_db_path();
    close_db();
    const auto refuse = [&](const QString& why) {
        return UserError(QStringLiteral("Lỗi"),
                         QStringLiteral("❌ Không thể khôi phục từ file:\n%1\n\n%2").arg(copy_path, why));
    };

    // 1. A checked copy of this program's store, brought up to date, beside the store in use.
    Scratch prepared(live);
    try {
        copy_into(copy_path, prepared.path());
        if (!is_kova_store(prepared.path())) throw StoreCopyError(QStringLiteral("File này không phải dữ liệu của KOVA."));
        init_database_at(prepared.path());
    } catch (const StoreCopyError& e) {
        throw refuse(e.reason());
    } catch (const DatabaseOpenError& e) {
        throw refuse(e.error());
    } catch (const sql::Exception& e) {
        throw refuse(sql_error_text(e));
    }

    // 2. The store as it is now, stamped with the time of now so that retention spares it.
    const QString safety = save_safety_copy(SafetyCopy::BeforeRestore);

    // 3. The pages into the store in use, under its write lock. A store with a write-ahead
    // journal takes a backup only from a source of its own page size.
    try {
        sql::Database to = open_db(live);
        sql::Database from(prepared.path().toStdString(), sql::OPEN_READWRITE);
        from.exec("PRAGMA journal_mode = DELETE");  // the migration left it in WAL mode
        if (page_size(from) != page_size(to)) {
            from.exec("PRAGMA page_size = " + std::to_string(page_size(to)));
            from.exec("VACUUM");
        }
        backup_pages(from, to);
    } catch (const sql::Exception& e) {
        throw store_error(e, live);
    } catch (const StoreCopyError& e) {
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("❌ Không khôi phục được dữ liệu.\n%1").arg(e.reason()));
    }
    return safety;
}

}  // namespace kova
