/*
 * Implements the PostingTest fixture. SetUp gives each test a fresh database on a fixed clock, the
 * add_ and set_ helpers write rows directly while keeping a per-product stock baseline, and the
 * read helpers flatten query results into "a|b|c" strings. TearDown hands that baseline to
 * check_books. The return helpers write a note, its line and the stock change inside one
 * transaction. The baseline is static so the static helpers can update it, which is why SetUp must
 * clear it before each test.
 */
#include "core/trading/posting_fixture.h"

#include "core/common/clock.h"
#include "core/store/db.h"
#include "core/store/numbering.h"
#include "core/store/schema.h"

namespace kova::test {

// Product id to the stock the helpers gave it; TearDown passes it to check_books for the stock
// rule.
StockBaseline PostingTest::baseline_;

void PostingTest::SetUp() {
    TempHomeTest::SetUp();
    // Cleared each test, since a static member outlives any one fixture object.
    baseline_.clear();
    init_database();
    // Every date a posting writes follows this local time until a test moves the clock.
    set_fixed_now(QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0)));
}

void PostingTest::TearDown() {
    // Books are checked only when the test has not already failed, so one failure does not bring a
    // second report. StockUnchecked passes no baseline, which leaves out the stock rule alone.
    if (books_ != Books::Unchecked && !HasFailure()) {
        auto db = get_db();
        EXPECT_EQ(check_books(db, books_ == Books::Checked ? &baseline_ : nullptr), QStringList());
    }
    TempHomeTest::TearDown();
}

void PostingTest::exec(const QString& sql) {
    auto db = get_db();
    db.exec(sql.toStdString());
}

QString PostingTest::text(const QString& sql) {
    const QStringList r = rows(sql);
    // A NULL first column comes back as the text "NULL", and a value that itself contains '|' is
    // cut at it.
    return r.isEmpty() ? QString() : r.first().section('|', 0, 0);
}

double PostingTest::number(const QString& sql) {
    auto db = get_db();
    sql::Statement q(db, sql.toStdString());
    // No row reads as 0, so an empty result needs no special case.
    return q.executeStep() ? q.getColumn(0).getDouble() : 0.0;
}

qint64 PostingTest::count(const QString& table, const QString& where) {
    return static_cast<qint64>(
        number("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where)));
}

qint64 PostingTest::add_product(const QString& ma, const QString& ten, double gia_ban, qint64 ton_kho,
                                double thue_vat, const QString& ma_vach, const QString& barcode) {
    auto db = get_db();
    sql::Statement q(db,
                        "INSERT INTO san_pham (ma_sp, ten_sp, gia_ban, gia_nhap, ton_kho, thue_vat, ma_vach, barcode) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    bind_text(q, 1, ma);
    bind_text(q, 2, ten);
    q.bind(3, gia_ban);
    // The purchase price is set to 70 % of the sale price: 50,000 gives 35,000.
    q.bind(4, gia_ban * 0.7);
    q.bind(5, static_cast<int64_t>(ton_kho));
    q.bind(6, thue_vat);
    bind_text(q, 7, ma_vach);
    bind_text(q, 8, barcode);
    q.exec();
    // The starting stock is recorded as given, not as something a posting moved.
    baseline_[db.getLastInsertRowid()] = ton_kho;
    return db.getLastInsertRowid();
}

qint64 PostingTest::add_customer(const QString& ten) {
    auto db = get_db();
    sql::Statement q(db, "INSERT INTO khach_hang (ten_kh) VALUES (?)");
    bind_text(q, 1, ten);
    q.exec();
    return db.getLastInsertRowid();
}

qint64 PostingTest::add_supplier(const QString& ten) {
    auto db = get_db();
    sql::Statement q(db, "INSERT INTO nha_cung_cap (ten_ncc) VALUES (?)");
    bind_text(q, 1, ten);
    q.exec();
    return db.getLastInsertRowid();
}

qint64 PostingTest::stock(qint64 sp_id) {
    return static_cast<qint64>(number(QString("SELECT ton_kho FROM san_pham WHERE id = %1").arg(sp_id)));
}

void PostingTest::set_stock(qint64 sp_id, qint64 ton_kho) {
    // The baseline moves by the same difference as the stock. For example, after a sale takes 2 of
    // a product added with 10 (stock 8), setting it to 0 moves its baseline by -8, from 10 to 2.
    baseline_[sp_id] += ton_kho - stock(sp_id);
    exec(QString("UPDATE san_pham SET ton_kho = %1 WHERE id = %2").arg(ton_kho).arg(sp_id));
}

CartLine PostingTest::line(qint64 sp_id, qint64 qty, double price) {
    // Code, name and VAT rate come from the stored product; only quantity and price are the
    // caller's.
    const auto p = find_product(sp_id);
    EXPECT_TRUE(p.has_value());
    return make_cart_line(sp_id, p->ma_sp, p->ten_sp, qty, price, p->thue_vat);
}

QStringList PostingTest::rows(const QString& sql) {
    auto db = get_db();
    sql::Statement q(db, sql.toStdString());
    QStringList out;
    while (q.executeStep()) {
        QStringList cols;
        for (int i = 0; i < q.getColumnCount(); ++i) {
            const sql::Column c = q.getColumn(i);
            // Nulls read "NULL" so they differ from empty text. REAL values print with up to 15
            // significant digits and no trailing zeros, so 108000.0 reads "108000" and 987.6 stays
            // "987.6".
            if (c.isNull()) cols << "NULL";
            else if (c.isFloat()) cols << QString::number(c.getDouble(), 'g', 15);
            else cols << qtext(c);
        }
        out << cols.join('|');
    }
    return out;
}

QStringList PostingTest::debts() {
    return rows("SELECT loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, ngay_phat_sinh FROM cong_no ORDER BY id");
}

QStringList PostingTest::cash() {
    return rows("SELECT loai, so_tien, ngay, nguon, ghi_chu FROM thu_chi ORDER BY id");
}

QStringList PostingTest::dump_store() {
    QStringList out;
    for (const char* table : {"san_pham", "hoa_don_xuat", "chi_tiet_xuat", "hoa_don_nhap", "chi_tiet_nhap", "cong_no",
                              "thu_chi", "phieu_tra_ban", "chi_tiet_tra_ban", "phieu_tra_nhap", "chi_tiet_tra_nhap"}) {
        // A header row per table means a row that moved from one table to another changes the
        // dump.
        out << QString("== ") + table;
        out << rows(QString("SELECT * FROM %1 ORDER BY rowid").arg(table));
    }
    return out;
}

void PostingTest::customer_return(qint64 hd_xuat_id, qint64 sp_id, qint64 qty, double don_gia) {
    auto db = get_db();
    // The note, its line and the stock change are written together, committed only at the end.
    sql::Transaction tx(db);
    sql::Statement note(db, "INSERT INTO phieu_tra_ban (ma_pt, ngay_tra, hd_xuat_id, tong_tien) VALUES (?, ?, ?, ?)");
    // The note number is drawn from the same numbering as invoices, under its own prefix.
    bind_text(note, 1, sinh_ma_hd("PTB", db));
    bind_text(note, 2, today_iso());
    note.bind(3, static_cast<int64_t>(hd_xuat_id));
    note.bind(4, qty * don_gia);
    note.exec();
    sql::Statement l(db, "INSERT INTO chi_tiet_tra_ban (pt_ban_id, sp_id, so_luong, don_gia, thanh_tien) "
                            "VALUES (?, ?, ?, ?, ?)");
    // The line finds its note through the last inserted row id, so it must be inserted straight
    // after the note.
    l.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
    l.bind(2, static_cast<int64_t>(sp_id));
    l.bind(3, static_cast<int64_t>(qty));
    l.bind(4, don_gia);
    l.bind(5, qty * don_gia);
    l.exec();
    // A customer return puts the units back with no upper bound.
    sql::Statement up(db, "UPDATE san_pham SET ton_kho = ton_kho + ? WHERE id = ?");
    up.bind(1, static_cast<int64_t>(qty));
    up.bind(2, static_cast<int64_t>(sp_id));
    up.exec();
    tx.commit();
}

void PostingTest::supplier_return(qint64 hd_nhap_id, qint64 sp_id, qint64 qty, double don_gia) {
    auto db = get_db();
    sql::Transaction tx(db);
    sql::Statement note(db, "INSERT INTO phieu_tra_nhap (ma_pt, hd_nhap_id, ncc_id, tong_tien) "
                               "VALUES (?, ?, (SELECT ncc_id FROM hoa_don_nhap WHERE id = ?), ?)");
    bind_text(note, 1, sinh_ma_hd("PTN", db));
    note.bind(2, static_cast<int64_t>(hd_nhap_id));
    note.bind(3, static_cast<int64_t>(hd_nhap_id));
    note.bind(4, qty * don_gia);
    note.exec();
    sql::Statement l(db, "INSERT INTO chi_tiet_tra_nhap (pt_nhap_id, sp_id, so_luong, don_gia, thanh_tien) "
                            "VALUES (?, ?, ?, ?, ?)");
    l.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
    l.bind(2, static_cast<int64_t>(sp_id));
    l.bind(3, static_cast<int64_t>(qty));
    l.bind(4, don_gia);
    l.bind(5, qty * don_gia);
    l.exec();
    // Stock is floored at 0: returning 5 with 3 in stock leaves 0, not -2.
    sql::Statement up(db, "UPDATE san_pham SET ton_kho = MAX(0, ton_kho - ?) WHERE id = ?");
    up.bind(1, static_cast<int64_t>(qty));
    up.bind(2, static_cast<int64_t>(sp_id));
    up.exec();
    tx.commit();
}

}  // namespace kova::test
