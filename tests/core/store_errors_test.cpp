/*
 * Checks how store failures become user-facing errors and how a second writer meets a busy store.
 * failure_of runs an action and converts whatever it throws through as_store_error, so each case
 * can compare the resulting title, severity and text. One table drives real SQLite failures, locks
 * held by test helpers, and exceptions thrown by hand through the same mapping. Another table
 * shows how severity follows an error's title. The last tests hold the write lock from outside
 * while store write functions run, checking that nothing is written and that a waiting writer
 * builds on what the first one left.
 */
#include <QDir>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/auth/auth.h"
#include "core/common/errors.h"
#include "core/masterdata/categories.h"
#include "core/masterdata/customers.h"
#include "core/masterdata/products.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/shop_info.h"
#include "core/store/sql_errors.h"
#include "core/store/sqlite_store.h"
#include "core/trading/postings.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

// Opening line of every busy-store message; SQLite's own reason comes after it.
const QString BUSY = QStringLiteral("⚠️ Database đang bận, thử lại sau.\n");

// What the user reads for whatever `fn` throws; a call that does not fail fails the test.
StoreError failure_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        // An exception that as_store_error recognises is returned; anything else, or no exception
        // at all, records a failure and returns an empty StoreError so the caller's checks still
        // run.
        if (auto store = as_store_error(e)) return *store;
        ADD_FAILURE() << "not a store failure: " << e.what();
        return StoreError({});
    }
    ADD_FAILURE() << "expected a failure";
    return StoreError({});
}

class StoreErrorsTest : public test::StoreTest {};

TEST_F(StoreErrorsTest, EachSqliteFailureReadsAsItsOwnTextWithSqlitesReason) {
    const qint64 sold = add_product("A", "Một");
    put_on_sales_invoice(sold);
    const QString junk = write_file("rác.db", QByteArray(4096, 'x'));
    const QString store = get_db_path();
    const QString folder = home() + "/kho.db";
    test::ShortBusyWait quick;

    struct Case {
        const char* what;
        std::function<void()> fail;
        QString starts_with;
        QString contains;  // SQLite's reason or the file named
    };
    const Case cases[] = {
        {"write while another writer holds the lock",
         [] {
             test::WriteLockHolder other;
             auto db = get_db();
             // Starting the write transaction while the helper holds the write lock is what fails;
             // no statement runs.
             WriteTx tx(db);
         },
         BUSY, "database is locked"},
        {"open while another program holds the store exclusively",
         [&] {
             // Closing first forces get_db to open a new connection, so this case fails at open
             // rather than on a connection already open.
             close_db();
             test::ExclusiveLockHolder other(store);
             get_db();
         },
         BUSY, "database is locked"},
        {"read on the open connection while another program holds the store exclusively",
         [&] {
             auto db = get_db();
             test::ExclusiveLockHolder other(store);
             db.execAndGet("SELECT COUNT(*) FROM san_pham");
         },
         BUSY, "database is locked"},
        {"delete a product an invoice refers to",
         [&] {
             auto db = get_db();
             // sold is on a sales invoice, so the foreign key refuses the delete and the product
             // stays.
             db.exec("DELETE FROM san_pham WHERE id = " + std::to_string(sold));
         },
         "⚠️ Dữ liệu đang được dùng ở nơi khác, không thể thay đổi.\n", "FOREIGN KEY"},
        {"a second product with the same code",
         [] {
             auto db = get_db();
             db.exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('A', 'Lại A')");
         },
         "⚠️ Dữ liệu này đã có, không thể lưu trùng.\n", "UNIQUE"},
        {"a required value left out",
         [] {
             auto db = get_db();
             db.exec("CREATE TEMP TABLE t (x TEXT NOT NULL)");
             db.exec("INSERT INTO t VALUES (NULL)");
         },
         "⚠️ Dữ liệu không hợp lệ, không thể lưu.\n", "NOT NULL"},
        {"a file that is no database",
         [&] {
             // Points the store at the junk file; the loop resets the path before the next case.
             set_db_path(junk);
             get_db();
         },
         "❌ File dữ liệu bị hỏng hoặc không phải là database.\n" + junk + "\n", "not a database"},
        {"a folder where the file should be",
         [&] {
             // A folder now sits at the path the store is told to open, so the open itself fails.
             QDir().mkpath(folder);
             set_db_path(folder);
             get_db();
         },
         "❌ Không mở được file dữ liệu.\n" + folder + "\n", "unable to open"},
        {"a write through a read-only connection",
         [&] {
             // Opened read-only directly rather than through get_db, so the error comes from the
             // write attempt.
             sql::Database db(store.toStdString(), sql::OPEN_READONLY);
             db.exec("DELETE FROM danh_muc");
         },
         "❌ File dữ liệu chỉ cho đọc, không ghi được.\n", "readonly"},
        {"a disk that is full", [] { throw sql::sqlite_exception("database or disk is full", SQLITE_FULL); },
         "❌ Ổ đĩa đã đầy, không ghi được dữ liệu.\n", "disk is full"},
        {"a failed read or write", [] { throw sql::sqlite_exception("disk I/O error", SQLITE_IOERR_WRITE); },
         "❌ Không đọc/ghi được file dữ liệu.\n", "disk I/O error"},
        {"a damaged file", [] { throw sql::sqlite_exception("database disk image is malformed", SQLITE_CORRUPT); },
         "❌ File dữ liệu bị hỏng hoặc không phải là database.\n", "malformed"},
        {"any other store failure",
         [] {
             auto db = get_db();
             db.exec("SELECT no_such_column FROM san_pham");
         },
         "❌ Lỗi cơ sở dữ liệu:\n", "no_such_column"},
    };
    // The disk-full, I/O and corruption cases throw sqlite_exception directly with a result code,
    // testing the mapping alone; the I/O case passes an extended code, which must still map to the
    // I/O text. Resetting the path on each pass undoes the junk and folder cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_db_path(store);
        const StoreError e = failure_of(c.fail);
        EXPECT_EQ(e.title(), "Lỗi");
        EXPECT_EQ(e.severity(), Severity::Error);
        EXPECT_TRUE(e.text().startsWith(c.starts_with)) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(c.contains)) << e.text().toStdString();
    }
    set_db_path(store);
    // The duplicate-code insert and the refused delete both left the store with its single
    // product.
    EXPECT_EQ(count("san_pham"), 1);
    // An exception that is not a store failure maps to no StoreError at all.
    EXPECT_EQ(as_store_error(std::runtime_error("x")), std::nullopt);
}

TEST(Severity, FollowsTheTitleUnlessTheThrowerNamesOne) {
    struct Case {
        UserError error;
        Severity severity;
    };
    // Without a named severity it follows the title: a leading warning sign still gives Error,
    // some titles give Warning, a leading check mark gives Info. A severity passed to the
    // constructor wins even over a title that would give Error, and refusal() carries the same
    // severity.
    const Case cases[] = {
        {UserError("Lỗi", "a"), Severity::Error},
        {UserError("Không thể xóa", "a"), Severity::Error},
        {UserError("⚠️ Vượt tồn kho", "a"), Severity::Error},
        {UserError("Trống", "a"), Severity::Warning},
        {UserError("Chưa chọn", "a"), Severity::Warning},
        {UserError("Cảnh báo", "a"), Severity::Warning},
        {UserError("✅", "a"), Severity::Info},
        {UserError("✅ Thành công", "a"), Severity::Info},
        {UserError(Severity::Warning, "Lỗi", "a"), Severity::Warning},
        {UserError(Severity::Info, "📜 Lịch sử giá", "a"), Severity::Info},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.severity(), c.severity) << c.error.title().toStdString();
        EXPECT_EQ(c.error.refusal().severity, c.severity);
    }
}

class SecondWriterTest : public test::StoreTest {
protected:
    static ProductForm form(const QString& ma) {
        ProductForm f;
        f.ma_sp = ma;
        f.ten_sp = "Mới";
        return f;
    }
};

TEST_F(SecondWriterTest, MeetsTheBusyStoreBeforeItWritesAnything) {
    const qint64 a = add_product("A", "Một", 1000, 10);
    const qint64 kh = customer_add({"Chị Lan", "", "", "", "", "", "0"});
    const QString before = text("SELECT group_concat(ma_sp || ten_sp || gia_ban || ton_kho) FROM san_pham");
    const QString profile = text("SELECT group_concat(khoa || '=' || gia_tri) FROM cau_hinh");
    test::ShortBusyWait quick;

    struct Case {
        const char* what;
        std::function<void()> write;
    };
    // Each case calls a write function from a different area: products, customers, categories,
    // shop profile, administrator password and a sale.
    const Case cases[] = {
        {"product add", [] { ProductForm f = form("B"); product_add(f); }},
        {"product update", [&] { ProductForm f = form("A"); f.gia_ban = "5000"; product_update(a, f, "x"); }},
        {"products delete", [&] { products_delete({a}); }},
        {"customer delete", [&] { customer_delete(kh); }},
        {"category add", [] { category_add("Đồ uống", "0", ""); }},
        {"shop profile", [] { save_shop_info({{"ten_cua_hang", "Tiệm"}}); }},
        {"administrator password", [] { set_admin_password("mới"); }},
        {"sale", [&] {
             SaleInput in;
             in.cart.push_back(make_cart_line(a, "A", "Một", 1, 1000, 0));
             in.customer = parse_partner_choice("0: Khách lẻ");
             save_sale(in);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lock holder lives for one iteration only, so each case meets a freshly held write
        // lock.
        test::WriteLockHolder other;
        const StoreError e = failure_of(c.write);
        EXPECT_TRUE(e.text().startsWith(BUSY)) << e.text().toStdString();
    }
    // After all refusals, none of what the cases tried to write is present: products, customers,
    // categories, shop profile, invoices and the admin password are as before.
    EXPECT_EQ(text("SELECT group_concat(ma_sp || ten_sp || gia_ban || ton_kho) FROM san_pham"), before);
    EXPECT_EQ(count("khach_hang"), 1);
    EXPECT_EQ(count("danh_muc", "ten_danh_muc = 'Đồ uống'"), 0);
    EXPECT_EQ(text("SELECT group_concat(khoa || '=' || gia_tri) FROM cau_hinh"), profile);
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_TRUE(admin_password_unset());
}

// A writer that reads first and writes later must not have read a state that another writer
// changes meanwhile: it waits for the other to finish and then works on what that one left.
TEST_F(SecondWriterTest, WaitsForTheFirstAndWritesOnWhatItLeft) {
    const qint64 a = add_product("A", "Một", 1000, 10);
    // The main thread goes on only once the first writer holds the write lock and has made its
    // uncommitted change; otherwise the second writer could run first.
    std::atomic<bool> holding{false};
    std::thread first([&] {
        auto db = get_db();
        db.exec("BEGIN IMMEDIATE");
        db.exec("UPDATE san_pham SET gia_nhap = 700 WHERE ma_sp = 'A'");
        holding = true;
        // Holds the lock for 300 ms, below the default wait noted below, so the second writer's
        // wait must succeed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        db.exec("COMMIT");
    });
    while (!holding) std::this_thread::yield();
    // Read while the first writer's change is uncommitted, so the form carries the purchase price
    // as it was before that change.
    ProductForm f = product_to_form(*product_get(a));
    f.gia_nhap = "900";
    // product_update must wait for the commit and, as the history check below shows, read the row
    // again inside its own transaction.
    EXPECT_NO_THROW(product_update(a, f, "x"));  // within the default wait of 3 s
    first.join();
    EXPECT_EQ(text("SELECT gia_nhap FROM san_pham"), "900.0");
    // The history row records the price the first writer had left, not the one read before it.
    EXPECT_EQ(text("SELECT gia_cu || '>' || gia_moi FROM lich_su_gia WHERE truong = 'gia_nhap'"), "700.0>900.0");
}

}  // namespace
}  // namespace kova
