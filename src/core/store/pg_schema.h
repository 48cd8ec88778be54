#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/store/sql.h"

struct sqlite3;

// The store's schema on a PostgreSQL server. It is not written twice: the tables, columns,
// constraints, indexes, defaults and first rows are read from a new SQLite store made by
// init_database (its migrations' end state) and translated type by type, default by default.
// A construct the translation does not know stops the set-up with a clear error rather than
// making a server store that differs from the file.
namespace kova::sql {

struct ColumnShape {
    std::string name;
    std::string type;  // as declared in SQLite: INTEGER, REAL, TEXT, BLOB
    bool not_null = false;
    std::optional<std::string> default_sql;  // SQLite's expression, as declared
    bool identity = false;                   // INTEGER PRIMARY KEY: the row id
    bool primary_key = false;
};

struct ForeignKeyShape {
    std::vector<std::string> from, to;
    std::string table;
};

struct TableShape {
    std::string name;
    std::vector<ColumnShape> columns;
    std::vector<std::vector<std::string>> uniques;
    std::vector<ForeignKeyShape> foreign_keys;
};

struct IndexShape {
    std::string name, table;
    std::vector<std::string> columns;
    bool unique = false;
};

// A row a new store starts with (the shop profile's keys, the first category, the price tiers,
// the administrator), without its id.
struct SeedValue {
    int type = Null;  // INTEGER, FLOAT, TEXT, BLOB or Null, as SQLite holds it
    std::string value;
};
struct SeedRow {
    std::string table;
    std::vector<std::string> columns;
    std::vector<SeedValue> values;
};

struct StoreShape {
    std::vector<TableShape> tables;  // in the order they were created: referenced tables first
    std::vector<IndexShape> indexes;
    std::vector<SeedRow> seed_rows;
};

// The shape of the SQLite store `db` is connected to. Throws std::logic_error on what the
// translation to the server does not cover (CHECK, COLLATE, expression or partial indexes...).
StoreShape sqlite_shape(sqlite3* db);
// The shape of a new store as init_database makes it today.
const StoreShape& current_store_shape();

// The translation, one piece at a time (std::logic_error for what it does not know).
std::string pg_column_type(const std::string& sqlite_type);
std::string pg_default(const std::string& sqlite_default);
std::string pg_column_sql(const ColumnShape& c);
// CREATE TABLE / CREATE INDEX statements for the whole shape, each IF NOT EXISTS.
std::vector<std::string> pg_schema_statements(const StoreShape& shape);

// The search and rounding functions (kova_fold, kova_lower, kova_match, kova_round_dong) for the
// server, giving exactly what the SQLite ones give.
std::string pg_function_sql();

// Creates the store on a server database, or brings one made by an older version up to date
// (adds the tables, columns and indexes it lacks, replaces the functions), and adds the first
// rows a new store has where they are missing. Idempotent; runs in one write transaction, so
// tills starting together take turns. A database that does not speak UTF-8 is refused.
void set_up_pg_store(Connection& c);

}  // namespace kova::sql
