/*
 * Tests sinh_ma_hd, which builds the next document number as prefix, date of the fixed clock and a
 * numeric tail, reading existing numbers through the connection it is given. Each test gets a
 * fresh home and database from TempHomeTest and init_database, with the clock fixed on 2025-03-10,
 * so every expected number carries that date. Rows go straight into the tables through insert, and
 * sinh_ma_hd must then find the greatest tail for exactly that prefix and day in the prefix's own
 * table.
 */
#include "core/common/clock.h"
#include "core/store/db.h"
#include "core/store/numbering.h"
#include "core/store/schema.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class NumberingTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        init_database();
        // Half a minute before midnight, yet every expected number below still carries 2025-03-10.
        set_fixed_now(QDateTime(QDate(2025, 3, 10), QTime(23, 59, 30)));
    }

    // Table and column are spliced into the text because placeholders can only stand for values;
    // the number itself goes in as bound parameter 1.
    static void insert(sql::Database& db, const char* table, const char* column, const QString& number) {
        sql::Statement ins(db, std::string("INSERT INTO ") + table + " (" + column + ") VALUES (?)");
        bind_text(ins, 1, number);
        ins.exec();
    }
};

TEST_F(NumberingTest, NextSalesNumberFollowsTheGreatestOfTheDay) {
    struct Case {
        const char* what;
        QStringList stored;
        QString expected;
    };
    // The tail is compared as a number: in the past 10000 case a text comparison would rank 9999
    // above 10000, but the expected next is 10001, and 0500 does not win either.
    const QList<Case> cases = {
        {"first of the day", {}, "HDX-2025-03-10-0001"},
        {"gaps from deleted invoices", {"HDX-2025-03-10-0002", "HDX-2025-03-10-0007", "HDX-2025-03-10-0001"},
         "HDX-2025-03-10-0008"},
        {"yesterday and tomorrow do not count", {"HDX-2025-03-09-0042", "HDX-2025-03-11-0005"},
         "HDX-2025-03-10-0001"},
        {"past 9999", {"HDX-2025-03-10-9998", "HDX-2025-03-10-9999"}, "HDX-2025-03-10-10000"},
        {"past 10000", {"HDX-2025-03-10-9999", "HDX-2025-03-10-10000", "HDX-2025-03-10-0500"},
         "HDX-2025-03-10-10001"},
        {"tails that are not numbers are ignored",
         {"HDX-2025-03-10-0003", "HDX-2025-03-10-0009a", "HDX-2025-03-10-abc", "HDX-2025-03-10-"},
         "HDX-2025-03-10-0004"},
        {"other case and longer prefixes are other documents",
         {"hdx-2025-03-10-0050", "HDXX-2025-03-10-0060", "HDX-2025-03-100-0070", "HDX-2025-03-10-0002"},
         "HDX-2025-03-10-0003"},
    };
    for (const Case& c : cases) {
        auto db = get_db();
        // Each case empties the table first, so numbers stored by the previous case cannot raise
        // the greatest tail.
        db.exec("DELETE FROM hoa_don_xuat");
        for (const QString& n : c.stored) insert(db, "hoa_don_xuat", "ma_hd", n);
        EXPECT_EQ(sinh_ma_hd("HDX", db), c.expected) << c.what;
    }
}

TEST_F(NumberingTest, EachPrefixNumbersItsOwnTable) {
    struct Target {
        QString prefix;
        const char* table;
        const char* column;
    };
    const QList<Target> targets = {
        {"HDN", "hoa_don_nhap", "ma_hd"}, {"HDX", "hoa_don_xuat", "ma_hd"}, {"PTN", "phieu_tra_nhap", "ma_pt"},
        {"PTB", "phieu_tra_ban", "ma_pt"}, {"BG", "bao_gia", "ma_bg"},
    };
    for (const Target& t : targets) {
        auto db = get_db();
        // The transaction is never committed, so the 0041 rows placed in the other tables are
        // undone; without that the next target's own table would already hold 0041 and expect 0042
        // instead of 0006.
        sql::Transaction tx(db);
        // The same prefix written into every other table must not count.
        for (const Target& other : targets)
            if (other.table != t.table) insert(db, other.table, other.column, t.prefix + "-2025-03-10-0041");
        insert(db, t.table, t.column, t.prefix + "-2025-03-10-0005");
        EXPECT_EQ(sinh_ma_hd(t.prefix, db), t.prefix + "-2025-03-10-0006") << t.table;
    }  // rolled back
}

TEST_F(NumberingTest, OtherPrefixesAreLookedUpAmongSalesInvoicesLiterally) {
    auto db = get_db();
    // With LIKE, '_' would match the 'A' and the prefix would pick up 0009.
    insert(db, "hoa_don_xuat", "ma_hd", "XAY-2025-03-10-0009");
    insert(db, "hoa_don_xuat", "ma_hd", "X_Y-2025-03-10-0002");
    // The greater 0030 in hoa_don_nhap is not counted: per this test's name, a prefix outside the
    // listed ones is looked up only in hoa_don_xuat.
    insert(db, "hoa_don_nhap", "ma_hd", "X_Y-2025-03-10-0030");
    EXPECT_EQ(sinh_ma_hd("X_Y", db), "X_Y-2025-03-10-0003");
}

// A number taken inside an open transaction sees the rows that transaction has written, so two
// saves in one transaction do not get the same number.
TEST_F(NumberingTest, UncommittedRowsOfTheSameConnectionCount) {
    auto db = get_db();
    {
        sql::Transaction tx(db);
        EXPECT_EQ(sinh_ma_hd("HDN", db), "HDN-2025-03-10-0001");
        insert(db, "hoa_don_nhap", "ma_hd", sinh_ma_hd("HDN", db));
        EXPECT_EQ(sinh_ma_hd("HDN", db), "HDN-2025-03-10-0002");
    }  // rolled back
    // After the rollback the 0001 row is gone, so 0001 is handed out again.
    EXPECT_EQ(sinh_ma_hd("HDN", db), "HDN-2025-03-10-0001");
}

// With bao_gia dropped the lookup for BG cannot run, and the sql::Exception must reach the caller
// instead of a made-up first number.
TEST_F(NumberingTest, StoreErrorsReachTheCaller) {
    auto db = get_db();
    db.exec("DROP TABLE bao_gia");
    EXPECT_THROW(sinh_ma_hd("BG", db), sql::Exception);
}

}  // namespace
}  // namespace kova
