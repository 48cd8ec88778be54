/*
 * Gives tests on the SQLite store a fresh database in the temporary home, quick SQL and row-making
 * helpers, and holders that change the store's behaviour while they live. The lock holders keep a
 * second connection locked, so the code under test meets a busy store. StoreSizeLimit caps the
 * pages of connections opened after it, and ShortBusyWait swaps the busy timeout and puts the old
 * one back.
 */
#include "support/store_fixture.h"

#include <QFile>
#include <QStringList>
#include <sqlite3.h>
#include <string>

#include "core/store/db.h"
#include "core/store/schema.h"

namespace kova::test {

void StoreTest::SetUp() {
    TempHomeTest::SetUp();
    init_database();
}

void StoreTest::exec(const QString& sql) {
    auto db = get_db();
    db.exec(sql.toStdString());
}

QString StoreTest::text(const QString& sql) {
    auto db = get_db();
    sql::Statement st(db, sql.toStdString());
    if (!st.executeStep()) return {};
    return qtext(st.getColumn(0));
}

void StoreTest::fill_products(int n) {
    auto db = get_db();
    // One transaction holds all n rows. Products are named SP0000, SP0001 and so on, with gia_ban
    // 1000 × i, so SP0000 costs 0.
    WriteTx tx(db);
    sql::Statement ins(db, "INSERT INTO san_pham (ma_sp, ten_sp, gia_ban) VALUES (?, ?, ?)");
    for (int i = 0; i < n; ++i) {
        bind_text(ins, 1, QStringLiteral("SP%1").arg(i, 4, 10, QChar('0')));
        bind_text(ins, 2, QStringLiteral("Sản phẩm số %1 với một cái tên khá dài").arg(i));
        ins.bind(3, 1000.0 * i);
        ins.exec();
        ins.reset();
    }
    tx.commit();
}

qint64 StoreTest::count(const QString& table, const QString& where) {
    return text("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where)).toLongLong();
}

void StoreTest::add_unreadable_cash_row(const QString& path) {
    qint64 pages = 0, page_size = 0;
    {
        sql::Database db(path.toStdString(), sql::OPEN_READWRITE);
        // DELETE mode writes changes into the main file itself, so the file edit below finds the
        // new row's pages there.
        db.exec("PRAGMA journal_mode = DELETE");
        pages = db.execAndGet("PRAGMA page_count").getInt64();
        page_size = db.execAndGet("PRAGMA page_size").getInt64();
        // A file without free pages puts the overflow pages after the last one it had.
        ASSERT_EQ(db.execAndGet("PRAGMA freelist_count").getInt64(), 0);
        // printf('%.20000c', 'g') gives 20000 'g' characters, more than one page holds, so the row
        // spills onto overflow pages added after the old end.
        db.exec("INSERT INTO thu_chi (loai, so_tien, ghi_chu) VALUES ('thu', 5, printf('%.20000c', 'g'))");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), pages * page_size);
    // The pages past the old end are the ones the insert added. In an overflow page the first four
    // bytes give the next page's number, so overwriting them makes the row unreadable.
    for (qint64 at = pages * page_size; at < f.size(); at += page_size) {
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write(QByteArray(4, '\x7f')), 4);  // the next page of the chain: far beyond the file
    }
}

QString StoreTest::dump_store(const QString& path) {
    sql::Database db(path.toStdString(), sql::OPEN_READONLY);
    QStringList tables;
    sql::Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
                                "ORDER BY name");
    while (names.executeStep()) tables << qtext(names.getColumn(0));
    QString out;
    for (const QString& table : tables) {
        sql::Statement rows(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").toStdString());
        while (rows.executeStep()) {
            QStringList cells;
            for (int i = 0; i < rows.getColumnCount(); ++i)
                cells << (rows.getColumn(i).isNull() ? QStringLiteral("NULL") : qtext(rows.getColumn(i)));
            out += table + ": " + cells.join(" | ") + "\n";
        }
    }
    return out;
}

qint64 StoreTest::add_product(const QString& ma, const QString& ten, double gia_ban, qint64 ton_kho,
                              qint64 ton_toi_thieu) {
    auto db = get_db();
    sql::Statement st(db, "INSERT INTO san_pham (ma_sp, ten_sp, gia_ban, ton_kho, ton_toi_thieu) VALUES (?, ?, ?, ?, ?)");
    bind_text(st, 1, ma);
    bind_text(st, 2, ten);
    st.bind(3, gia_ban);
    st.bind(4, int64_t(ton_kho));
    st.bind(5, int64_t(ton_toi_thieu));
    st.exec();
    return db.getLastInsertRowid();
}

qint64 StoreTest::put_on_sales_invoice(qint64 sp_id, std::optional<qint64> kh_id) {
    auto db = get_db();
    // The number follows the current count: with two invoices stored, the new one is HDX-TEST-3.
    const qint64 n = db.execAndGet("SELECT COUNT(*) FROM hoa_don_xuat").getInt64() + 1;
    sql::Statement hd(db, "INSERT INTO hoa_don_xuat (ma_hd, kh_id) VALUES (?, ?)");
    hd.bind(1, "HDX-TEST-" + std::to_string(n));
    if (kh_id) hd.bind(2, int64_t(*kh_id));
    else hd.bind(2);
    hd.exec();
    const int64_t hd_id = db.getLastInsertRowid();
    if (sp_id > 0) {
        sql::Statement line(db, "INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) "
                                   "VALUES (?, ?, 1, 1000, 1000)");
        line.bind(1, hd_id);
        line.bind(2, int64_t(sp_id));
        line.exec();
    }
    return hd_id;
}

// BEGIN IMMEDIATE takes the write lock at once and keeps it until the destructor rolls back, so
// other writers find the store busy meanwhile.
WriteLockHolder::WriteLockHolder() : db_(open_store()) { db_.exec("BEGIN IMMEDIATE"); }
WriteLockHolder::~WriteLockHolder() { db_.exec("ROLLBACK"); }

ExclusiveLockHolder::ExclusiveLockHolder(const QString& path) : db_(path.toStdString(), sql::OPEN_READWRITE) {
    // In EXCLUSIVE locking mode the lock that BEGIN EXCLUSIVE takes stays after COMMIT, which
    // shuts readers out too until this connection closes.
    db_.exec("PRAGMA locking_mode = EXCLUSIVE");
    db_.exec("BEGIN EXCLUSIVE");
    db_.exec("COMMIT");  // the lock stays with the connection
}

namespace {

int size_limit_pages = 0;

// Runs as an auto extension on each new connection and sets max_page_count to the cap
// StoreSizeLimit computed, so writes beyond it fail as a full database.
int limit_store_size(sqlite3* db, char**, const sqlite3_api_routines*) {
    const std::string sql = "PRAGMA max_page_count = " + std::to_string(size_limit_pages);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

// Registering and cancelling must pass the same function pointer, so both get it from here.
void (*limit_entry())() { return reinterpret_cast<void (*)()>(&limit_store_size); }

}  // namespace

StoreSizeLimit::StoreSizeLimit(int spare_pages) {
    auto db = get_db();
    // The cap is the current page count plus spare_pages: 100 pages now with 5 spare allows 105.
    size_limit_pages = db.execAndGet("PRAGMA page_count").getInt() + spare_pages;
    sqlite3_auto_extension(limit_entry());
}

StoreSizeLimit::~StoreSizeLimit() { sqlite3_cancel_auto_extension(limit_entry()); }

ShortBusyWait::ShortBusyWait(int ms) : before_(busy_timeout_ms()) { set_busy_timeout_ms(ms); }
ShortBusyWait::~ShortBusyWait() { set_busy_timeout_ms(before_); }

}  // namespace kova::test
