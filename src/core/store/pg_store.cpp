/*
 * Implements the store interface on a PostgreSQL server through libpq. PgConnection owns the libpq
 * handle, remembers whether a transaction it began is still open, and sends every statement
 * through run_guarded, which puts it under a savepoint inside a transaction and turns a failed
 * result into an Exception chosen by SQLSTATE. PgCursor gathers bound parameters and sends them
 * with its statement at the first step. It keeps the whole result and converts each column to
 * SQLite's storage classes and text forms when asked, caching conversions for the current row. SQL
 * reaches the server only after pg_placeholders has rewritten its "?" placeholders as "$N". Each
 * cursor holds its connection through a shared_ptr, so prepare works only on a connection that a
 * shared_ptr owns.
 */
#include "core/store/pg_store.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kova::sql {
namespace {

// Type OIDs of the server's built-in types (pg_type.dat); fixed across versions.
constexpr Oid BOOL_OID = 16, BYTEA_OID = 17, INT8_OID = 20, INT2_OID = 21, INT4_OID = 23, TEXT_OID = 25,
              FLOAT4_OID = 700, FLOAT8_OID = 701, NUMERIC_OID = 1700;

// The one store-wide write lock every write transaction takes ("KOVA" in ASCII).
constexpr const char* WRITE_LOCK_KEY = "1263490625";

// libpq's messages end in a newline; stripping trailing newlines and spaces keeps them fit for
// one-line exception texts.
std::string trimmed(std::string m) {
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m;
}

// Wraps a conninfo value in single quotes and puts a backslash before each quote or backslash, so
// "a'b" becomes 'a\'b' and spaces or equals signs in a value cannot start another keyword.
std::string quoted(const QString& v) {
    std::string out = "'";
    for (const char c : v.toStdString()) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Doubles go as text in their shortest exact form, so the server reads back the same bits.
std::string double_text(double d) {
    // Spelled the way the server's float8 input reads the special values, because to_chars would
    // write "nan" or "inf".
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// A double as SQLite writes it as text ("%!.15g": 1.0 -> "1.0", 1e+20 -> "1.0e+20").
std::string sqlite_double_text(double d) {
    // Infinities get SQLite's spelling; NaN yields an empty text.
    if (std::isnan(d)) return "";
    if (std::isinf(d)) return d > 0 ? "Inf" : "-Inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s = buf;
    // "%.15g" drops a fraction of zero: 100.0 prints "100" and gets ".0" at the end, while 1e20
    // prints "1e+20" and gets ".0" before the 'e'.
    if (s.find_first_of(".") == std::string::npos) {
        const size_t e = s.find('e');
        s.insert(e == std::string::npos ? s.size() : e, ".0");
    }
    return s;
}

// The number a text starts with, as SQLite reads text as a number (leading spaces, then digits;
// anything else ends it; no number at all is 0).
double leading_double(const char* s) { return std::strtod(s, nullptr); }
// The value is first read as a double so that out-of-range text clamps instead of wrapping, so
// "1e30" gives INT64_MAX.
int64_t leading_int(const char* s) {
    const double d = leading_double(s);
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    char* end = nullptr;
    // strtoll stops at the first non-digit. Its end pointer tells whether an exponent followed,
    // and in that case only the double reading is right.
    const long long v = std::strtoll(s, &end, 10);
    // "12.9" reads 12 as an integer, like SQLite; "1e3" reads 1000.
    if (end && (*end == 'e' || *end == 'E')) return int64_t(d);
    return v;
}

// Integrity-constraint SQLSTATEs (class 23) mapped to the interface's constraint kinds. Any other
// code in the class is Other.
ConstraintKind constraint_of(const std::string& st) {
    if (st == "23503") return ConstraintKind::ForeignKey;
    if (st == "23505") return ConstraintKind::Unique;
    if (st == "23502") return ConstraintKind::NotNull;
    if (st == "23514") return ConstraintKind::Check;
    return ConstraintKind::Other;
}

// Looks first for exact SQLSTATEs and then for two-letter classes, so a specific code wins over
// its class.
ErrorKind kind_of(const std::string& st) {
    const std::string cls = st.substr(0, 2);
    // Lock timeout (55P03, which lock_timeout raises in begin), serialization failure and deadlock
    // all mean another writer is in the way, so they read as SQLite's busy store.
    if (st == "55P03" || st == "40001" || st == "40P01") return ErrorKind::Busy;
    if (cls == "23") return ErrorKind::Constraint;
    if (cls == "22") return ErrorKind::ValueRefused;
    if (st == "53100") return ErrorKind::DiskFull;
    if (st == "58030") return ErrorKind::Io;
    if (st == "XX001" || st == "XX002") return ErrorKind::Corrupt;
    // Connection failure, the authorization class 28 and an unknown database all mean the store
    // could not be opened, as opposed to a connection that was lost later.
    if (st == "08001" || cls == "28" || st == "3D000") return ErrorKind::CannotOpen;
    if (st == "25006") return ErrorKind::ReadOnly;
    if (cls == "08" || st == "57P01" || st == "57P02" || st == "57P03") return ErrorKind::ConnectionLost;
    return ErrorKind::Other;
}

class PgConnection;

// One statement: run at its first step with the parameters bound then; all rows come back at once.
class PgCursor final : public Cursor {
public:
    // The SQL comes already rewritten to "$N" placeholders by prepare. Nothing reaches the server
    // until the first step or the first column query.
    PgCursor(std::shared_ptr<PgConnection> conn, std::string sql) : conn_(std::move(conn)), sql_(std::move(sql)) {}

    void bind_null(int i) override { slot(i) = Param{}; }
    // Numbers are sent as text in the server's text format, with their type OID, so the server
    // parses them itself.
    void bind_int64(int i, int64_t v) override { slot(i) = Param{INT8_OID, std::to_string(v), false}; }
    void bind_double(int i, double v) override { slot(i) = Param{FLOAT8_OID, double_text(v), false}; }
    void bind_text(int i, const char* data, size_t size) override {
        slot(i) = Param{TEXT_OID, std::string(data, size), false};
    }
    void bind_blob(int i, const void* data, size_t size) override {
        // Only bytea goes in binary format, so its bytes are sent as they are, with their length,
        // and need no escaping.
        slot(i) = Param{BYTEA_OID, std::string(static_cast<const char*>(data), size), true};
    }
    void clear_bindings() override {
        for (Param& p : params_) p = Param{};
    }

    bool step() override;
    // A step that failed has its error thrown once more here, as SQLite's reset reports the failed
    // step's error. The flag is cleared so that the following reset succeeds.
    void reset() override {
        if (failed_) {
            failed_ = false;
            throw Exception(ErrorKind::Other, failure_);
        }
        res_.reset();
        row_ = -1;
    }
    // Same as reset but without throwing: it returns 1 when the last step had failed, else 0.
    int try_reset() noexcept override {
        const int rc = failed_ ? 1 : 0;
        failed_ = false;
        res_.reset();
        row_ = -1;
        return rc;
    }

    int column_count() const override;
    const char* column_name(int i) const override { return PQfname(shape(), i); }
    int type(int i) const override;
    int64_t int64(int i) const override;
    double real(int i) const override;
    const char* text(int i) const override;
    const void* blob(int i) const override;
    int bytes(int i) const override;

private:
    struct Param {
        // Type 0 together with a null value pointer is how libpq sends SQL NULL and lets the
        // server infer the type.
        Oid type = 0;  // 0: NULL, sent untyped
        std::string value;
        bool binary = false;
    };
    // Indexes are 1-based as in SQLite. The list grows to the highest index bound, and gaps stay
    // NULL.
    Param& slot(int i) {
        // Any index outside 1 to 32766 throws before anything is resized.
        if (i < 1 || i > 32766) throw Exception(ErrorKind::Other, "bind index out of range");
        if (size_t(i) > params_.size()) params_.resize(size_t(i));
        return params_[size_t(i) - 1];
    }
    PGresult* res() const { return res_.get(); }
    PGresult* shape() const;
    bool null_at(int i) const { return PQgetisnull(res(), row_, i); }
    const char* raw(int i) const { return PQgetvalue(res(), row_, i); }
    // A bytea value of the row at hand, unescaped once.
    const std::string& bytes_of(int i) const;

    std::shared_ptr<PgConnection> conn_;
    std::string sql_;
    std::vector<Param> params_;
    // The full result of the one execution. It is null until the first step and again after reset,
    // and its presence is how step knows whether to execute.
    std::shared_ptr<PGresult> res_;
    // Filled only when columns are asked about before the first step, by shape().
    mutable std::shared_ptr<PGresult> desc_;
    // Index of the current row. It is -1 before the first step and reaches PQntuples when the rows
    // run out.
    int row_ = -1;
    bool failed_ = false;
    std::string failure_;
    // One cache slot per column, cleared by every step. A column is either float or bytea, so one
    // slot serves both conversions.
    mutable std::vector<std::string> converted_;  // text of numbers, bytes of bytea, for this row
    mutable std::vector<bool> have_converted_;
};

class PgConnection final : public Connection {
public:
    // Connects at once, so a constructed connection is open or has thrown CannotOpen.
    PgConnection(std::string conninfo, int busy_ms) : conninfo_(std::move(conninfo)), busy_ms_(busy_ms) { open(); }
    ~PgConnection() override {
        if (conn_) PQfinish(conn_);
    }

    Backend backend() const override { return Backend::PostgreSQL; }
    // shared_from_this requires that the connection is already owned by a shared_ptr, as
    // connect_pg arranges.
    std::shared_ptr<Cursor> prepare(const std::string& sql) override {
        return std::make_shared<PgCursor>(std::static_pointer_cast<PgConnection>(shared_from_this()),
                                          pg_placeholders(sql));
    }
    // The script may hold several statements. The count returned is that of the last INSERT,
    // UPDATE or DELETE noted, which other commands leave as it was.
    int exec(const std::string& script) override {
        const std::shared_ptr<PGresult> r = run_guarded([&] { return PQexec(conn_, script.c_str()); });
        return int(changes_);
    }
    int changes() const override { return int(changes_); }
    // lastval() fails when no sequence has been used in this session. run_guarded's savepoint
    // keeps an open transaction usable after that failure.
    int64_t last_insert_id() override {
        try {
            const std::shared_ptr<PGresult> r = run_guarded([&] { return PQexec(conn_, "SELECT lastval()"); });
            return std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
        } catch (const Exception&) {
            return 0;  // no row drew an id yet in this session
        }
    }
    bool in_transaction() const override {
        // With no live connection the server cannot be asked. txn_open_ then keeps reporting a
        // transaction that was begun and never ended, so callers roll it back before going on.
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return txn_open_;
        const PGTransactionStatusType st = PQtransactionStatus(conn_);
        return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
    }

    void begin(TransactionBehavior behavior) override {
        if (in_transaction()) throw Exception(ErrorKind::Other, "cannot start a transaction within a transaction");
        ensure_open();
        // A reading transaction reads one snapshot, as SQLite's does. A writing one stays READ
        // COMMITTED: its statements must see what the writer before it committed while it waited
        // for the lock, which a snapshot taken before the wait would hide.
        if (behavior == TransactionBehavior::DEFERRED) {
            raw_command("BEGIN ISOLATION LEVEL REPEATABLE READ");
            txn_open_ = true;
            return;
        }
        raw_command("BEGIN");
        txn_open_ = true;
        // The lock waits in the server for up to the busy time; lock_timeout then ends the wait.
        const std::string take = "SET LOCAL lock_timeout = " + std::to_string(std::max(busy_ms_, 1)) +
                                 "; SELECT pg_advisory_xact_lock(" + WRITE_LOCK_KEY + "); SET LOCAL lock_timeout = 0";
        // The three commands go as one script. Any failure, most likely a lock_timeout during the
        // wait, ends up in the branch below.
        PGresult* r = PQexec(conn_, take.c_str());
        if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) {
            PQclear(r);
            return;
        }
        // The error is captured before the rollback because the rollback's result would replace
        // the connection's error message.
        Exception e = error_of(r);
        PQclear(r);
        rollback_quietly();
        txn_open_ = false;
        // A timed-out wait is reworded to SQLite's busy message but keeps the server's SQLSTATE.
        if (e.kind() == ErrorKind::Busy) throw Exception(ErrorKind::Busy, "database is locked", ConstraintKind::None, -1,
                                                         e.state());
        throw e;
    }
    void commit() override {
        // A connection broken at commit throws ConnectionLost here and leaves txn_open_ set, so
        // the caller still has to call rollback.
        ensure_live();
        // Cleared before COMMIT is sent: whatever the result, the server's transaction is over.
        txn_open_ = false;
        PGresult* r = PQexec(conn_, "COMMIT");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // COMMIT of a transaction the server already gave up reports ROLLBACK, not an error.
        const bool rolled_back = ok && std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
        if (ok && !rolled_back) {
            PQclear(r);
            return;
        }
        if (rolled_back) {
            PQclear(r);
            throw Exception(ErrorKind::Other, "the transaction was rolled back");
        }
        Exception e = error_of(r);
        PQclear(r);
        rollback_quietly();
        throw e;
    }
    // Always clears txn_open_, even with no live connection, which is what lets the next call
    // connect again.
    void rollback() override {
        txn_open_ = false;
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return;  // the server rolled back by itself
        raw_command("ROLLBACK");
    }

    pg_conn* handle() const { return conn_; }

    // Runs one statement; inside a transaction under a savepoint, so its failure undoes only itself.
    template <class Send>
    std::shared_ptr<PGresult> run_guarded(Send send) {
        // Inside a transaction on a broken connection this throws before anything is sent.
        ensure_live();
        const bool guarded = in_transaction();
        // One fixed savepoint name is enough because each statement releases it before the next
        // one starts.
        if (guarded) raw_command("SAVEPOINT kova_stmt");
        PGresult* r = send();
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY) {
            // The change count is read from the statement's own result. RELEASE goes through
            // raw_command, which does not note changes, so the count survives.
            note_changes(r);
            if (guarded) raw_command("RELEASE SAVEPOINT kova_stmt");
            return std::shared_ptr<PGresult>(r, &PQclear);
        }
        Exception e = error_of(r);
        PQclear(r);
        // On a lost connection there is no savepoint left to roll back to, and a rollback attempt
        // would throw and hide the real error.
        if (guarded && e.kind() != ErrorKind::ConnectionLost) {
            raw_command("ROLLBACK TO SAVEPOINT kova_stmt");
            raw_command("RELEASE SAVEPOINT kova_stmt");
        }
        throw e;
    }

    void ensure_open() {
        // Unlike ensure_live, this reconnects even when a transaction was marked open. begin calls
        // it only after in_transaction has refused that case.
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
        open();
    }

private:
    void open() {
        if (conn_) PQfinish(conn_);
        // client_encoding and connect_timeout are appended after the caller's keywords. The
        // timeout is in seconds.
        conn_ = PQconnectdb((conninfo_ + " client_encoding=UTF8 connect_timeout=10").c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string m = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
            if (conn_) PQfinish(conn_);
            conn_ = nullptr;
            throw Exception(ErrorKind::CannotOpen, m, ConstraintKind::None, -1, "08001");
        }
        // The server's notices ("already exists, skipping") are no news to anyone.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        // SQLite's 'localtime' is this machine's zone; the server's own may be another. A zone
        // the server does not know leaves the server's.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty()) {
            const char* values[] = {zone.constData()};
            // set_config with false sets the zone for the whole session rather than one
            // transaction. The result is cleared unread, so an unknown zone is simply ignored.
            PQclear(PQexecParams(conn_, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, values, nullptr, nullptr,
                                 0));
        }
        // A fresh session has changed no rows yet.
        changes_ = 0;
    }
    // A connection that broke inside a transaction cannot carry on that transaction: the server
    // rolled it back, and a new connection would run the rest of its statements one by one. Until
    // the transaction is ended every call says so; outside one, the call connects again.
    void ensure_live() {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
        if (txn_open_)
            throw Exception(ErrorKind::ConnectionLost, "the connection to the server was lost", ConstraintKind::None,
                            -1, "08006");
        open();
    }
    // Used for transaction control, which returns no rows: anything but COMMAND_OK becomes an
    // exception.
    void raw_command(const char* sql) {
        PGresult* r = PQexec(conn_, sql);
        if (PQresultStatus(r) == PGRES_COMMAND_OK) {
            PQclear(r);
            return;
        }
        Exception e = error_of(r);
        PQclear(r);
        throw e;
    }
    void rollback_quietly() {
        // Used in paths that are already throwing another error, so its own result is dropped.
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    }
    // Only the command tags INSERT, UPDATE and DELETE set the count, from the tag's row number, so
    // "UPDATE 3" gives 3. SELECT and DDL leave it as it was.
    void note_changes(PGresult* r) {
        const char* status = PQcmdStatus(r);
        for (const char* verb : {"INSERT", "UPDATE", "DELETE"})
            if (std::strncmp(status, verb, std::strlen(verb)) == 0) changes_ = std::strtoll(PQcmdTuples(r), nullptr, 10);
    }
    // A null result (out of memory or a lost connection) has no SQLSTATE, and its message comes
    // from the connection instead.
    Exception error_of(PGresult* r) const {
        const char* st = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        std::string message = r ? trimmed(PQresultErrorMessage(r)) : std::string();
        if (message.empty() && conn_) message = trimmed(PQerrorMessage(conn_));
        // A broken connection outranks the SQLSTATE, so a statement cut off mid-run reads as
        // ConnectionLost whatever code it carries.
        return pg_exception(st ? st : "", message, !conn_ || PQstatus(conn_) != CONNECTION_OK);
    }

    std::string conninfo_;
    int busy_ms_;
    pg_conn* conn_ = nullptr;
    int64_t changes_ = 0;
    bool txn_open_ = false;  // begun here and not yet ended, even if the connection broke
};

bool PgCursor::step() {
    // The statement runs once, at the first step. Bindings made after that are not sent until
    // reset clears the result.
    if (!res_) {
        std::vector<Oid> types;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Param& p : params_) {
            types.push_back(p.type);
            // A null pointer marks NULL. For text parameters libpq reads up to the terminating NUL
            // and ignores the length.
            values.push_back(p.type ? p.value.c_str() : nullptr);
            lengths.push_back(int(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        try {
            res_ = conn_->run_guarded([&] {
                return PQexecParams(conn_->handle(), sql_.c_str(), int(params_.size()), types.data(), values.data(),
                                    lengths.data(), formats.data(), 0);
            });
        } catch (const Exception& e) {
            // Kept so that reset can report the failure, as SQLite's reset does.
            failed_ = true;
            failure_ = e.what();
            throw;
        }
        row_ = -1;
    }
    // Stops one past the last row, so further steps keep returning false instead of walking off
    // the result.
    if (row_ < PQntuples(res()) ) ++row_;
    // Cached conversions belong to the previous row and are dropped.
    converted_.assign(size_t(PQnfields(res())), std::string());
    have_converted_.assign(size_t(PQnfields(res())), false);
    return row_ < PQntuples(res());
}

// Before the first step the columns come from the server's description of the statement.
PGresult* PgCursor::shape() const {
    // After the first step the result describes its own columns. Before it, the statement is
    // prepared unnamed and described.
    if (res_) return res_.get();
    if (!desc_) {
        std::vector<Oid> types;
        for (const Param& p : params_) types.push_back(p.type);
        desc_ = conn_->run_guarded([&] {
            // The unnamed prepared statement is replaced by the next one prepared on the
            // connection. Parameter types come from the bindings made so far.
            PGresult* prepared = PQprepare(conn_->handle(), "", sql_.c_str(), int(types.size()), types.data());
            // A failed prepare is returned as it is, so run_guarded turns it into an exception.
            if (PQresultStatus(prepared) != PGRES_COMMAND_OK) return prepared;
            PQclear(prepared);
            return PQdescribePrepared(conn_->handle(), "");
        });
    }
    return desc_.get();
}

int PgCursor::column_count() const { return PQnfields(shape()); }

int PgCursor::type(int i) const {
    // NULL comes first whatever the column's declared type, as in SQLite, where NULL is a value's
    // storage class and not a column's.
    if (null_at(i)) return Null;
    switch (PQftype(res(), i)) {
        case INT2_OID:
        case INT4_OID:
        case INT8_OID:
        case BOOL_OID:
            return INTEGER;
        case NUMERIC_OID: {
            // SUM and AVG over integers come back as numeric: whole ones are integers.
            int64_t v = 0;
            const char* s = raw(i);
            const size_t n = size_t(PQgetlength(res(), row_, i));
            const auto r = std::from_chars(s, s + n, v);
            // Only a numeric that parses completely as int64 counts as INTEGER: "42" is INTEGER,
            // while "42.50" or a value beyond int64 is FLOAT.
            return r.ec == std::errc() && r.ptr == s + n ? INTEGER : FLOAT;
        }
        case FLOAT4_OID:
        case FLOAT8_OID:
            return FLOAT;
        case BYTEA_OID:
            return BLOB;
        default:
            return TEXT;
    }
}

int64_t PgCursor::int64(int i) const {
    if (null_at(i)) return 0;
    const Oid t = PQftype(res(), i);
    // The server sends bool as text 't' or 'f', so 't' gives 1 and anything else 0.
    if (t == BOOL_OID) return raw(i)[0] == 't';
    // Float values are truncated toward zero and clamped to the int64 range, so 2.9 gives 2, and
    // NaN or text the reader finds no number in gives 0.
    if (t == FLOAT4_OID || t == FLOAT8_OID || t == NUMERIC_OID) {
        const double d = leading_double(raw(i));
        if (std::isnan(d)) return 0;
        if (d >= 9.2233720368547758e18) return INT64_MAX;
        if (d <= -9.2233720368547758e18) return INT64_MIN;
        return int64_t(d);
    }
    // Bytes are read as a number only after unescaping, as SQLite reads a blob's bytes.
    if (t == BYTEA_OID) return leading_int(bytes_of(i).c_str());
    // Integer and text columns both go through the leading-number reading, so a text such as
    // "12abc" gives 12.
    return leading_int(raw(i));
}

double PgCursor::real(int i) const {
    if (null_at(i)) return 0.0;
    const Oid t = PQftype(res(), i);
    if (t == BOOL_OID) return raw(i)[0] == 't' ? 1.0 : 0.0;
    if (t == BYTEA_OID) return leading_double(bytes_of(i).c_str());
    return leading_double(raw(i));
}

const char* PgCursor::text(int i) const {
    if (null_at(i)) return nullptr;
    switch (PQftype(res(), i)) {
        case BOOL_OID:
            // Booleans read as the text of SQLite's integer 0 or 1.
            return raw(i)[0] == 't' ? "1" : "0";
        case FLOAT4_OID:
        case FLOAT8_OID:
            // Floats are re-printed in SQLite's form, so 1 becomes "1.0". The string is cached so
            // that the pointer stays valid until the next step.
            if (!have_converted_[size_t(i)]) {
                converted_[size_t(i)] = sqlite_double_text(leading_double(raw(i)));
                have_converted_[size_t(i)] = true;
            }
            return converted_[size_t(i)].c_str();
        case NUMERIC_OID:
            // Whole numerics keep the server's own digits, while fractional ones are re-printed
            // like floats.
            if (type(i) == FLOAT) {
                if (!have_converted_[size_t(i)]) {
                    converted_[size_t(i)] = sqlite_double_text(leading_double(raw(i)));
                    have_converted_[size_t(i)] = true;
                }
                return converted_[size_t(i)].c_str();
            }
            return raw(i);
        case BYTEA_OID:
            // The unescaped bytes are returned as text. Bytes after an embedded NUL are then out
            // of reach of a caller that reads up to NUL, but bytes() still counts them.
            return bytes_of(i).c_str();
        default:
            return raw(i);
    }
}

// The server sends bytea in its escaped text form, and the unescaped copy is kept for the rest of
// the row.
const std::string& PgCursor::bytes_of(int i) const {
    if (!have_converted_[size_t(i)]) {
        size_t len = 0;
        // A null return, for example when memory runs out, leaves an empty value rather than
        // throwing.
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw(i)), &len);
        converted_[size_t(i)] = b ? std::string(reinterpret_cast<const char*>(b), len) : std::string();
        if (b) PQfreemem(b);
        have_converted_[size_t(i)] = true;
    }
    return converted_[size_t(i)];
}

const void* PgCursor::blob(int i) const {
    if (null_at(i)) return nullptr;
    // For a column that is not bytea the text form serves as the blob, as SQLite converts text to
    // a blob.
    return PQftype(res(), i) == BYTEA_OID ? static_cast<const void*>(bytes_of(i).data()) : text(i);
}

int PgCursor::bytes(int i) const {
    if (null_at(i)) return 0;
    if (PQftype(res(), i) == BYTEA_OID) return int(bytes_of(i).size());
    // Counts the bytes of the text form, so a float column counts its SQLite spelling ("1.0" is
    // 3).
    return int(std::strlen(text(i)));
}

}  // namespace

// host, dbname, user and sslmode are quoted, since they come from settings and may contain spaces
// or quotes. The port is a plain number.
std::string pg_conninfo(const PgSettings& s) {
    return "host=" + quoted(s.host) + " port=" + std::to_string(s.port) + " dbname=" + quoted(s.database) +
           " user=" + quoted(s.user) + " sslmode=" + quoted(s.sslmode);
}

std::shared_ptr<Connection> connect_pg(const std::string& conninfo, int busy_timeout_ms) {
    return std::make_shared<PgConnection>(conninfo, busy_timeout_ms);
}

// Works only on connections made by connect_pg. A closed connection is opened again first, so the
// handle returned is live.
pg_conn* pg_handle(Connection& c) {
    auto* pg = dynamic_cast<PgConnection*>(&c);
    if (!pg) throw std::logic_error("not a PostgreSQL connection");
    pg->ensure_open();
    return pg->handle();
}

Exception pg_exception(const std::string& sqlstate, const std::string& message, bool connection_broken) {
    // Only a constraint error gets a constraint kind, and every other kind carries None.
    const ErrorKind kind = connection_broken ? ErrorKind::ConnectionLost : kind_of(sqlstate);
    return Exception(kind, message, kind == ErrorKind::Constraint ? constraint_of(sqlstate) : ConstraintKind::None, -1,
                     sqlstate);
}

// Walks the SQL once, copying quoted runs and comments unchanged and rewriting each placeholder
// outside them. For example, "SELECT ?, ?3, ?" becomes "SELECT $1, $3, $4".
std::string pg_placeholders(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    int highest = 0;
    size_t i = 0;
    const size_t n = sql.size();
    // Copies a quoted run ('text', "name"), in which a doubled quote stands for itself.
    const auto copy_quoted = [&](char q) {
        out += sql[i++];
        while (i < n) {
            out += sql[i];
            if (sql[i++] != q) continue;
            // A doubled quote does not end the run, so in 'it''s?' the question mark stays
            // literal.
            if (i < n && sql[i] == q) {
                out += sql[i++];
                continue;
            }
            return;
        }
    };
    const auto copy_until = [&](size_t stop) {
        out.append(sql, i, stop - i);
        i = stop;
    };
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            copy_quoted(c);
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            copy_until(end == std::string::npos ? n : end);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            // An unterminated block comment takes the rest of the text, so no "?" after it is
            // rewritten.
            copy_until(end == std::string::npos ? n : end + 2);
        } else if (c == '?') {
            size_t j = ++i;
            while (j < n && sql[j] >= '0' && sql[j] <= '9') ++j;
            // A bare "?" takes one more than the highest number seen so far, not one more than the
            // previous one.
            int number = highest + 1;
            // If the digits do not fit in an int, from_chars leaves number unchanged, so the
            // placeholder is numbered as a bare "?".
            if (j > i) std::from_chars(sql.data() + i, sql.data() + j, number);
            i = j;
            // A numbered placeholder raises the counter too, so a bare "?" after "?5" becomes $6.
            highest = std::max(highest, number);
            out += '$' + std::to_string(number);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace kova::sql
