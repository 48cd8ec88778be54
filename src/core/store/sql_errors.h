#pragma once
#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include "core/common/errors.h"

namespace kova {

// What kind of refusal a store error is, by SQLite's extended result code. Callers that report
// these cases differently ask here instead of reading message texts.
bool is_foreign_key_error(const SQLite::Exception& e);  // SQLITE_CONSTRAINT_FOREIGNKEY
bool is_unique_error(const SQLite::Exception& e);       // SQLITE_CONSTRAINT_UNIQUE / _PRIMARYKEY

// Whether a failed statement refused only its own row (a broken rule, a value SQLite will not
// store) and left `db`'s transaction as it was, so a run of many rows may note it and go on.
// Anything else (a full disk, a read or write failure, a busy store, a transaction SQLite rolled
// back by itself) is a failure of the store: going on would write later rows outside the run's
// transaction, so the run must stop whole.
bool refused_row_only(const SQLite::Exception& e, SQLite::Database& db);

// SQLite's own message for the error, as the user sees it after our explanation.
QString sql_error_text(const SQLite::Exception& e);

// The one translation of a SQLite failure into what the user reads: a headline by kind (busy or
// locked, a broken rule, a full disk, a read/write failure, a damaged or foreign file, a file that
// cannot be opened or written) and SQLite's own message on the line below. `file`, when given,
// is named in the texts about the file itself. A busy store reads exactly
// "⚠️ Database đang bận, thử lại sau.\n{SQLite's message}".
StoreError store_error(const SQLite::Exception& e, const QString& file = {});

}  // namespace kova
