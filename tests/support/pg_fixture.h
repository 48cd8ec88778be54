#pragma once
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/store/sql.h"
#include "support/store_fixture.h"

namespace kova::test {

// A test of the store on a PostgreSQL server: the throwaway server that scripts/pg_cluster.sh
// started (KOVA_TEST_PG holds its connection text), with a schema of the test's own that every
// connection the test makes works in, dropped at the end. Without KOVA_TEST_PG the test is
// skipped. A SQLite store in the test's HOME stands beside it, for comparisons.
class PgTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connection text for the test's schema.
    const std::string& conninfo() const { return conninfo_; }
    std::shared_ptr<sql::Connection> connect(int busy_ms = 3000) const;
    // A connection with the store set up on it (set_up_pg_store).
    std::shared_ptr<sql::Connection> store() const;

private:
    std::string schema_;
    std::string conninfo_;
};

// A float as its exact digits ("%.17g"), so two stores' doubles compare bit for bit.
std::string exact_text(double d);

// One value of a row as a test compares it: its interface type and its text (floats exact).
struct Cell {
    int type = sql::Null;
    std::string text;
    bool operator==(const Cell&) const = default;
};
using Rows = std::vector<std::vector<Cell>>;
void PrintTo(const Cell& c, std::ostream* os);

// Binds each of `params` in turn: int64_t, double, std::string, or std::monostate for NULL.
using Param = std::variant<std::monostate, int64_t, double, std::string>;
void bind_all(sql::Cursor& cur, const std::vector<Param>& params);
// Every row of one statement.
Rows rows_of(sql::Connection& c, const std::string& sql, const std::vector<Param>& params = {});

}  // namespace kova::test
