#pragma once
#include <QString>
#include <memory>
#include <string>

#include "core/store/sql.h"

struct pg_conn;

// The PostgreSQL backend of the store interface (sql.h), on libpq: the whole store on a server
// that every till of the shop uses at once.
//
// - Our SQL is sent as written, its "?"/"?N" placeholders turned into "$N"; parameters go typed
//   (int8, float8, text, bytea; NULL untyped), rows come back by their server type: int2/4/8 and
//   whole numerics as INTEGER, float4/8 and other numerics as FLOAT, bool as INTEGER 0/1, bytea as
//   BLOB, the rest as TEXT.
// - Inside a transaction every statement runs under a savepoint, so a refused row leaves the
//   transaction as it was, as on SQLite (imports and merges note the row and go on).
// - begin(IMMEDIATE or EXCLUSIVE) takes one store-wide lock (pg_advisory_xact_lock) after BEGIN,
//   waiting up to the busy time given at connection; when the wait runs out the transaction is
//   rolled back and Exception(Busy, "database is locked") thrown, as SQLite's busy store. Writes
//   are therefore serial; reads never wait for them. begin(DEFERRED) reads one snapshot
//   (REPEATABLE READ) and takes no lock: on the server every write belongs in an IMMEDIATE one.
// - A connection found broken throws Exception(ConnectionLost) (the server rolled back the open
//   transaction); the next call connects again.
namespace kova::sql {

// Where the store's server is. The password is never held here: libpq reads it from its own
// password file (~/.pgpass, mode 0600) by host, port, database and user.
struct PgSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database;
    QString user;
    QString sslmode = QStringLiteral("prefer");  // "prefer" or "require"
};

// libpq's keyword=value connection text for `s`, each value quoted as libpq reads it.
std::string pg_conninfo(const PgSettings& s);

// A connection to the server `conninfo` names (libpq's keyword=value form). Sessions speak UTF-8
// and run in this machine's time zone, as SQLite's 'localtime' does. A server that cannot be
// reached throws Exception(CannotOpen) with libpq's reason.
std::shared_ptr<Connection> connect_pg(const std::string& conninfo, int busy_timeout_ms);

// The libpq connection under `c`; another backend's throws std::logic_error.
pg_conn* pg_handle(Connection& c);

// The interface's exception for a server error: its kind by SQLSTATE.
Exception pg_exception(const std::string& sqlstate, const std::string& message, bool connection_broken = false);

// SQL written with SQLite's placeholders ("?", "?N") with the server's ("$N") instead. Question
// marks inside quoted texts, quoted names and comments stay as they are; a bare "?" takes one
// more than the greatest number so far, as SQLite numbers them.
std::string pg_placeholders(const std::string& sql);

}  // namespace kova::sql
