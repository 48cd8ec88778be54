#include "core/store/db.h"

#include <atomic>
#include <sqlite3.h>

#include "core/store/config.h"
#include "core/store/sql_errors.h"
#include "core/store/store_stamp.h"
#include "core/store/text_fold.h"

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

}  // namespace

int busy_timeout_ms() { return g_busy_timeout_ms.load(); }
void set_busy_timeout_ms(int ms) { g_busy_timeout_ms.store(ms); }

quint64 store_write_count() { return g_writes.load(std::memory_order_relaxed); }
void note_store_replaced() { g_writes.fetch_add(1, std::memory_order_relaxed); }
StoreStamp store_stamp() { return StoreStamp{get_db_path(), store_write_count()}; }

SQLite::Database open_db(const QString& path, bool create) {
    const int flags = SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0);
    SQLite::Database db(path.toStdString(), flags, busy_timeout_ms());
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = WAL");
    register_text_fold(db.getHandle());
    sqlite3_commit_hook(db.getHandle(), count_commit, nullptr);
    return db;
}

SQLite::Database get_db() {
    const QString path = get_db_path();
    try {
        return open_db(path);
    } catch (const SQLite::Exception& e) {
        throw store_error(e, path);
    }
}

WriteTx::WriteTx(SQLite::Database& db) try : tx_(db, SQLite::TransactionBehavior::IMMEDIATE) {
} catch (const SQLite::Exception& e) {
    throw store_error(e);
}

void WriteTx::commit() {
    try {
        tx_.commit();
    } catch (const SQLite::Exception& e) {
        throw store_error(e);
    }
}

}  // namespace kova
