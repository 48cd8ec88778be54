#pragma once
#include <string>

#include "core/store/sql.h"

// The few places where SQLite and PostgreSQL need different SQL text. Everything else is written
// once in the form both accept (INSERT ... ON CONFLICT, COALESCE, substr, dates bound from the
// program's clock). Each function gives the text for the connection's backend.
namespace kova::sql::dialect {

// The key column of a table whose rows number themselves: SQLite's INTEGER PRIMARY KEY
// AUTOINCREMENT (numbers never reused), a BIGINT identity on the server.
std::string id_column(Backend backend);
// A column of doubles: SQLite's REAL; on the server DOUBLE PRECISION (its REAL has 4 bytes).
std::string real_type(Backend backend);
// A column of bytes: BLOB / BYTEA.
std::string blob_type(Backend backend);

// `expr` rounded to a whole number, halves away from zero (SQLite's ROUND; the server's rounds
// doubles half to even, so it rounds the value as a numeric there).
std::string round_whole(Backend backend, const std::string& expr);
// The smaller / greater of two values that are never NULL (SQLite's two-argument MIN and MAX;
// LEAST and GREATEST on the server).
std::string least(Backend backend, const std::string& a, const std::string& b);
std::string greatest(Backend backend, const std::string& a, const std::string& b);
// `column` when it holds a number, otherwise 0: an SQLite column may hold text left by an old
// import; a server column holds numbers or NULL only.
std::string number_or_zero(Backend backend, const std::string& column);
// Whether `column` is `prefix` followed by one or more digits only ("SP0042").
std::string is_prefix_and_digits(Backend backend, const std::string& column, const std::string& prefix);

// The calendar day 'YYYY-MM-DD' of a stored date or date-time text, NULL for a text that is no
// date (SQLite's DATE(); the server has no lenient reader of date texts).
std::string day_of(Backend backend, const std::string& text);
// Where `needle` first occurs in `hay`, from 1; 0 when it does not (instr / strpos).
std::string position_of(Backend backend, const std::string& hay, const std::string& needle);

}  // namespace kova::sql::dialect
