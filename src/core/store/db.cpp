#include "core/store/db.h"

#include <atomic>

#include "core/store/config.h"
#include "core/store/sql_errors.h"
#include "core/store/text_fold.h"

namespace kova {
namespace {

std::atomic<int> g_busy_timeout_ms{3000};

}  // namespace

int busy_timeout_ms() { return g_busy_timeout_ms.load(); }
void set_busy_timeout_ms(int ms) { g_busy_timeout_ms.store(ms); }

SQLite::Database open_db(const QString& path, bool create) {
    const int flags = SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0);
    SQLite::Database db(path.toStdString(), flags, busy_timeout_ms());
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = WAL");
    register_text_fold(db.getHandle());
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
