#pragma once
#include <string>

#include "core/store/sql.h"

struct sqlite3;

// The SQLite backend of the store interface (sql.h): a connection to a file. What only SQLite has
// (its online backup, file controls, functions written in C++) is reached through the handle here.
namespace kova::sql {

// The SQLite connection under `db`; a database of another backend throws std::logic_error.
sqlite3* sqlite_handle(const Database& db);

// The interface's exception for SQLite's result `code` (primary or extended), classified by kind.
Exception sqlite_exception(const std::string& message, int code);
// The same for the error SQLite recorded on `db` after a call returned `rc`.
Exception sqlite_error(sqlite3* db, int rc);

// Makes `db` a connection as the program keeps its store: foreign keys on, write-ahead journal,
// synchronous FULL, the search functions (text_fold.h) and kova_round_dong registered, and
// `on_commit` run as each of its transactions commits (it returns 0 to let the commit go on).
void set_up_store_connection(Database& db, int (*on_commit)(void*));

// Whether the file under `db` still starts as an SQLite database (an empty file counts). A file
// written over in place by something other than SQLite keeps its identity; a new connection would
// refuse it, so a cached one must not go on serving from its cache. The header is read through the
// connection's own file descriptor: opening and closing another descriptor on the file would drop
// every POSIX lock this process holds on it, SQLite's included, and another process could then
// take the store for unused and delete its journal under us.
bool still_a_database(const Database& db);

// Lets the closing of `db` leave the write-ahead journal and index files by its file's name alone
// (another file has taken that name; they are the new file's now).
void keep_journal_at_close(const Database& db);

}  // namespace kova::sql
