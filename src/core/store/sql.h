#pragma once
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

// The one store interface every part of the program talks to: a connection, statements prepared
// on it with their parameters and rows, and a transaction. Two backends sit behind it: the SQLite
// file (sqlite_store.h) and a PostgreSQL server. The names follow the SQLite C++ wrapper the code
// was first written against, so a statement reads the same on either store:
//
//   sql::Statement st(db, "SELECT ten_sp, gia_ban FROM san_pham WHERE id = ?");
//   st.bind(1, id);
//   while (st.executeStep()) use(qtext(st.getColumn(0)), real_or_zero(st.getColumn(1)));
//
// SQL text is written once for both stores (dialect.h holds the few places where they differ).
// Parameters are `?` (numbered from 1, left to right, one more than the greatest number so far)
// and `?N` (numbered N, may repeat).
namespace kova::sql {

enum class Backend { SQLite, PostgreSQL };

// What a value in a row is, numbered as SQLite numbers its storage classes.
inline constexpr int INTEGER = 1;
inline constexpr int FLOAT = 2;
inline constexpr int TEXT = 3;
inline constexpr int BLOB = 4;
inline constexpr int Null = 5;

// Flags for opening a SQLite file (SQLite's own values).
inline constexpr int OPEN_READONLY = 0x00000001;
inline constexpr int OPEN_READWRITE = 0x00000002;
inline constexpr int OPEN_CREATE = 0x00000004;

// Why a store refused or failed, the same on every backend, so the user reads one text per cause.
enum class ErrorKind {
    Busy,            // another connection holds the lock the statement waited for in vain
    Constraint,      // a rule of the schema refused the row (see ConstraintKind)
    ValueRefused,    // a value the store will not take (wrong type, too big); the row alone refused
    DiskFull,        // no room left to write
    Io,              // a read or write of the store's files failed
    Corrupt,         // the store is damaged, or the file is not a database
    CannotOpen,      // the store could not be opened (missing, no permission, refused login)
    ReadOnly,        // the store or the connection takes no writes
    ConnectionLost,  // the server went away; the open transaction is rolled back there
    Other,           // anything else: a mistake in the SQL, a misuse of the interface
};
enum class ConstraintKind { None, ForeignKey, Unique, NotNull, Check, Other };  // Unique includes a primary key

class Exception : public std::runtime_error {
public:
    explicit Exception(ErrorKind kind, const std::string& message, ConstraintKind constraint = ConstraintKind::None,
                       int code = -1, std::string state = {})
        : std::runtime_error(message), kind_(kind), constraint_(constraint), code_(code), state_(std::move(state)) {}

    ErrorKind kind() const { return kind_; }
    ConstraintKind constraint() const { return constraint_; }
    // The backend's own identification, for logs and tests: SQLite's (extended) result code or -1;
    // PostgreSQL's SQLSTATE (e.g. "23505"), empty on SQLite.
    int code() const { return code_; }
    const std::string& state() const { return state_; }

private:
    ErrorKind kind_;
    ConstraintKind constraint_;
    int code_;
    std::string state_;
};

enum class TransactionBehavior {
    DEFERRED,   // locks taken as the statements need them
    IMMEDIATE,  // the store's write lock taken at BEGIN, before anything is read
    EXCLUSIVE,  // SQLite: readers of other connections kept out too; elsewhere as IMMEDIATE
};

// ---- What a backend implements -------------------------------------------------------------

// One prepared statement on a backend. Called only through Statement and Column, which keep the
// row state (a row at hand, finished) and check column indexes before a value is asked for. A
// cursor may outlive its Database (a Column returned by execAndGet); it keeps alive what it needs.
class Cursor {
public:
    virtual ~Cursor() = default;

    // Parameters by number from 1; a value stays bound across steps and resets until rebound.
    virtual void bind_null(int index) = 0;
    virtual void bind_int64(int index, int64_t value) = 0;
    virtual void bind_double(int index, double value) = 0;
    virtual void bind_text(int index, const char* data, size_t size) = 0;  // UTF-8, copied
    virtual void bind_blob(int index, const void* data, size_t size) = 0;  // copied
    virtual void clear_bindings() = 0;                                     // every parameter NULL

    // Runs the statement on its first call and moves to the next row: true with a row at hand,
    // false when there are no more. Throws Exception on failure.
    virtual bool step() = 0;
    // Back to before the first step, bindings kept. reset() throws when the last step failed (as
    // SQLite reports it again); try_reset() never throws and returns the backend's code (0 = fine).
    virtual void reset() = 0;
    virtual int try_reset() noexcept = 0;

    virtual int column_count() const = 0;
    virtual const char* column_name(int index) const = 0;
    // The value at `index` of the row at hand, converted as SQLite converts: NULL reads 0, 0.0,
    // empty text; text reads as the number it starts with; a number reads as its text.
    virtual int type(int index) const = 0;  // INTEGER, FLOAT, TEXT, BLOB or Null
    virtual int64_t int64(int index) const = 0;
    virtual double real(int index) const = 0;
    virtual const char* text(int index) const = 0;  // nullptr for NULL; valid until the next step
    virtual const void* blob(int index) const = 0;  // valid until the next step
    virtual int bytes(int index) const = 0;         // size of text(...) or blob(...) in bytes
};

// One connection to a store.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    virtual ~Connection() = default;
    virtual Backend backend() const = 0;

    // Prepares one statement; a mistake in the SQL throws Exception.
    virtual std::shared_ptr<Cursor> prepare(const std::string& sql) = 0;
    // Runs one or more statements separated by ';', without parameters or rows. Returns the rows
    // changed by the last of them.
    virtual int exec(const std::string& script) = 0;
    // The rows the last INSERT, UPDATE or DELETE on this connection changed.
    virtual int changes() const = 0;
    // The id of the row the last INSERT on this connection added (its INTEGER PRIMARY KEY /
    // identity column).
    virtual int64_t last_insert_id() = 0;
    // Whether a transaction is open on this connection.
    virtual bool in_transaction() const = 0;

    virtual void begin(TransactionBehavior behavior) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// ---- What the program uses -----------------------------------------------------------------

class Database;
class Statement;

// One value of the row at hand. It reads the statement's current row: keep it only while that
// row is the one wanted.
class Column {
public:
    Column(std::shared_ptr<Cursor> cursor, int index) : cursor_(std::move(cursor)), index_(index) {}

    const char* getName() const { return cursor_->column_name(index_); }
    int getType() const { return cursor_->type(index_); }
    bool isInteger() const { return getType() == INTEGER; }
    bool isFloat() const { return getType() == FLOAT; }
    bool isText() const { return getType() == TEXT; }
    bool isBlob() const { return getType() == BLOB; }
    bool isNull() const { return getType() == Null; }

    int getInt() const { return int(cursor_->int64(index_)); }
    uint32_t getUInt() const { return uint32_t(cursor_->int64(index_)); }
    int64_t getInt64() const { return cursor_->int64(index_); }
    double getDouble() const { return cursor_->real(index_); }
    // NULL reads as `if_null`.
    const char* getText(const char* if_null = "") const {
        const char* t = cursor_->text(index_);
        return t ? t : if_null;
    }
    const void* getBlob() const { return cursor_->blob(index_); }
    int getBytes() const { return cursor_->bytes(index_); }
    int size() const { return getBytes(); }
    // Text or blob with its exact length (embedded zero bytes kept).
    std::string getString() const;

    operator int() const { return getInt(); }
    operator uint32_t() const { return getUInt(); }
    operator int64_t() const { return getInt64(); }
    operator double() const { return getDouble(); }
    operator const char*() const { return getText(); }
    operator std::string() const { return getString(); }

private:
    std::shared_ptr<Cursor> cursor_;
    int index_;
};

// A connection to a store. Movable, not copyable; the connection closes when the Database and
// the last statement or column made on it are gone.
class Database {
public:
    // A connection to the SQLite file at `path` (flags: OPEN_READONLY, or OPEN_READWRITE with
    // OPEN_CREATE as wanted), waiting up to `busyTimeoutMs` for another connection's lock.
    // Nothing else is set up: open_db (db.h) gives a store connection with the program's settings.
    // Failures throw Exception.
    Database(const std::string& path, int flags = OPEN_READONLY, int busyTimeoutMs = 0);
    Database(const char* path, int flags = OPEN_READONLY, int busyTimeoutMs = 0)
        : Database(std::string(path), flags, busyTimeoutMs) {}
    // A connection a backend opened.
    explicit Database(std::shared_ptr<Connection> connection);

    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Backend backend() const { return connection_->backend(); }
    Connection& connection() const { return *connection_; }
    const std::shared_ptr<Connection>& shared_connection() const { return connection_; }

    // Runs one or more statements without parameters or rows; returns the rows the last changed.
    int exec(const char* script) { return connection_->exec(script); }
    int exec(const std::string& script) { return connection_->exec(script); }
    // The first value of the first row; a statement without rows throws Exception.
    Column execAndGet(const char* sql);
    Column execAndGet(const std::string& sql);

    int64_t getLastInsertRowid() const { return connection_->last_insert_id(); }
    int getChanges() const { return connection_->changes(); }
    bool inTransaction() const { return connection_->in_transaction(); }

private:
    std::shared_ptr<Connection> connection_;
};

class Statement {
public:
    Statement(const Database& db, const char* sql) : Statement(db, std::string(sql)) {}
    Statement(const Database& db, const std::string& sql);
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index) { cursor_->bind_null(index); }  // NULL
    void bind(int index, int value) { cursor_->bind_int64(index, value); }
    void bind(int index, unsigned value) { cursor_->bind_int64(index, value); }
    void bind(int index, long value) { cursor_->bind_int64(index, value); }
    void bind(int index, long long value) { cursor_->bind_int64(index, value); }
    void bind(int index, double value) { cursor_->bind_double(index, value); }
    void bind(int index, const std::string& value) { cursor_->bind_text(index, value.data(), value.size()); }
    void bind(int index, const char* value);
    void bind(int index, const QString& value);
    void bind(int index, const void* data, int size) { cursor_->bind_blob(index, data, size_t(size)); }
    void clearBindings() { cursor_->clear_bindings(); }

    // Moves to the next row: true with a row at hand, false when done. Stepping again after false
    // without reset() throws.
    bool executeStep();
    // Runs a statement that returns no rows (one that does throws); returns the rows it changed.
    int exec();
    void reset();
    int tryReset() noexcept;

    // A value of the row at hand; no row at hand or an index out of range throws Exception.
    Column getColumn(int index) const;
    Column getColumn(const char* name) const;
    bool isColumnNull(int index) const { return getColumn(index).isNull(); }
    int getColumnCount() const { return cursor_->column_count(); }
    const char* getColumnName(int index) const;
    int getColumnIndex(const char* name) const;
    bool hasRow() const { return has_row_; }
    bool isDone() const { return done_; }
    int getChanges() const { return connection_->changes(); }
    const std::string& getQuery() const { return sql_; }

private:
    void check_index(int index) const;

    std::shared_ptr<Connection> connection_;
    std::shared_ptr<Cursor> cursor_;
    std::string sql_;
    bool has_row_ = false;
    bool done_ = false;
    mutable std::map<std::string, int> names_;  // filled at the first lookup by name
};

// A transaction on `db`, rolled back when it goes out of scope without commit() (errors of that
// rollback are swallowed: the store rolls back by itself then).
class Transaction {
public:
    explicit Transaction(Database& db, TransactionBehavior behavior = TransactionBehavior::DEFERRED);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    std::shared_ptr<Connection> connection_;
    bool done_ = false;
};

}  // namespace kova::sql
