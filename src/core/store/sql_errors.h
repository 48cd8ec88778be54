#pragma once
#include <QString>
#include <SQLiteCpp/Exception.h>

namespace kova {

// What kind of refusal a store error is, by SQLite's extended result code. Callers that report
// these cases differently ask here instead of reading message texts.
bool is_busy_or_locked(const SQLite::Exception& e);   // SQLITE_BUSY*, SQLITE_LOCKED*
bool is_foreign_key_error(const SQLite::Exception& e);  // SQLITE_CONSTRAINT_FOREIGNKEY
bool is_unique_error(const SQLite::Exception& e);       // SQLITE_CONSTRAINT_UNIQUE / _PRIMARYKEY

// SQLite's own message for the error, as the user sees it after our explanation.
QString sql_error_text(const SQLite::Exception& e);

// "⚠️ Database đang bận, thử lại sau.\n{error text}"
QString busy_message(const SQLite::Exception& e);

}  // namespace kova
