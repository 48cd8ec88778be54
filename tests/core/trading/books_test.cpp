/*
 * Tests test::check_books, which returns one text for each broken rule of the books, and
 * test::stock_baseline, the stock each product held before any document. SetUp posts a purchase, a
 * discounted sale, a debt repayment and an unrelated cash entry through the real posting
 * functions. The first test shows that this state passes. The second damages it with one SQL
 * statement at a time inside a savepoint, expects the matching fault text, and rolls back so no
 * case sees another's damage.
 */
#include "support/books.h"

#include "core/ledgers/cashbook.h"
#include "core/ledgers/debts.h"
#include "core/store/db.h"
#include "core/trading/postings.h"
#include "core/trading/posting_fixture.h"

namespace kova {
namespace {

using test::check_books;
using test::StockBaseline;

// A day of real postings, then one fault at a time written by hand: each rule must name it.
class BooksTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        a = add_product("A", "Áo", 12345, 20, 10);
        b = add_product("B", "Bút", 9000, 0, 0);
        const qint64 kh = add_customer("Chị Lan");
        const qint64 ncc = add_supplier("Đại Phát");

        PurchaseInput buy;
        buy.cart = {line(b, 5, 7000)};
        buy.supplier = Partner{ncc, "Đại Phát"};
        buy.paid = 10000;
        save_purchase(buy);

        SaleInput sell;
        sell.cart = {line(a, 3, 12345), line(b, 2, 9000)};
        sell.customer = Partner{kh, "Chị Lan"};
        sell.discount_pct = 10;
        sell.paid = 20000;
        save_sale(sell);
        repay_debt(DebtKind::Customer,
                   static_cast<qint64>(number("SELECT id FROM cong_no WHERE loai = 'khach_hang'")), "Chị Lan", "5000");
        // A number that merely starts like the sale's is another document.
        add_cash_entry({"thu", "", "777", "ban_hang", "Bán hàng HDX-2025-03-01-00010"});
    }

    qint64 a = 0, b = 0;
};

TEST_F(BooksTest, PostingsKeepTheBooksAndTheBaselineIsTheStockBeforeThem) {
    auto db = get_db();
    const StockBaseline base = test::stock_baseline(db);
    // The baseline gives the stock before the postings, A at 20 and B at 0, although the sale and
    // the purchase have since moved both.
    EXPECT_EQ(base, (StockBaseline{{a, 20}, {b, 0}}));
    EXPECT_EQ(check_books(db, &base), QStringList());
}

// Worked figures behind the texts: the sale's lines are 3 × 12345 + 2 × 9000 = 55035, the 10 %
// discount is 5504, net 49531, VAT 3333, payable 52864. The purchase is 5 × 7000 = 35000 with
// 10000 paid, leaving 25000. After the sale A holds 20 − 3 = 17, so taking one off leaves 16.
TEST_F(BooksTest, EachRuleNamesTheFaultItFinds) {
    const struct {
        const char* what;
        const char* sql;
        const char* fault;
    } cases[] = {
        {"lines lost", "DELETE FROM chi_tiet_nhap", "HDN-2025-03-01-0001: has no lines"},
        {"line amount", "UPDATE chi_tiet_xuat SET thanh_tien = thanh_tien + 1 WHERE sp_id = 2",
         "chi_tiet_xuat 2 (invoice 1): thanh_tien 18001.00 is not 2.00 × 9000.00"},
        {"header total", "UPDATE hoa_don_xuat SET tong_tien = tong_tien + 1",
         "HDX-2025-03-01-0001: tong_tien 49532.00 + giam_gia 5504.00 is not the lines' 55035.00"},
        {"header VAT", "UPDATE hoa_don_xuat SET tien_thue = tien_thue + 2",
         "HDX-2025-03-01-0001: tien_thue 3335.00 is not the lines' VAT after discount 3333.00"},
        {"debt lost", "DELETE FROM cong_no WHERE loai = 'nha_cung_cap'",
         "HDN-2025-03-01-0001: 25000.00 remains unpaid but 0 open debt rows name it"},
        {"debt apart from the invoice", "UPDATE cong_no SET da_tra = da_tra + 1 WHERE loai = 'khach_hang'",
         "HDX-2025-03-01-0001: open debt 2 is 52864.00 with 25001.00 paid, the invoice 52864.00 with 25000.00 paid"},
        {"debt status", "UPDATE cong_no SET trang_thai = 'chua_tra' WHERE loai = 'khach_hang'",
         "HDX-2025-03-01-0001: debt 2 (25000.00 of 52864.00 paid) has status 'chua_tra'"},
        {"debt settled but the invoice not", "UPDATE cong_no SET da_tra = so_tien, trang_thai = 'da_tra'",
         "HDX-2025-03-01-0001: 27864.00 remains unpaid but 0 open debt rows name it"},
        {"repayment cash lost", "DELETE FROM thu_chi WHERE nguon = 'thu_no'",
         "HDX-2025-03-01-0001: cash rows naming it sum to 20000.00, da_thanh_toan is 25000.00"},
        {"paid moved without cash", "UPDATE hoa_don_nhap SET da_thanh_toan = 12000",
         "HDN-2025-03-01-0001: cash rows naming it sum to 10000.00, da_thanh_toan is 12000.00"},
        {"stock moved without a document", "UPDATE san_pham SET ton_kho = ton_kho - 1 WHERE ma_sp = 'A'",
         "product 1 (A): ton_kho 16, its baseline and documents say 17"},
        {"a line of no invoice", "UPDATE chi_tiet_xuat SET hd_xuat_id = 99 WHERE sp_id = 2",
         "foreign_key_check: chi_tiet_xuat rowid 2 → hoa_don_xuat"},
        {"returned beyond the invoice",
         "INSERT INTO phieu_tra_ban (ma_pt, hd_xuat_id) VALUES ('PTB-X', 1); "
         "INSERT INTO chi_tiet_tra_ban (pt_ban_id, sp_id, so_luong, don_gia, thanh_tien) "
         "VALUES (last_insert_rowid(), 1, 4, 12345, 49380)",
         "HDX-2025-03-01-0001: return notes took back 4 of product 1, the invoice holds 3"},
        {"a sale that charges other than its offer",
         "INSERT INTO bao_gia (ma_bg, giam_gia) VALUES ('BG-X', 0); "
         "INSERT INTO chi_tiet_bg (bg_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct) "
         "SELECT id, 1, 3, 12345, 37035, 10 FROM bao_gia UNION ALL SELECT id, 2, 2, 9000, 18000, 0 FROM bao_gia; "
         "UPDATE hoa_don_xuat SET ghi_chu = 'Từ báo giá BG-X'",
         "HDX-2025-03-01-0001: charges 52864.00, its BG-X offered 58739.00"},
    };
    const StockBaseline base{{a, 20}, {b, 0}};
    for (const auto& c : cases) {
        auto db = get_db();
        db.exec("PRAGMA foreign_keys = OFF");  // lets a line lose its invoice
        // The damage goes inside a savepoint that is rolled back after the check, so every case
        // starts from the state SetUp left.
        db.exec("SAVEPOINT fault");
        db.exec(c.sql);
        // One change may break several rules at once, so a case only requires its own text to be
        // among the faults returned.
        const QStringList faults = check_books(db, &base);
        db.exec("ROLLBACK TO fault");
        db.exec("RELEASE fault");
        EXPECT_TRUE(faults.contains(c.fault)) << c.what << ": " << faults.join("\n").toStdString();
    }
    // Without a baseline the stock is not held to anything.
    auto db = get_db();
    // Every product's stock is put far off, yet with no baseline check_books returns nothing.
    db.exec("UPDATE san_pham SET ton_kho = 1000");
    EXPECT_EQ(check_books(db, nullptr), QStringList());
    check_books_after(Books::StockUnchecked);
}

}  // namespace
}  // namespace kova
