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

}  // namespace kova::sql
