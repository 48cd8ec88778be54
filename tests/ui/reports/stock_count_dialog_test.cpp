/*
 * Drives the stock count dialog from the inventory page over a store of three products, checking
 * the sheet's rows, its summary, the confirmation text and the stock it writes. Each test opens
 * the sheet with open_count, fills it by category, by scanning or by typing into cells through
 * type_count, and then saves it. The result is read back from san_pham, dieu_chinh_kho and the
 * inventory page. A sale recorded between building and saving the sheet makes the first save
 * refuse and refresh the sheet's stock, and a user without the inventory permission gets no
 * dialog.
 */
#include <QApplication>

#include "core/store/db.h"
#include "core/trading/postings.h"
#include "support/books.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/reports/reports.h"
#include "ui/reports/stock_count_dialog.h"
#include "ui/shell/table_view.h"

namespace kova {
namespace {

// The count sheet opened from the inventory page (clock 2026-03-09 10:00):
//   CF01 Cà phê sữa (Đồ uống) 10 in stock, gia_nhap 2,500, barcode 8930001
//   TR01 Trà đá     (Đồ uống)  5 in stock, gia_nhap 1,000
//   BK01 Bánh quy   (Bánh kẹo) 3 in stock, gia_nhap 20,000
class StockCountDialogTest : public test::PageTest {
protected:
    // Two categories and three products; only CF01 has a barcode, so the scan test finds CF01 by
    // 8930001 and BK01 by its product code.
    void SetUp() override {
        PageTest::SetUp();
        exec("INSERT INTO danh_muc (ten_danh_muc) VALUES ('Đồ uống'), ('Bánh kẹo')");
        exec("INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, ton_kho, gia_nhap, gia_ban, ma_vach) VALUES "
             "('CF01', 'Cà phê sữa', 'Đồ uống', 10, 2500, 4000, '8930001'),"
             "('TR01', 'Trà đá', 'Đồ uống', 5, 1000, 2000, ''),"
             "('BK01', 'Bánh quy', 'Bánh kẹo', 3, 20000, 30000, '')");
    }
    // Callers assert the returned dialog is non-null before using it.
    ui::StockCountDialog* open_count() {
        open("inventory");
        press(page(), "📋 Kiểm kho");
        return visible_dialog<ui::StockCountDialog>();
    }
    // Types a count into the sheet's "Thực tế" cell the way a user does: the cell's editor.
    static void type_count(ui::StockCountDialog* d, int row, const QString& text) {
        const QModelIndex cell = d->model()->index(row, ui::CountSheetModel::COUNTED_COLUMN);
        d->view()->setCurrentIndex(cell);
        d->view()->edit(cell);
        QLineEdit* line = nullptr;
        // More than one line editor can sit under the viewport, so the last visible one is taken
        // as the editor just opened.
        for (QLineEdit* e : d->view()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) line = e;
        ASSERT_NE(line, nullptr);
        // Selecting first makes the typed text replace the cell's current count instead of being
        // appended to it.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        // The delegate commits and closes its editor by a queued call; no timer may run meanwhile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        settle();
    }
    // Rows are found by the product code in column 0, so no test relies on the sheet's row order.
    static int row_of(ui::StockCountDialog* d, const QString& ma) { return find_row(d->view(), 0, ma); }
};

TEST_F(StockCountDialogTest, ACategorySheetCountedAndPostedMovesStockAndTheInventoryShowsTheCount) {
    auto db = get_db();
    // Taken before anything changes, so check_books at the end compares the books against the
    // state before the count.
    const test::StockBaseline baseline = test::stock_baseline(db);
    ui::StockCountDialog* d = open_count();
    ASSERT_NE(d, nullptr);
    auto* inventory = page()->findChild<ui::InventoryPage*>();
    EXPECT_EQ(inventory->last_count_label()->text(), "🗓️ Chưa kiểm kho lần nào");

    d->category_field()->setCurrentText("Đồ uống");
    press(d, "📂 Theo danh mục");
    // Only the two Đồ uống products join the sheet; BK01 is in another category.
    ASSERT_EQ(rows(d->view()), 2);
    type_count(d, row_of(d, "CF01"), "12");
    type_count(d, row_of(d, "TR01"), "1");
    EXPECT_EQ(shown(d->view()),
              (QStringList{"CF01|Cà phê sữa|Cái|10|12|+2|2,500 VNĐ|5,000 VNĐ", "TR01|Trà đá|Cái|5|1|-4|1,000 VNĐ|-4,000 VNĐ"}));
    // Over is +2 at 2,500 = 5,000 and short is 4 at 1,000 = 4,000, so the net difference is 5,000
    // - 4,000 = 1,000.
    EXPECT_EQ(d->summary_label()->text(),
              "📋 2 SP | ✏️ Đã đếm: 2 | 🔺 Thừa: 2 (5,000 VNĐ) | 🔻 Thiếu: 4 (4,000 VNĐ) | Chênh lệch: 1,000 VNĐ");

    // A typed count that is no quantity is refused and the cell keeps its count.
    type_count(d, row_of(d, "TR01"), "-3");
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Số lượng kiểm phải là số nguyên ≥ 0!");
    EXPECT_EQ(cell(d->view(), row_of(d, "TR01"), 4), "1");

    // The save asks for confirmation, so the yes answer is queued before the button is pressed.
    dialogs_->answer_yes_no(true);
    press(d, "💾 Lưu kiểm kho");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text,
              "Lưu phiếu kiểm kho?\n2 sản phẩm đã đếm, 2 sản phẩm sẽ được điều chỉnh tồn kho.\nChênh lệch: 1,000 VNĐ");
    EXPECT_EQ(last_box(), "info|✅ Thành công|✅ Đã lưu phiếu kiểm kho #1: 2 sản phẩm được điều chỉnh.");
    // BK01 keeps its 3 because it was never on the sheet.
    EXPECT_EQ(text("SELECT group_concat(ma_sp || '=' || ton_kho, ',') FROM (SELECT * FROM san_pham ORDER BY ma_sp)"),
              "BK01=3,CF01=12,TR01=1");
    EXPECT_EQ(rows(d->view()), 0);
    // The time comes from the fixture clock and the user from the logged-in admin.
    EXPECT_EQ(inventory->last_count_label()->text(), "🗓️ Kiểm kho gần nhất: 2026-03-09 10:00:00 (admin)");
    EXPECT_EQ(cell(inventory->view(), find_row(inventory->view(), 0, "CF01"), 4), "12");
    EXPECT_TRUE(test::check_books(db, &baseline).isEmpty()) << test::check_books(db, &baseline).join('\n').toStdString();
}

TEST_F(StockCountDialogTest, ScansBuildTheSheetAndASaleMeanwhileRefreshesItsStock) {
    ui::StockCountDialog* d = open_count();
    ASSERT_NE(d, nullptr);
    for (const char* code : {"8930001", "8930001", "BK01"}) {
        QTest::keyClicks(d->barcode_field(), code);
        QTest::keyClick(d->barcode_field(), Qt::Key_Return);
    }
    // Each scan adds one to that product's count: CF01 scanned twice gives 2 against 10 in stock,
    // -8 at 2,500 = -20,000, and BK01 once gives -2 at 20,000 = -40,000.
    EXPECT_EQ(shown(d->view()), (QStringList{"CF01|Cà phê sữa|Cái|10|2|-8|2,500 VNĐ|-20,000 VNĐ",
                                             "BK01|Bánh quy|Cái|3|1|-2|20,000 VNĐ|-40,000 VNĐ"}));
    // The field is emptied after each scan so the next code starts fresh.
    EXPECT_TRUE(d->barcode_field()->text().isEmpty());
    QTest::keyClicks(d->barcode_field(), "999");
    QTest::keyClick(d->barcode_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "error|Lỗi|❌ Không tìm thấy '999'!");

    // Two coffees are sold before the sheet is saved.
    SaleInput sale;
    sale.cart = {make_cart_line(1, "CF01", "Cà phê sữa", 2, 4000, 0)};
    // Selling 2 coffees drops CF01's stock from 10 to 8 behind the open sheet.
    save_sale(sale);
    dialogs_->answer_yes_no(true);
    press(d, "💾 Lưu kiểm kho");
    EXPECT_EQ(last_box(), "error|⚠️ Tồn kho đã thay đổi|Tồn kho của các sản phẩm sau đã thay đổi từ khi lập phiếu:\n"
                          "• CF01 Cà phê sữa: 10 → 8\n\nSố tồn trên phiếu sẽ được cập nhật. Vui lòng kiểm tra lại rồi lưu.");
    // The refused save writes no adjustment.
    EXPECT_EQ(count("dieu_chinh_kho"), 0);
    // The stock column now shows the new 8 while the counted 2 is kept.
    EXPECT_EQ(cell(d->view(), 0, 3), "8");
    EXPECT_EQ(cell(d->view(), 0, 4), "2");

    // The second save asks again, so another yes is queued.
    dialogs_->answer_yes_no(true);
    press(d, "💾 Lưu kiểm kho");
    // Each adjustment records stock before and after: CF01 8→2 and BK01 3→1.
    EXPECT_EQ(text("SELECT group_concat(ton_truoc || '→' || ton_sau, ',') FROM dieu_chinh_kho"), "8→2,3→1");
}

TEST_F(StockCountDialogTest, AUserWithoutTheInventoryPermissionCannotCount) {
    // A cashier whose permissions cover only dashboard and ban, with no inventory access.
    open("dashboard", User{4, "an", "An", "thu_ngan", "dashboard,ban"});
    EXPECT_EQ(ui::open_stock_count_dialog(app()), nullptr);
    EXPECT_EQ(last_box(), "error|Lỗi|⛔ Tài khoản này không có quyền kiểm kho!");
}

}  // namespace
}  // namespace kova
