#pragma once
#include <QString>
#include <memory>
#include <string>

#include "core/store/sql.h"

namespace kova {

// The calling thread's connection to the database in use: opened on first use with foreign keys
// on, WAL journal, synchronous FULL and the search functions of text_fold.h registered, then kept
// for the thread's life. It is opened anew when the store path changes (get_db_path), when the file
// at that path was replaced or removed, or after close_db(). Calls nested inside one operation get
// the same connection, so they see that operation's uncommitted rows and must not begin a
// transaction of their own (WriteTx refuses). A store that cannot be opened (missing folder, not a
// database, locked) throws StoreError.
//
// The handle keeps the connection alive while it is held, also across a reopen, and stands in for
// sql::Database wherever one is taken: `auto db = get_db(); sql::Statement st(db, ...);`.
class DbHandle {
public:
    operator sql::Database&() const { return *db_; }
    sql::Database& operator*() const { return *db_; }
    sql::Database* operator->() const { return db_.get(); }

    int exec(const char* sql) const { return db_->exec(sql); }
    int exec(const std::string& sql) const { return db_->exec(sql); }
    sql::Column execAndGet(const char* sql) const { return db_->execAndGet(sql); }
    sql::Column execAndGet(const std::string& sql) const { return db_->execAndGet(sql); }
    int64_t getLastInsertRowid() const { return db_->getLastInsertRowid(); }
    int getChanges() const { return db_->getChanges(); }
    bool inTransaction() const { return db_->inTransaction(); }

private:
    friend DbHandle get_db();
    explicit DbHandle(std::shared_ptr<sql::Database> db) : db_(std::move(db)) {}
    std::shared_ptr<sql::Database> db_;
};
DbHandle get_db();

// Closes the calling thread's connection (a handle still held keeps it until it goes) and makes
// every other thread open a new one at its next get_db(). Run before the store file is copied,
// replaced, moved or merged, so no cached connection holds it meanwhile.
void close_db();

// A connection of its own to the store in use, with get_db()'s settings, for work that holds a
// transaction across event-loop turns (an import or merge in steps) while other operations go on
// using get_db(). Throws StoreError like get_db().
sql::Database open_store();
// The same settings on a new connection to an explicit file (merge, backup checkpoint, start-up
// migration, tests). Failures stay sql::Exception for callers with their own reporting.
sql::Database open_db(const QString& path, bool create = true);

// How long a connection waits for another one's write lock before it reports the store busy.
// 3 seconds unless changed; tests shorten it.
int busy_timeout_ms();
void set_busy_timeout_ms(int ms);

// The transaction every write in core runs in. BEGIN IMMEDIATE takes the write lock before
// anything is read, so a second writer waits for the first and, when the wait runs out, is
// refused with the busy StoreError before it has done anything, rather than failing half-way
// when a read would have to become a write. Rolled back unless commit() ran; failures to begin
// or commit throw StoreError. Beginning one on a connection already inside a transaction (a nested
// call on the thread's connection) throws std::logic_error rather than joining it: work that runs
// inside the caller's transaction takes the caller's connection instead.
class WriteTx {
public:
    explicit WriteTx(sql::Database& db);
    void commit();

private:
    sql::Transaction tx_;
};

inline QString qtext(const sql::Column& c) { return QString::fromUtf8(c.getText()); }
// The one reader of stored REAL columns: NULL, or a text left by an old import, reads as 0.
inline double real_or_zero(const sql::Column& c) { return c.isInteger() || c.isFloat() ? c.getDouble() : 0.0; }
inline std::string utf8(const QString& s) { return s.toStdString(); }

// Binds a QString as UTF-8 text.
inline void bind_text(sql::Statement& st, int index, const QString& value) {
    st.bind(index, value.toStdString());
}

}  // namespace kova
