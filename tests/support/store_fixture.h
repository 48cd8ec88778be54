#pragma once
#include <QString>
#include <optional>

#include "core/store/sql.h"
#include "support/temp_home.h"

namespace kova::test {

// A fresh store in the test's own HOME, with small helpers to set rows up and read them back.
class StoreTest : public TempHomeTest {
protected:
    void SetUp() override;

    static void exec(const QString& sql);
    // The first column of the first row as text ("" when there is no row / NULL).
    static QString text(const QString& sql);
    static qint64 count(const QString& table, const QString& where = QString());
    // Every row of every table of the store file at `path`, one line per row, tables by name and
    // rows by rowid: two stores with equal dumps hold the same data. The AUTOINCREMENT counters
    // are left out: every start of the program moves them (its seeding inserts are ignored ones).
    static QString dump_store(const QString& path);
    // Inserts a product row and returns its id.
    static qint64 add_product(const QString& ma, const QString& ten, double gia_ban = 0,
                              qint64 ton_kho = 0, qint64 ton_toi_thieu = 5);
    // `n` products with long names (codes SP0000, SP0001, …), so the store spans many pages.
    static void fill_products(int n);
    // Adds a cash row with a long note to the store file at `path` (left in rollback-journal
    // mode), then breaks the chain of overflow pages the note spills onto: row counts still
    // read, that row does not, and only SQLite's integrity check finds the damage up front.
    static void add_unreadable_cash_row(const QString& path);
    // A sales invoice with one line of the product, so the product cannot be deleted.
    static qint64 put_on_sales_invoice(qint64 sp_id, std::optional<qint64> kh_id = std::nullopt);
};

// Holds the store's write lock from a second connection while it lives, so that every writer
// of the test meets a busy store.
class WriteLockHolder {
public:
    WriteLockHolder();
    ~WriteLockHolder();

private:
    sql::Database db_;
};

// Holds the store at `path` the way another program can: exclusive locking mode, so not even a
// reader gets in while it lives.
class ExclusiveLockHolder {
public:
    explicit ExclusiveLockHolder(const QString& path);

private:
    sql::Database db_;
};

// Every connection opened while it lives may let the store grow by `spare_pages` pages at most
// (PRAGMA max_page_count, set as the connection opens), so writing more meets SQLite's own
// "database or disk is full", as on a full disk. Connections opened before are not limited.
class StoreSizeLimit {
public:
    explicit StoreSizeLimit(int spare_pages);
    ~StoreSizeLimit();
    StoreSizeLimit(const StoreSizeLimit&) = delete;
    StoreSizeLimit& operator=(const StoreSizeLimit&) = delete;
};

// Shortens how long connections wait for a lock while it lives, so a busy store is reported at once.
class ShortBusyWait {
public:
    explicit ShortBusyWait(int ms = 50);
    ~ShortBusyWait();

private:
    int before_;
};

}  // namespace kova::test
