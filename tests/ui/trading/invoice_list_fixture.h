/*
 * Sets up a fixture on top of PageTest. It adds one customer and one supplier, writes sales and
 * purchase invoices straight into their tables with prepared statements, and reads the invoice
 * list page back as text. Tests fill the store before opening a page, so the rows written here are
 * the rows the page loads. shown, numbers and summary read the view and the label of the
 * InvoiceListPage found under the current page. select_numbers picks rows by the value in their
 * first column.
 */
#pragma once
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include "core/store/db.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/shell/datepicker.h"
#include "ui/trading/invoice_list_page.h"
#include "ui/trading/later_payment_dialog.h"

namespace kova::test {

// The real main window on the sales or purchase list (clock: Monday 2026-03-09 10:00), with
// invoices written straight into the store the way the postings leave them.
class InvoiceListPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // Runs after the base setup; lan_ and hai_long_ keep the new ids for the sale and purchase
        // helpers.
        lan_ = add_partner("khach_hang", "ten_kh", "Chị Lan");
        hai_long_ = add_partner("nha_cung_cap", "ten_ncc", "Công ty Hải Long");
    }

    static qint64 add_partner(const QString& table, const QString& column, const QString& name) {
        exec(QString("INSERT INTO %1 (%2) VALUES ('%3')").arg(table, column, name));
        // Takes the largest id in the table as the id of the row just inserted.
        return text("SELECT MAX(id) FROM " + table).toLongLong();
    }
    // A sales invoice; kh 0 is the walk-in customer. thue_vat follows from the amounts.
    static qint64 sale(const QString& ma, const QString& ngay, qint64 kh, double tong, double thue, double paid,
                       const QString& note = {}) {
        return invoice("hoa_don_xuat", "ngay_ban", "kh_id", ma, ngay, kh, tong, thue, paid, note);
    }
    static qint64 purchase(const QString& ma, const QString& ngay, qint64 ncc, double tong, double thue, double paid,
                           const QString& note = {}) {
        return invoice("hoa_don_nhap", "ngay_nhap", "ncc_id", ma, ngay, ncc, tong, thue, paid, note);
    }

    ui::InvoiceListPage* list() const { return page()->findChild<ui::InvoiceListPage*>(); }
    QAbstractItemView* tree() const { return list()->view(); }
    // Rows as the table shows them, cells joined by '|'.
    QStringList shown() const {
        QStringList out;
        for (int r = 0; r < rows(tree()); ++r) {
            QStringList cells;
            for (int c = 0; c < tree()->model()->columnCount(); ++c) cells << cell(tree(), r, c);
            out << cells.join('|');
        }
        return out;
    }
    // The first column of every shown row.
    QStringList numbers() const {
        QStringList out;
        for (int r = 0; r < rows(tree()); ++r) out << cell(tree(), r, 0);
        return out;
    }
    QString summary() const { return list()->summary_label()->text(); }
    void select_numbers(std::initializer_list<QString> numbers) const {
        // Starts from an empty selection, then adds each number's whole row in the given order; a
        // number that is not found stops the helper with a failed assertion.
        tree()->clearSelection();
        for (const QString& n : numbers) {
            const int r = find_row(tree(), 0, n);
            ASSERT_GE(r, 0) << n.toStdString();
            tree()->selectionModel()->select(tree()->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    qint64 lan_ = 0, hai_long_ = 0;

private:
    static qint64 invoice(const QString& table, const QString& date_col, const QString& partner_col, const QString& ma,
                          const QString& ngay, qint64 partner, double tong, double thue, double paid,
                          const QString& note) {
        auto db = get_db();
        sql::Statement q(db, QString("INSERT INTO %1 (ma_hd, %2, %3, tong_tien, tien_thue, thue_vat, da_thanh_toan, "
                                        "ghi_chu) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                                    .arg(table, date_col, partner_col)
                                    .toStdString());
        bind_text(q, 1, ma);
        bind_text(q, 2, ngay);
        // Partner 0 leaves parameter 3 unbound, so the invoice has no partner; the list shows it
        // as the walk-in customer on sales and as '?' on purchases.
        if (partner) q.bind(3, int64_t(partner));
        q.bind(4, tong);
        q.bind(5, thue);
        // The rate is thue as a percentage of tong, guarded for tong 0. For example, 9,000 on
        // 108,000 stores 8.33..., which the list shows as 8%.
        q.bind(6, tong > 0 ? thue / tong * 100 : 0.0);
        q.bind(7, paid);
        bind_text(q, 8, note);
        q.exec();
        // Returns the new row's id, which tests use to reach the invoice later, as in deleting a
        // listed invoice.
        return db.getLastInsertRowid();
    }
};

}  // namespace kova::test
