#pragma once
#include <QString>
#include <QStringList>

#include "core/trading/cart.h"
#include "support/books.h"
#include "support/temp_home.h"

namespace kova::test {

// A fresh store on a fixed clock (2025-03-01 10:00 local), with helpers to set rows up directly and
// to read back what a posting wrote as plain text rows ("a|b|c"), so a whole table compares at once.
// After each passing test the store's books are checked (support/books.h), stock against what
// add_product and set_stock gave each product.
class PostingTest : public TempHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Tests that floor stock on purpose leave out the stock rule; tests that write rows by hand
    // that no posting would write leave out the books altogether.
    enum class Books { Checked, StockUnchecked, Unchecked };
    void check_books_after(Books b) { books_ = b; }

    static void exec(const QString& sql);
    static QString text(const QString& sql);  // first column of the first row, "" when none
    static double number(const QString& sql);
    static qint64 count(const QString& table, const QString& where = QString());

    static qint64 add_product(const QString& ma, const QString& ten, double gia_ban, qint64 ton_kho,
                              double thue_vat = 0, const QString& ma_vach = QString(),
                              const QString& barcode = QString());
    static qint64 add_customer(const QString& ten);
    static qint64 add_supplier(const QString& ten);
    static qint64 stock(qint64 sp_id);
    static void set_stock(qint64 sp_id, qint64 ton_kho);

    // A cart line for a stored product at the given price (its VAT from the store).
    static CartLine line(qint64 sp_id, qint64 qty, double price);

    // Rows of a query, each row's columns joined by '|'.
    static QStringList rows(const QString& sql);
    // loai|doi_tac_id|so_tien|da_tra|trang_thai|ghi_chu|ngay_phat_sinh, by id
    static QStringList debts();
    // loai|so_tien|ngay|nguon|ghi_chu, by id
    static QStringList cash();
    // Every table a posting touches, whole rows: to show that a refusal changed nothing.
    static QStringList dump_store();

    // What the returns page writes for a customer return of `qty` units of one product of a sale
    // (stock raised), and for a supplier return of a purchase (stock lowered, not below 0).
    static void customer_return(qint64 hd_xuat_id, qint64 sp_id, qint64 qty, double don_gia);
    static void supplier_return(qint64 hd_nhap_id, qint64 sp_id, qint64 qty, double don_gia);

private:
    Books books_ = Books::Checked;
    static StockBaseline baseline_;
};

}  // namespace kova::test
