#include "core/store/db.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <optional>
#include <stdexcept>

#include "core/store/config.h"
#include "core/store/sql_errors.h"
#include "core/store/sqlite_store.h"
#include "core/store/store_stamp.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kova {
namespace {

std::atomic<int> g_busy_timeout_ms{3000};

std::atomic<quint64> g_writes{0};

// Runs as a transaction commits (an autocommitted statement included). A commit that then fails
// is counted as well: that costs one needless re-read, never a missed one.
int count_commit(void*) {
    g_writes.fetch_add(1, std::memory_order_relaxed);
    return 0;  // let the commit go on
}

// Bumped by close_db(): every thread's connection of an older generation is opened anew.
std::atomic<quint64> g_generation{0};

// Which file a path names: a file put in its place (a restored copy, a store deleted and created
// again) is another file, and a connection to the old one must not serve it.
struct FileId {
    quint64 dev = 0, ino = 0;
    bool operator==(const FileId&) const = default;
};

// A file's identity with its size and time of change: a file written over in place shows a new
// time or size, so its header need only be read again when one of them moved.
struct FileState {
    FileId id;
    qint64 size = 0, changed_ns = 0;
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> file_state(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileState{{quint64(st.st_dev), quint64(st.st_ino)},
                     qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
#else
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    return FileState{{}, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
#endif
}


// Numbers every opening of a thread's connection (and every stamp of a store that would not open).
std::atomic<quint64> g_openings{0};

struct ThreadConnection {
    std::shared_ptr<sql::Database> db;
    QString path;
    FileId file;
    quint64 generation = 0;
    quint64 opening = 0;
    std::optional<FileState> verified;  // the file as it was when its header was last read

    bool serves(const QString& p, quint64 gen) {
        if (!db || p != path || gen != generation) return false;
        const auto now = file_state(p);
        if (!now || !(now->id == file)) return false;
        // Reading the header at every call cost more than the lookups it served.
        if (verified && *verified == *now) return true;
        if (!sql::still_a_database(*db)) return false;
        verified = now;
        return true;
    }
};

thread_local ThreadConnection t_connection;

// Lets go of the thread's connection; it closes once no handle holds it. When another file has
// taken its path meanwhile, the closing must leave the journal and index files by that name alone:
// they are the new file's now.
void retire(ThreadConnection& c) {
    if (!c.db) return;
    const auto now = file_state(c.path);
    if (now && !(now->id == c.file)) sql::keep_journal_at_close(*c.db);
    c.db.reset();
}

sql::Database& outside_transaction(sql::Database& db) {
    if (db.inTransaction())
        throw std::logic_error(
            "WriteTx begun inside an open transaction on the same connection; the inner work must run on the "
            "caller's connection and transaction");
    return db;
}

}  // namespace

int busy_timeout_ms() { return g_busy_timeout_ms.load(); }
void set_busy_timeout_ms(int ms) { g_busy_timeout_ms.store(ms); }

quint64 store_write_count() { return g_writes.load(std::memory_order_relaxed); }
void note_store_replaced() { g_writes.fetch_add(1, std::memory_order_relaxed); }
StoreStamp store_stamp() {
    StoreStamp stamp{get_db_path(), store_write_count()};
    try {
        const DbHandle db = get_db();
        stamp.data_version = db.execAndGet("PRAGMA data_version").getInt64();
        stamp.connection = t_connection.opening;
    } catch (const std::exception&) {
        stamp.connection = ++g_openings;
    }
    return stamp;
}

sql::Database open_db(const QString& path, bool create) {
    const int flags = sql::OPEN_READWRITE | (create ? sql::OPEN_CREATE : 0);
    sql::Database db(path.toStdString(), flags, busy_timeout_ms());
    sql::set_up_store_connection(db, count_commit);
    return db;
}

DbHandle get_db() {
    const QString path = get_db_path();
    const quint64 generation = g_generation.load();
    ThreadConnection& c = t_connection;
    if (c.serves(path, generation)) return DbHandle(c.db);

    retire(c);
    try {
        c.db = std::make_shared<sql::Database>(open_db(path));
    } catch (const sql::Exception& e) {
        throw store_error(e, path);
    }
    c.path = path;
    c.file = file_state(path).value_or(FileState{}).id;
    c.verified.reset();
    c.generation = generation;
    c.opening = ++g_openings;
    return DbHandle(c.db);
}

void close_db() {
    g_generation.fetch_add(1);
    retire(t_connection);
}

sql::Database open_store() {
    const QString path = get_db_path();
    try {
        return open_db(path);
    } catch (const sql::Exception& e) {
        throw store_error(e, path);
    }
}

WriteTx::WriteTx(sql::Database& db) try : tx_(outside_transaction(db), sql::TransactionBehavior::IMMEDIATE) {
} catch (const sql::Exception& e) {
    throw store_error(e);
}

void WriteTx::commit() {
    try {
        tx_.commit();
    } catch (const sql::Exception& e) {
        throw store_error(e);
    }
}

}  // namespace kova
