/*
 * Runs store tests on a PostgreSQL schema made fresh for each test and compares rows read through
 * the store's cursor interface. SetUp must run before conninfo, connect or store, since it creates
 * the schema and builds the connection text that routes every later connection into it; TearDown
 * ends that schema's sessions and drops it. rows_of binds through bind_all and turns each value
 * into a Cell with exact float text, so rows from two backends compare with ==.
 */
#include "support/pg_fixture.h"

#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "core/store/pg_schema.h"
#include "core/store/pg_store.h"

namespace kova::test {

void PgTest::SetUp() {
    const char* server = std::getenv("KOVA_TEST_PG");
    if (!server || !*server)
        GTEST_SKIP() << "KOVA_TEST_PG is not set: start a throwaway server with "
                        "eval \"$(scripts/pg_cluster.sh start)\"";
    StoreTest::SetUp();
    // The 32-hex-digit Id128 form of a UUID after "t_" gives a plain identifier unique to this
    // test.
    schema_ = "t_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    auto admin = sql::connect_pg(server, 3000);
    admin->exec("CREATE SCHEMA " + schema_);
    // application_name tags this test's sessions so TearDown can find them in pg_stat_activity;
    // the search_path option makes unqualified table names resolve inside the schema.
    conninfo_ = std::string(server) + " application_name=" + schema_ + " options='-c search_path=" + schema_ + "'";
}

void PgTest::TearDown() {
    // KOVA_TEST_PG_KEEP=1 leaves the schema for a look with psql.
    if (!schema_.empty() && !std::getenv("KOVA_TEST_PG_KEEP")) {
        try {
            // A connection the test left inside a transaction would hold the drop up.
            auto admin = sql::connect_pg(std::getenv("KOVA_TEST_PG"), 3000);
            admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + schema_ +
                        "'");
            admin->exec("DROP SCHEMA " + schema_ + " CASCADE");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "dropping the test's schema: " << e.what();
        }
    }
    // A skip in SetUp returns before StoreTest::SetUp runs, so the base TearDown is left out for
    // skipped tests.
    if (!IsSkipped()) StoreTest::TearDown();
}

std::shared_ptr<sql::Connection> PgTest::connect(int busy_ms) const { return sql::connect_pg(conninfo_, busy_ms); }

std::shared_ptr<sql::Connection> PgTest::store() const {
    auto c = connect();
    sql::set_up_pg_store(*c);
    return c;
}

std::string exact_text(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

void PrintTo(const Cell& c, std::ostream* os) {
    // Type codes outside 1 to 5 print as "?"; a cell of type 3 with text "abc" prints as TEXT:abc.
    static const char* const names[] = {"?", "INTEGER", "FLOAT", "TEXT", "BLOB", "NULL"};
    *os << names[c.type >= 1 && c.type <= 5 ? c.type : 0] << ":" << c.text;
}

void bind_all(sql::Cursor& cur, const std::vector<Param>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
        // Cursor parameters are numbered from 1, so params[0] binds at position 1.
        const int at = int(k) + 1;
        if (const auto* i = std::get_if<int64_t>(&params[k])) cur.bind_int64(at, *i);
        else if (const auto* d = std::get_if<double>(&params[k])) cur.bind_double(at, *d);
        else if (const auto* s = std::get_if<std::string>(&params[k])) cur.bind_text(at, s->data(), s->size());
        else cur.bind_null(at);
    }
}

Rows rows_of(sql::Connection& c, const std::string& sql, const std::vector<Param>& params) {
    const auto cur = c.prepare(sql);
    bind_all(*cur, params);
    Rows rows;
    while (cur->step()) {
        std::vector<Cell> row;
        for (int i = 0; i < cur->column_count(); ++i) {
            Cell cell{cur->type(i), {}};
            if (cell.type == sql::BLOB)
                cell.text.assign(static_cast<const char*>(cur->blob(i)), size_t(cur->bytes(i)));
            else if (cell.type == sql::FLOAT)
                cell.text = exact_text(cur->real(i));
            else if (cell.type != sql::Null)
                cell.text = cur->text(i);
            row.push_back(cell);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace kova::test
