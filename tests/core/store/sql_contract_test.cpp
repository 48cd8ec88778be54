/*
 * Runs every test in the suite once for each StoreKind value. SetUp opens one connection, kept in
 * db_, and recreates the parent and contract tables with the column types sql::dialect gives for
 * that backend. The tests then check the same things through sql::Database, sql::Statement and
 * sql::Transaction against those two tables: how values bind and read back, how placeholders
 * number, row ids and change counts, stepping and reset, commit and rollback, how errors are
 * classified, and lock waits. connect() opens more connections to the same store, so a test can
 * see what one connection has written from another.
 */
#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/store/db.h"
#include "core/store/dialect.h"
#include "core/store/pg_store.h"
#include "core/store/sql.h"
#include "core/store/sql_errors.h"
#include "support/store_fixture.h"
#include "support/temp_home.h"

// What every backend of the store interface must do alike. Each test runs once per backend
// listed at the end; a backend joins by adding its way of opening connections to one store.
namespace kova {
namespace {

// One backend under test: how to open a connection to the test's store, and an optional reason to
// skip. missing defaults to a lambda that returns nothing, so only a backend that may be absent
// has to supply one.
struct StoreKind {
    const char* name;
    // A new connection to the test's store (the same store at every call within one test).
    std::function<sql::Database(const QString& home)> open;
    // Why the store cannot be had here (the test is skipped), or nothing.
    std::function<std::optional<std::string>()> missing = [] { return std::nullopt; };
};

// gtest finds this through argument-dependent lookup, so a failure prints the backend's name
// rather than the bytes of the struct.
void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

// Each instance gets one StoreKind through GetParam().
class SqlContract : public test::TempHomeTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    // The skip check comes before any connection is opened, so a backend that is missing is never
    // contacted.
    void SetUp() override {
        TempHomeTest::SetUp();
        if (const auto why = GetParam().missing()) GTEST_SKIP() << *why;
        db_.emplace(connect());
        const sql::Backend b = db().backend();
        // The tables are dropped first because a PostgreSQL schema lives on across the tests of
        // one run. contract goes before parent because its parent_id refers to parent.
        db().exec("DROP TABLE IF EXISTS contract");
        db().exec("DROP TABLE IF EXISTS parent");
        db().exec("CREATE TABLE parent (" + sql::dialect::id_column(b) + ", name TEXT NOT NULL UNIQUE)");
        // Each column exists for one test case. positive drives the CHECK case, parent_id the
        // foreign-key cases, and required the NOT NULL case; its default of '' lets inserts that
        // leave it out still pass.
        db().exec("CREATE TABLE contract (" + sql::dialect::id_column(b) + ", i BIGINT, r " +
                  sql::dialect::real_type(b) + ", s TEXT, b " + sql::dialect::blob_type(b) +
                  ", parent_id BIGINT REFERENCES parent(id), positive BIGINT CHECK (positive > 0), "
                  "required TEXT NOT NULL DEFAULT '')");
    }
    // db_ is reset first, so the test's connection is closed before the base class's teardown
    // runs.
    void TearDown() override {
        db_.reset();
        TempHomeTest::TearDown();
    }

    // Each call opens a new connection to the same store, separate from db_.
    sql::Database connect() const { return GetParam().open(home()); }
    sql::Database& db() { return *db_; }

    void add_rows() { db().exec("INSERT INTO contract (i, s) VALUES (1, 'a'), (2, 'b'), (3, 'c')"); }
    // With the default condition "1 = 1", every row is counted.
    int64_t count(const std::string& where = "1 = 1") {
        return db().execAndGet("SELECT COUNT(*) FROM contract WHERE " + where).getInt64();
    }

private:
    // Held in an optional so that a skipped test never builds a connection. It is filled only
    // after the missing() check.
    std::optional<sql::Database> db_;
};

TEST_P(SqlContract, EachBoundValueReadsBackWithItsType) {
    // The length is given explicitly so the string keeps the zero byte; the char* constructor
    // would stop at it.
    const std::string blob("a\0b", 3);
    struct Case {
        const char* what;
        const char* column;
        std::function<void(sql::Statement&)> bind;
        int type;
        std::string text;  // as getString reads it
    };
    const Case cases[] = {
        {"int", "i", [](sql::Statement& st) { st.bind(1, 7); }, sql::INTEGER, "7"},
        {"int64", "i", [](sql::Statement& st) { st.bind(1, int64_t(1) << 40); }, sql::INTEGER, "1099511627776"},
        {"qint64", "i", [](sql::Statement& st) { st.bind(1, qint64(-5)); }, sql::INTEGER, "-5"},
        {"double", "r", [](sql::Statement& st) { st.bind(1, 2.5); }, sql::FLOAT, "2.5"},
        {"std::string", "s", [](sql::Statement& st) { st.bind(1, std::string("Cà phê")); }, sql::TEXT, "Cà phê"},
        {"QString", "s", [](sql::Statement& st) { st.bind(1, QStringLiteral("ĐIỆN THOẠI")); }, sql::TEXT,
         "ĐIỆN THOẠI"},
        {"bind_text", "s", [](sql::Statement& st) { bind_text(st, 1, QStringLiteral("Nước mắm")); }, sql::TEXT,
         "Nước mắm"},
        {"const char*", "s", [](sql::Statement& st) { st.bind(1, "abc"); }, sql::TEXT, "abc"},
        {"null", "s", [](sql::Statement& st) { st.bind(1); }, sql::Null, ""},
        {"blob with a zero byte", "b", [&](sql::Statement& st) { st.bind(1, blob.data(), int(blob.size())); },
         sql::BLOB, blob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec("DELETE FROM contract");
        sql::Statement ins(db(), std::string("INSERT INTO contract (") + c.column + ") VALUES (?)");
        c.bind(ins);
        EXPECT_EQ(ins.exec(), 1);
        sql::Statement sel(db(), std::string("SELECT ") + c.column + " FROM contract");
        ASSERT_TRUE(sel.executeStep());
        const sql::Column v = sel.getColumn(0);
        EXPECT_EQ(v.getType(), c.type);
        EXPECT_EQ(v.isNull(), c.type == sql::Null);
        EXPECT_EQ(v.isInteger(), c.type == sql::INTEGER);
        EXPECT_EQ(v.isFloat(), c.type == sql::FLOAT);
        EXPECT_EQ(v.getString(), c.text);
        // getBytes counts UTF-8 bytes. For example, "Cà phê" is 8: à and ê take 2 bytes each, and
        // the other six characters take 1.
        EXPECT_EQ(v.getBytes(), int(c.text.size()));
        if (c.type == sql::INTEGER) EXPECT_EQ(std::to_string(v.getInt64()), c.text);
        // 2.5 is the only FLOAT case. getInt64 truncates it to 2.
        if (c.type == sql::FLOAT) {
            EXPECT_EQ(v.getDouble(), 2.5);
            EXPECT_EQ(v.getInt64(), 2);
            EXPECT_EQ(real_or_zero(v), 2.5);
        }
        if (c.type == sql::TEXT) EXPECT_EQ(qtext(v).toStdString(), c.text);
        // A NULL reads as 0, 0.0 or "", or as the default passed to getText.
        if (c.type == sql::Null) {
            EXPECT_EQ(v.getInt64(), 0);
            EXPECT_EQ(v.getDouble(), 0.0);
            EXPECT_STREQ(v.getText(), "");
            EXPECT_STREQ(v.getText("-"), "-");
            EXPECT_EQ(real_or_zero(v), 0.0);
        }
        EXPECT_FALSE(sel.executeStep());
    }
}

TEST_P(SqlContract, PlaceholdersNumberedInOrderOrByNumber) {
    add_rows();
    struct Case {
        const char* where;
        std::function<void(sql::Statement&)> bind;
        int64_t rows;
    };
    // Case two: ?1 is bound to 2 and ? becomes ?2, bound to "c". That matches i=2 directly, i=1
    // through i+1=2, and i=3 through s='c', so 3 rows. In case four, every row passes s <> '?',
    // and only i=1 passes the placeholder test.
    const Case cases[] = {
        {"i BETWEEN ? AND ?", [](sql::Statement& st) { st.bind(1, 2); st.bind(2, 3); }, 2},
        // ?1 twice, then ? takes the number after the greatest so far
        {"i = ?1 OR i + 1 = ?1 OR s = ?", [](sql::Statement& st) { st.bind(1, 2); st.bind(2, "c"); }, 3},
        {"s = ?2 OR i = ?1", [](sql::Statement& st) { st.bind(1, 1); st.bind(2, "b"); }, 2},
        // a question mark inside a text is no placeholder
        {"s <> '?' AND i = ?", [](sql::Statement& st) { st.bind(1, 1); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        sql::Statement st(db(), std::string("SELECT COUNT(*) FROM contract WHERE ") + c.where);
        c.bind(st);
        ASSERT_TRUE(st.executeStep());
        EXPECT_EQ(st.getColumn(0).getInt64(), c.rows);
    }
}

TEST_P(SqlContract, NewRowsIdAndTheRowsChanged) {
    sql::Statement ins(db(), "INSERT INTO contract (s) VALUES (?)");
    ins.bind(1, "một");
    ins.exec();
    const int64_t first = db().getLastInsertRowid();
    // The statement has to be reset before it can run again with a new binding.
    ins.reset();
    ins.bind(1, "hai");
    ins.exec();
    const int64_t second = db().getLastInsertRowid();
    EXPECT_GT(second, first);
    EXPECT_EQ(db().execAndGet("SELECT id FROM contract WHERE s = 'một'").getInt64(), first);
    EXPECT_EQ(db().execAndGet("SELECT id FROM contract WHERE s = 'hai'").getInt64(), second);

    // add_rows adds i = 1, 2, 3. The UPDATE then touches i = 2 and 3, and the DELETE removes the
    // two rows inserted above with only s set.
    add_rows();
    sql::Statement up(db(), "UPDATE contract SET r = 1.5 WHERE i >= ?");
    up.bind(1, 2);
    EXPECT_EQ(up.exec(), 2);
    EXPECT_EQ(db().getChanges(), 2);
    EXPECT_EQ(db().exec("DELETE FROM contract WHERE i IS NULL"), 2);
    EXPECT_EQ(db().getChanges(), 2);
}

TEST_P(SqlContract, StepsResetsAndColumnsAsTheInterfaceSays) {
    add_rows();
    sql::Statement st(db(), "SELECT i, s FROM contract WHERE i >= ? ORDER BY i");
    EXPECT_EQ(st.getColumnCount(), 2);
    EXPECT_STREQ(st.getColumnName(1), "s");
    // getColumn throws until executeStep has produced a row.
    EXPECT_THROW(st.getColumn(0), sql::Exception);  // no row yet
    st.bind(1, 2);
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn("i").getInt64(), 2);
    EXPECT_EQ(qtext(st.getColumn("s")), "b");
    EXPECT_THROW(st.getColumn(2), sql::Exception);
    EXPECT_THROW(st.getColumn("nothing"), sql::Exception);
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn(0).getInt64(), 3);
    EXPECT_FALSE(st.executeStep());
    // Once the rows are exhausted, another step throws rather than returning false.
    EXPECT_THROW(st.executeStep(), sql::Exception);  // done until reset

    st.reset();  // the binding stays
    int rows = 0;
    while (st.executeStep()) ++rows;
    EXPECT_EQ(rows, 2);
    st.reset();
    // With the binding cleared, the parameter reads as NULL, so no row passes the comparison.
    st.clearBindings();  // i >= NULL holds for no row
    EXPECT_FALSE(st.executeStep());
    // Resets the exhausted statement, so the new binding of 1 returns rows.
    st.tryReset();
    st.bind(1, 1);
    EXPECT_TRUE(st.executeStep());

    sql::Statement rows_back(db(), "SELECT i FROM contract");
    EXPECT_THROW(rows_back.exec(), sql::Exception);  // exec() is for statements without rows
    // execAndGet requires a row and throws when the query returns none.
    EXPECT_THROW(db().execAndGet("SELECT i FROM contract WHERE i > 99"), sql::Exception);
}

TEST_P(SqlContract, AValueOutlivesItsStatementAndConnection) {
    // The Column is returned from the lambda after the lambda's connection and statement are
    // destroyed, and its text must still read back.
    const sql::Column kept = [&] {
        sql::Database other = connect();
        return other.execAndGet("SELECT 'còn đây'");
    }();
    EXPECT_EQ(qtext(kept), "còn đây");
}

TEST_P(SqlContract, TransactionsRollBackUnlessCommitted) {
    EXPECT_FALSE(db().inTransaction());
    {
        // The transaction is destroyed without commit, so the three rows are rolled back.
        sql::Transaction tx(db(), sql::TransactionBehavior::IMMEDIATE);
        EXPECT_TRUE(db().inTransaction());
        add_rows();
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(count(), 0);
    {
        sql::Transaction tx(db());
        add_rows();
        tx.commit();
        // A second commit of the same transaction throws.
        EXPECT_THROW(tx.commit(), sql::Exception);
    }
    EXPECT_EQ(count(), 3);
    // A separate connection sees the committed rows, so the commit reached the store and not only
    // this connection.
    sql::Database other = connect();
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM contract").getInt64(), 3);
}

TEST_P(SqlContract, EachRefusalHasItsKind) {
    db().exec("INSERT INTO parent (name) VALUES ('có')");
    // One contract row refers to the parent, which makes DELETE FROM parent a foreign-key refusal.
    db().exec("INSERT INTO contract (parent_id) SELECT id FROM parent");
    struct Case {
        const char* what;
        const char* sql;
        sql::ErrorKind kind;
        sql::ConstraintKind constraint;
        QString headline;
    };
    const Case cases[] = {
        {"a name taken", "INSERT INTO parent (name) VALUES ('có')", sql::ErrorKind::Constraint,
         sql::ConstraintKind::Unique, "⚠️ Dữ liệu này đã có, không thể lưu trùng.\n"},
        {"an id taken", "INSERT INTO parent (id, name) SELECT id, 'khác' FROM parent", sql::ErrorKind::Constraint,
         sql::ConstraintKind::Unique, "⚠️ Dữ liệu này đã có, không thể lưu trùng.\n"},
        {"a parent that is not there", "INSERT INTO contract (parent_id) VALUES (999)", sql::ErrorKind::Constraint,
         sql::ConstraintKind::ForeignKey, "⚠️ Dữ liệu đang được dùng ở nơi khác, không thể thay đổi.\n"},
        {"a parent still referred to", "DELETE FROM parent",
         sql::ErrorKind::Constraint, sql::ConstraintKind::ForeignKey,
         "⚠️ Dữ liệu đang được dùng ở nơi khác, không thể thay đổi.\n"},
        {"a required value left out", "INSERT INTO contract (required) VALUES (NULL)", sql::ErrorKind::Constraint,
         sql::ConstraintKind::NotNull, "⚠️ Dữ liệu không hợp lệ, không thể lưu.\n"},
        {"a check broken", "INSERT INTO contract (positive) VALUES (-1)", sql::ErrorKind::Constraint,
         sql::ConstraintKind::Check, "⚠️ Dữ liệu không hợp lệ, không thể lưu.\n"},
        {"a column that is not there", "SELECT nothing FROM contract", sql::ErrorKind::Other, sql::ConstraintKind::None,
         "❌ Lỗi cơ sở dữ liệu:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            db().exec(c.sql);
            ADD_FAILURE() << "not refused";
        } catch (const sql::Exception& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.constraint(), c.constraint) << e.what();
            // store_error turns the exception into the user-facing message, and its headline
            // depends on the kind of constraint.
            EXPECT_TRUE(store_error(e).text().startsWith(c.headline)) << store_error(e).text().toStdString();
        }
    }
    // Each refused statement added nothing.
    EXPECT_EQ(count(), 1);  // the row added before, nothing more
}

TEST_P(SqlContract, ARefusedRowLeavesTheTransactionGoingOn) {
    sql::Transaction tx(db(), sql::TransactionBehavior::IMMEDIATE);
    db().exec("INSERT INTO parent (name) VALUES ('một')");
    try {
        db().exec("INSERT INTO parent (name) VALUES ('một')");
        ADD_FAILURE() << "not refused";
    } catch (const sql::Exception& e) {
        // refused_row_only reports that only the duplicate row failed, so the transaction can go
        // on.
        EXPECT_TRUE(refused_row_only(e, db()));
    }
    db().exec("INSERT INTO parent (name) VALUES ('hai')");
    tx.commit();
    // Both 'một' and 'hai' were committed; the refused duplicate was not.
    EXPECT_EQ(db().execAndGet("SELECT COUNT(*) FROM parent").getInt64(), 2);
}

TEST_P(SqlContract, AWriterWaitsInVainForAnotherWritersLockAsBusy) {
    test::ShortBusyWait quick;
    sql::Database holder = connect();
    sql::Database writer = connect();
    // holder takes the write lock first, so the writer's IMMEDIATE begin has to wait for it.
    sql::Transaction held(holder, sql::TransactionBehavior::IMMEDIATE);
    try {
        sql::Transaction tx(writer, sql::TransactionBehavior::IMMEDIATE);
        ADD_FAILURE() << "the second writer got the lock";
    } catch (const sql::Exception& e) {
        EXPECT_EQ(e.kind(), sql::ErrorKind::Busy) << e.what();
        // A busy refusal is not counted as a single refused row.
        EXPECT_FALSE(refused_row_only(e, writer));
        EXPECT_TRUE(store_error(e).text().startsWith("⚠️ Database đang bận, thử lại sau.\n"));
    }
    // The failed begin leaves the writer outside any transaction.
    EXPECT_FALSE(writer.inTransaction());
}

// The file sits in the test's temporary home, so each test starts with a new store and every
// connect() in it reaches the same file.
const StoreKind SQLITE{"SQLite", [](const QString& home) { return open_db(home + "/contract.db"); }};
// The throwaway server of scripts/pg_cluster.sh, in a schema of this test run's own.
const StoreKind POSTGRESQL{
    "PostgreSQL",
    [](const QString&) {
        // This only runs after missing() has returned nothing, because SetUp checks missing()
        // before it connects.
        const std::string server = std::getenv("KOVA_TEST_PG");
        // The schema is named after the process id, so test processes running at the same time on
        // one server do not share tables.
        const std::string schema = "contract_" + std::to_string(::getpid());
        sql::connect_pg(server, busy_timeout_ms())->exec("CREATE SCHEMA IF NOT EXISTS " + schema);
        // The first connection only creates the schema. This connection's search_path sends
        // unqualified table names into that schema.
        return sql::Database(sql::connect_pg(server + " options='-c search_path=" + schema + "'", busy_timeout_ms()));
    },
    []() -> std::optional<std::string> {
        const char* server = std::getenv("KOVA_TEST_PG");
        if (server && *server) return std::nullopt;
        return "KOVA_TEST_PG is not set: start a throwaway server with eval \"$(scripts/pg_cluster.sh start)\"";
    }};
// The name generator takes each parameter's name, so the test instances are named SQLite and
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Stores, SqlContract, ::testing::Values(SQLITE, POSTGRESQL),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kova
