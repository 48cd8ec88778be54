#include "core/store/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "core/store/money.h"
#include "core/store/text_fold.h"

namespace kova::sql {
namespace {

// Expects an extended code; a bare SQLITE_CONSTRAINT maps to Other. Primary-key and unique
// violations both become Unique.
ConstraintKind constraint_of(int code) {
    switch (code) {
    case SQLITE_CONSTRAINT_FOREIGNKEY: return ConstraintKind::ForeignKey;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return ConstraintKind::Unique;
    case SQLITE_CONSTRAINT_NOTNULL: return ConstraintKind::NotNull;
    case SQLITE_CONSTRAINT_CHECK: return ConstraintKind::Check;
    default: return ConstraintKind::Other;
    }
}

ErrorKind kind_of(int code) {
    // Masking keeps the primary code: SQLITE_IOERR_SHORT_READ, which is 522 (10 + 2<<8), reduces
    // to 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorKind::Busy;
    case SQLITE_CONSTRAINT: return ErrorKind::Constraint;
    case SQLITE_MISMATCH:
    // A type mismatch or an oversized value refuses one value only, so refused_row_only treats it
    // like a broken rule.
    case SQLITE_TOOBIG: return ErrorKind::ValueRefused;
    case SQLITE_FULL: return ErrorKind::DiskFull;
    case SQLITE_IOERR: return ErrorKind::Io;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ErrorKind::Corrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ErrorKind::CannotOpen;
    case SQLITE_READONLY: return ErrorKind::ReadOnly;
    default: return ErrorKind::Other;
    }
}

// round_dong for SQL, so a list's unpaid-only filter decides as the later payment does.
void sql_round_dong(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Registered with exactly one argument, so argv[0] always exists; a NULL argument reads as
    // 0.0.
    sqlite3_result_double(ctx, round_dong(sqlite3_value_double(argv[0])));
}

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(std::shared_ptr<Connection> owner, sqlite3* db, sqlite3_stmt* st)
        : owner_(std::move(owner)), db_(db), st_(st) {}
    // The destructor body finalizes the statement before owner_ is destroyed, so the statement
    // always goes before its connection.
    ~SqliteCursor() override { sqlite3_finalize(st_); }

    void bind_null(int i) override { check(sqlite3_bind_null(st_, i)); }
    void bind_int64(int i, int64_t v) override { check(sqlite3_bind_int64(st_, i, v)); }
    void bind_double(int i, double v) override { check(sqlite3_bind_double(st_, i, v)); }
    void bind_text(int i, const char* data, size_t size) override {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may be freed right
        // after binding.
        check(sqlite3_bind_text64(st_, i, data, sqlite3_uint64(size), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void bind_blob(int i, const void* data, size_t size) override {
        check(sqlite3_bind_blob64(st_, i, data, sqlite3_uint64(size), SQLITE_TRANSIENT));
    }
    void clear_bindings() override { check(sqlite3_clear_bindings(st_)); }

    bool step() override {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Uses db_'s recorded extended code and message, so a failed step carries the rule that
        // refused.
        throw sqlite_error(db_, rc);
    }
    void reset() override { check(sqlite3_reset(st_)); }
    // Returns SQLite's code instead of throwing; after a failed step, reset returns that step's
    // error again.
    int try_reset() noexcept override { return sqlite3_reset(st_); }

    int column_count() const override { return sqlite3_column_count(st_); }
    const char* column_name(int i) const override { return sqlite3_column_name(st_, i); }
    int type(int i) const override { return sqlite3_column_type(st_, i); }
    int64_t int64(int i) const override { return sqlite3_column_int64(st_, i); }
    double real(int i) const override { return sqlite3_column_double(st_, i); }
    // These pointers stay valid only until the next step, reset or type conversion of the column;
    // read bytes() after text() or blob().
    const char* text(int i) const override { return reinterpret_cast<const char*>(sqlite3_column_text(st_, i)); }
    const void* blob(int i) const override { return sqlite3_column_blob(st_, i); }
    int bytes(int i) const override { return sqlite3_column_bytes(st_, i); }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw sqlite_error(db_, rc);
    }

    std::shared_ptr<Connection> owner_;  // the connection closes after its last statement
    sqlite3* db_;
    sqlite3_stmt* st_;
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    // Closes once the last statement is finalized, whichever goes first.
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    sqlite3* handle() const { return db_; }

    Backend backend() const override { return Backend::SQLite; }

    std::shared_ptr<Cursor> prepare(const std::string& sql) override {
        sqlite3_stmt* st = nullptr;
        // Only the first statement in `sql` is compiled, and any text after it is not run.
        const int rc = sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st, nullptr);
        if (rc != SQLITE_OK) throw sqlite_error(db_, rc);
        // shared_from_this needs the connection to be owned by a shared_ptr, which the Database
        // constructor provides through make_shared.
        return std::make_shared<SqliteCursor>(shared_from_this(), db_, st);
    }

    int exec(const std::string& script) override {
        const int rc = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw sqlite_error(db_, rc);
        // Counts only rows of the last completed INSERT, UPDATE or DELETE, so for a script with
        // several statements it is the last one's count.
        return sqlite3_changes(db_);
    }
    int changes() const override { return sqlite3_changes(db_); }
    int64_t last_insert_id() override { return sqlite3_last_insert_rowid(db_); }
    bool in_transaction() const override { return !sqlite3_get_autocommit(db_); }

    void begin(TransactionBehavior behavior) override {
        switch (behavior) {
        case TransactionBehavior::DEFERRED: exec("BEGIN DEFERRED"); break;
        case TransactionBehavior::IMMEDIATE: exec("BEGIN IMMEDIATE"); break;
        case TransactionBehavior::EXCLUSIVE: exec("BEGIN EXCLUSIVE"); break;
        }
    }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

private:
    sqlite3* db_;
};

}  // namespace

Exception sqlite_exception(const std::string& message, int code) {
    const ErrorKind kind = kind_of(code);
    // Only constraint errors carry a rule; every other kind gets None.
    return Exception(kind, message, kind == ErrorKind::Constraint ? constraint_of(code) : ConstraintKind::None, code);
}

Exception sqlite_error(sqlite3* db, int rc) {
    // The extended code says which rule refused; a call without a connection has only its own.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    // Without a connection, for example when an open failed before a handle existed, there is only
    // the generic text for `rc`.
    return sqlite_exception(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), code);
}

sqlite3* sqlite_handle(const Database& db) {
    const auto* c = dynamic_cast<const SqliteConnection*>(&db.connection());
    if (!c) throw std::logic_error("not a SQLite store");
    return c->handle();
}

void set_up_store_connection(Database& db, int (*on_commit)(void*)) {
    // foreign_keys applies per connection, so every connection must set it.
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = FULL");
    sqlite3* handle = sqlite_handle(db);
    register_text_fold(handle);
    if (const int rc = sqlite3_create_function_v2(handle, "kova_round_dong", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                  nullptr, &sql_round_dong, nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        throw sqlite_error(handle, rc);
    // Replaces any earlier commit hook on this handle; the hook's argument is always nullptr.
    sqlite3_commit_hook(handle, on_commit, nullptr);
}

bool still_a_database(const Database& db) {
    sqlite3_file* file = nullptr;
    // The connection's own open file; a null pMethods means no file is open under it.
    if (sqlite3_file_control(sqlite_handle(db), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    char head[16] = {};
    const int rc = file->pMethods->xRead(file, head, sizeof head, 0);
    // The fifteen characters and the terminating NUL fill all 16 header bytes, so memcmp also
    // checks the NUL.
    static const char HEADER[16] = "SQLite format 3";
    if (rc == SQLITE_OK) return std::memcmp(head, HEADER, sizeof head) == 0;
    // A short read fills the rest with zeros: an empty file is an empty database to SQLite.
    return rc == SQLITE_IOERR_SHORT_READ && std::all_of(head, head + sizeof head, [](char c) { return c == 0; });
}

void keep_journal_at_close(const Database& db) {
    int keep = 1;
    // The result is ignored, so a refused request leaves SQLite's default in place.
    sqlite3_file_control(sqlite_handle(db), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

Database::Database(const std::string& path, int flags, int busyTimeoutMs)
    : connection_([&] {
          sqlite3* db = nullptr;
          const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
          if (rc != SQLITE_OK) {
              Exception e = sqlite_error(db, rc);
              // SQLite usually returns a handle even when the open fails. The error is built
              // before closing because its message lives in that handle.
              sqlite3_close_v2(db);
              throw e;
          }
          // Zero or less sets no busy handler, so a locked store fails at once with SQLITE_BUSY.
          if (busyTimeoutMs > 0) sqlite3_busy_timeout(db, busyTimeoutMs);
          return std::make_shared<SqliteConnection>(db);
      }()) {}

}  // namespace kova::sql
