#pragma once
#include <QString>

#include "core/common/errors.h"
#include "core/store/sql.h"

namespace kova {

// What kind of refusal a store error is, by the kind the store's backend gave it. Callers that
// report these cases differently ask here instead of reading message texts.
bool is_foreign_key_error(const sql::Exception& e);
bool is_unique_error(const sql::Exception& e);  // a unique value or primary key taken

// Whether a failed statement refused only its own row (a broken rule, a value the store will
// not take) and left `db`'s transaction as it was, so a run of many rows may note it and go on.
// Anything else (a full disk, a read or write failure, a busy store, a transaction the store rolled
// back by itself) is a failure of the store: going on would write later rows outside the run's
// transaction, so the run must stop whole.
bool refused_row_only(const sql::Exception& e, sql::Database& db);

// The store's own message for the error, as the user sees it after our explanation.
QString sql_error_text(const sql::Exception& e);

// The one translation of a store failure into what the user reads: a headline by kind (busy or
// locked, a broken rule, a full disk, a read/write failure, a damaged or foreign file, a file that
// cannot be opened or written) and the store's own message on the line below. `file`, when given,
// is named in the texts about the file itself. A busy store reads exactly
// "⚠️ Database đang bận, thử lại sau.\n{SQLite's message}".
StoreError store_error(const sql::Exception& e, const QString& file = {});

}  // namespace kova
