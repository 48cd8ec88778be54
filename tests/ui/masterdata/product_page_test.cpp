/*
 * Drives the product page of the real main window through its named widgets and checks both what
 * the table shows and what reaches the store. Each test seeds rows with the store fixture helpers
 * first, because open() builds the window and its first read from whatever rows exist at that
 * moment. Any scripted dialog answer is queued before the click that asks for it. Results are read
 * from the store with text() and count(), and from the view through its model, so the checks see
 * the page's effect and not its internals.
 */
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <sqlite3.h>

#include "core/masterdata/product_pager.h"
#include "core/masterdata/products.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/shell/theme.h"

namespace kova {
namespace {

class ProductPageTest : public test::PageTest {
protected:
    QAbstractItemView* tree() const { return table("Danh sách sản phẩm"); }
    // Column 1 holds the product code. Returns -1 when no row shows that code.
    int row_of(const QString& ma) const { return find_row(tree(), 1, ma); }
};

// Every label the form uses must resolve to a widget. A missing one fails twice: named() adds a
// failure and the EXPECT reports which name it was.
TEST_F(ProductPageTest, EveryFieldDropDownAndTableHasItsName) {
    open("sanpham");
    for (const char* name : {"Mã SP", "Tên SP", "Hình ảnh", "ĐVT", "Giá nhập", "Giá bán", "Giá đại lý", "Tồn tối thiểu",
                             "Ghi chú", "Mã vạch", "Lô SX", "Hạn SD", "🔍 Tìm"})
        EXPECT_NE(field(name), nullptr) << name;
    EXPECT_EQ(combo("Danh mục")->currentText(), "Chung");
    // The VAT drop-down starts with exactly four choices.
    EXPECT_EQ(combo("VAT%")->count(), 4);
    EXPECT_NE(tree(), nullptr);
    for (const char* b : {"➕ Thêm (Enter)", "✏️ Cập nhật", "🗑️ Xóa", "🔄 Làm mới", "📤 Xuất CSV", "📥 Import Excel",
                          "📜 Lịch sử giá", "🔍 Tìm", "📋 Xem tất cả", "➕", "📁"})
        EXPECT_NE(named<QPushButton>(b), nullptr) << b;
    // The search entry is also reachable from the window by its object name, not only by its
    // accessible name.
    EXPECT_EQ(app().field("sp_search_entry")->objectName(), "sp_search_entry");
}

// The four products differ only in their fourth argument (0, 5, 6, -2), each against a fifth
// argument of 5. The expected name colours trace as 0 → danger, 5 → warning, 6 → no colour, and -2
// → danger.
TEST_F(ProductPageTest, ListShowsFormattedCellsStockColoursAndShading) {
    add_product("SP0001", "A hết hàng", 12500, 0, 5);
    add_product("SP0002", "B sắp hết", 1000, 5, 5);
    add_product("SP0003", "C còn hàng", 1000, 6, 5);
    add_product("SP0004", "D âm kho", 1000, -2, 5);
    // SP0003 gets an empty ma_vach and a barcode of BC3. Column 10 must then show BC3.
    exec("UPDATE san_pham SET thue_vat = 10, ma_vach = '', barcode = 'BC3' WHERE ma_sp = 'SP0003'");
    open("sanpham");
    EXPECT_EQ(status_text(), "📦 Đã load danh sách sản phẩm");
    ASSERT_EQ(rows(tree()), 4);
    EXPECT_EQ(cell(tree(), 0, 2), "A hết hàng");
    // Prices are shown with thousands commas and a VNĐ suffix: 12500 becomes "12,500 VNĐ".
    EXPECT_EQ(cell(tree(), 0, 6), "12,500 VNĐ");
    EXPECT_EQ(cell(tree(), 0, 7), "0%");
    EXPECT_EQ(cell(tree(), 2, 7), "10%");
    EXPECT_EQ(cell(tree(), 2, 10), "BC3");
    const auto fg = [&](int r) { return tree()->model()->index(r, 2).data(Qt::ForegroundRole); };
    EXPECT_EQ(fg(0).value<QColor>(), ui::color("danger"));
    EXPECT_EQ(fg(1).value<QColor>(), ui::color("warning"));
    // An invalid ForegroundRole means the view falls back to its default text colour.
    EXPECT_FALSE(fg(2).isValid());
    EXPECT_EQ(fg(3).value<QColor>(), ui::color("danger"));
    // Shading alternates by display row, and row 0 counts as even.
    EXPECT_EQ(tree()->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), ui::color("row_even"));
    EXPECT_EQ(tree()->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), ui::color("row_odd"));
}

// The percent sign is matched as plain text. If it worked as a wildcard, "100%" would also match
// "Vở 1000 trang" and two rows would show.
TEST_F(ProductPageTest, SearchIsLiteralAndShowAllEmptiesTheField) {
    add_product("SP0001", "Vở 100% giấy");
    add_product("SP0002", "Vở 1000 trang");
    open("sanpham");
    set("🔍 Tìm", "100%");
    click("🔍 Tìm");
    EXPECT_EQ(rows(tree()), 1);
    EXPECT_EQ(status_text(), "✅ Tìm thấy 1 sản phẩm");
    click("📋 Xem tất cả");
    EXPECT_EQ(get("🔍 Tìm"), "");
    EXPECT_EQ(rows(tree()), 2);
}

// The new code is one past the highest numbered code: SP0099 → SP0100. The form is emptied
// afterwards, ready for the next product.
TEST_F(ProductPageTest, AddGeneratesTheNextCodeAndClearsTheForm) {
    add_product("SP0099", "Cũ");
    open("sanpham");
    set("Tên SP", "Bút mới");
    set("Giá bán", "5000");
    set("Tồn tối thiểu", "0");
    click("➕ Thêm (Enter)");
    // A successful add opens no dialog at all.
    EXPECT_TRUE(dialogs_->calls.empty());
    EXPECT_EQ(text("SELECT ma_sp || '|' || ton_toi_thieu || '|' || gia_ban FROM san_pham WHERE ten_sp = 'Bút mới'"),
              "SP0100|0|5000.0");
    EXPECT_EQ(get("Mã SP"), "");
    EXPECT_EQ(get("Tên SP"), "");
    EXPECT_EQ(rows(tree()), 2);
    EXPECT_EQ(status_text(), "✅ Đã thêm sản phẩm 'Bút mới'");
}

// With "ABC" as the newest code, the page still proposes SP0001, which is already taken. The add
// must be refused with exactly one error, and both the proposed code and the typed name must stay
// in the form.
TEST_F(ProductPageTest, DuplicateGeneratedCodeIsRefusedAndStaysInTheField) {
    add_product("SP0001", "Một");
    add_product("ABC", "Mới nhất");
    open("sanpham");
    set("Tên SP", "Hai");
    click("➕ Thêm (Enter)");
    ASSERT_EQ(dialogs_->count("error"), 1);
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Mã 'SP0001' đã tồn tại!");
    EXPECT_EQ(get("Mã SP"), "SP0001");
    EXPECT_EQ(get("Tên SP"), "Hai");
    // Nothing was inserted.
    EXPECT_EQ(count("san_pham"), 2);
}

// Return inside a line edit must not add. Return on the page container must add.
TEST_F(ProductPageTest, EnterOnThePageAddsButEnterInAFieldDoesNot) {
    open("sanpham");
    set("Tên SP", "Hộp bút");
    QTest::keyClick(field("Tên SP"), Qt::Key_Return);
    EXPECT_EQ(count("san_pham"), 0);
    // The page container is found by its object name, and it needs focus before the key event
    // reaches it.
    QWidget* container = page()->findChild<QWidget*>("tab_sanpham_page");
    ASSERT_NE(container, nullptr);
    container->setFocus();
    QTest::keyClick(container, Qt::Key_Return);
    EXPECT_EQ(count("san_pham"), 1);
    set("Tên SP", "x");
    container->setFocus();
    // Escape on the container clears the form and reports it in the status line.
    QTest::keyClick(container, Qt::Key_Escape);
    EXPECT_EQ(get("Tên SP"), "");
    EXPECT_EQ(status_text(), "🧹 Đã xóa form");
}

// Every optional column is seeded. Selecting the row fills the form, and an update with no edits
// must write each value back unchanged.
TEST_F(ProductPageTest, SelectUpdateWithoutEditsKeepsEverything) {
    const qint64 id = add_product("SP0007", "Bình nước", 100000);
    exec("UPDATE san_pham SET gia_dai_ly = 90000, ghi_chu = 'dễ vỡ', lo_sx = 'L1', han_sd = '2027-01-01', "
         "hinh_anh = '/tmp/a.png', thue_vat = 8, danh_muc = 'Gia dụng'");
    open("sanpham");
    select(tree(), {row_of("SP0007")});
    EXPECT_EQ(get("Tên SP"), "Bình nước");
    EXPECT_EQ(get("Giá bán"), "100000");
    EXPECT_EQ(get("Giá đại lý"), "90000");
    EXPECT_EQ(combo("Danh mục")->currentText(), "Gia dụng");
    EXPECT_EQ(combo("VAT%")->currentText(), "8");
    // The update asks a yes/no question first, so the answer is queued before the click.
    dialogs_->answer_yes_no(true);
    click("✏️ Cập nhật");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text, "Cập nhật sản phẩm này?");
    const ProductRecord p = *product_get(id);
    EXPECT_EQ(p.gia_dai_ly, 90000);
    EXPECT_EQ(p.ghi_chu, "dễ vỡ");
    EXPECT_EQ(p.lo_sx, "L1");
    EXPECT_EQ(p.han_sd, "2027-01-01");
    EXPECT_EQ(p.hinh_anh, "/tmp/a.png");
    EXPECT_EQ(p.danh_muc, "Gia dụng");
    EXPECT_EQ(p.thue_vat, 8);
    // No price changed, so no history row may be written.
    EXPECT_EQ(count("lich_su_gia"), 0);
    EXPECT_EQ(status_text(), "✅ Đã cập nhật sản phẩm!");
}

// The history button warns when nothing is selected. For a product with no history it shows an
// information box.
TEST_F(ProductPageTest, PriceChangeIsRecordedAndShownInTheHistory) {
    add_product("SP0007", "Bình nước", 100000);
    open("sanpham");
    click("📜 Lịch sử giá");
    EXPECT_EQ(dialogs_->last()->kind, "warning");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Chọn sản phẩm trước!");

    select(tree(), {0});
    click("📜 Lịch sử giá");
    EXPECT_EQ(dialogs_->last()->title, "📜 Lịch sử giá");
    EXPECT_EQ(dialogs_->last()->text, "'Bình nước' chưa có lịch sử thay đổi giá.");

    set("Giá bán", "105000");
    dialogs_->answer_yes_no(true);
    click("✏️ Cập nhật");
    // Changing the sale price records the field, the old value, the new value and the display name
    // of the user open() logged in with.
    EXPECT_EQ(text("SELECT truong || '|' || gia_cu || '|' || gia_moi || '|' || nguoi_thay_doi FROM lich_su_gia"),
              "gia_ban|100000.0|105000.0|Quản trị viên");
    select(tree(), {0});
    click("📜 Lịch sử giá");
    // With history present, the page opens a real non-modal QDialog found by object name, not a
    // scripted box.
    auto* dlg = app().findChild<QDialog*>("sp_price_history_dialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "📜 Lịch sử giá - Bình nước");
    EXPECT_FALSE(dlg->isModal());
    const QString shown = dlg->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(shown.contains("  Giá bán: 100,000 VNĐ → 105,000 VNĐ\n  👤 Quản trị viên")) << shown.toStdString();
    // The dialog is closed so it does not linger over the window.
    dlg->close();
}

// B is put on a sales invoice, so only A and C can go.
TEST_F(ProductPageTest, DeleteThreeWithOneOnAnInvoice) {
    const qint64 b = add_product("B", "Hai");
    add_product("A", "Một");
    add_product("C", "Ba");
    put_on_sales_invoice(b);
    open("sanpham");
    click("🗑️ Xóa");
    // Deleting with nothing selected only shows this message.
    EXPECT_EQ(dialogs_->last()->text, "Chọn ít nhất 1 sản phẩm để xóa!");
    select(tree(), {0, 1, 2});
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    // The question lists all three selected names and warns that invoiced products are skipped.
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text,
              "Xóa 3 sản phẩm?\n\n  • Ba\n  • Hai\n  • Một\n\n⚠️ SP đã có trong hóa đơn sẽ bị bỏ qua.\n"
              "Hành động không thể hoàn tác!");
    // Two rows are deleted and one is skipped, leaving only B in the table.
    EXPECT_EQ(status_text(), "🗑️ Đã xóa 2 sản phẩm (1 bị bỏ qua do có liên kết)");
    EXPECT_EQ(rows(tree()), 1);
    EXPECT_EQ(cell(tree(), 0, 1), "B");
}

// The click runs while a test::WriteLockHolder is alive, so the delete meets a busy store after
// the user has confirmed.
TEST_F(ProductPageTest, BusyStoreOnDeleteShowsOnlyTheBusyMessageAndDeletesNothing) {
    add_product("A", "Một");
    add_product("B", "Hai");
    open("sanpham");
    select(tree(), {0, 1});
    const QString status_before = status_text();
    dialogs_->clear_calls();
    dialogs_->answer_yes_no(true);
    {
        test::WriteLockHolder lock;
        click("🗑️ Xóa");
    }
    // The number of dialogs is checked before the indexed reads that follow.
    ASSERT_EQ(dialogs_->calls.size(), 2u);  // the question, then the failure and nothing after it
    EXPECT_EQ(dialogs_->calls[0].kind, "ask_yes_no");
    EXPECT_EQ(dialogs_->calls[1].kind, "error");
    EXPECT_EQ(dialogs_->calls[1].title, "Lỗi");
    EXPECT_TRUE(dialogs_->calls[1].text.startsWith("⚠️ Database đang bận, thử lại sau.\n"));
    // The status line, the rows and the selection are all unchanged, so the user can simply click
    // again.
    EXPECT_EQ(status_text(), status_before);
    EXPECT_FALSE(status_text().contains("Đã xóa"));
    EXPECT_EQ(count("san_pham"), 2);
    EXPECT_EQ(rows(tree()), 2);
    EXPECT_EQ(tree()->selectionModel()->selectedRows().size(), 2);  // ready to try again
}

// An empty save answer means cancel. The first click only checks the suggested name and the
// filter.
TEST_F(ProductPageTest, ExportWritesTheChosenFile) {
    add_product("SP0001", "Ống \"PVC\"", 15000);
    open("sanpham");
    dialogs_->answer_save_file("");
    click("📤 Xuất CSV");
    // The suggested file name ends in the fixed test day set in SetUp.
    EXPECT_TRUE(dialogs_->last("save_file")->text.endsWith("/san_pham_2026-03-09.csv"));
    EXPECT_EQ(dialogs_->last("save_file")->detail, "CSV files (*.csv)");
    const QString path = home() + "/ra.csv";
    dialogs_->answer_save_file(path);
    click("📤 Xuất CSV");
    EXPECT_EQ(status_text(), "📤 Đã xuất 1 sản phẩm ra ra.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The name's quotes are doubled and the whole field is wrapped in quotes, as CSV requires. The
    // category column follows it.
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(",\"Ống \"\"PVC\"\"\",\"Chung\""));
}

// A catalogue larger than a page: the view first holds a part and reads on as it scrolls, into the
// rows one read of the whole list gives; search and export still see every row.
TEST_F(ProductPageTest, LongListIsReadAsTheViewScrollsAndSearchAndExportSeeEveryRow) {
    // The 700 generated rows plus Z1 give N + 1 rows in all.
    constexpr int N = 700;
    {
        auto db = get_db();
        WriteTx tx(db);
        sql::Statement st(db, "INSERT INTO san_pham (ma_sp, ten_sp, gia_ban) VALUES (?, ?, 1000)");
        for (int i = 0; i < N; ++i) {
            st.reset();
            st.bind(1, QString("SP%1").arg(i, 4, 10, QChar('0')).toStdString());
            // Many equal names, so pages also end inside a run of ties.
            st.bind(2, QString("Hàng %1").arg(i % 97).toStdString());
            st.exec();
        }
        // Z1 has no price and is inserted last. It must end up at display position N.
        db.exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('Z1', 'Đèn cuối')");
        tx.commit();
    }
    open("sanpham");
    // Only part of the catalogue is loaded at first, so the first row count lies strictly between
    // 0 and N.
    const int first = rows(tree());
    EXPECT_GT(first, 0);
    EXPECT_LT(first, N);
    // Each scroll to the bottom lets the model fetch the next part. The loop is capped at 50 turns
    // so a model that never finishes fails the test rather than hanging.
    for (int i = 0; i < 50 && tree()->model()->canFetchMore({}); ++i) {
        tree()->scrollToBottom();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(rows(tree()), N + 1);
    QStringList expected;
    // Column 0 holds the id. The ids shown after scrolling must follow the same order as one
    // product_search("") call over the whole list.
    for (const ProductListRow& r : product_search("")) expected << QString::number(r.id);
    QStringList shown_ids;
    for (int r = 0; r < rows(tree()); ++r) shown_ids << cell(tree(), r, 0);
    EXPECT_EQ(shown_ids, expected);
    EXPECT_EQ(cell(tree(), N, 2), "Đèn cuối");

    set("🔍 Tìm", "den cuoi");
    click("🔍 Tìm");
    ASSERT_EQ(rows(tree()), 1);
    EXPECT_EQ(cell(tree(), 0, 1), "Z1");
    set("🔍 Tìm", "hàng 9");  // "Hàng 9" and "Hàng 90" … "Hàng 96", spread over the whole list
    click("🔍 Tìm");
    int matching = 0;
    // 700 = 7·97 + 21, so residues 0–20 occur 8 times and the rest 7 times. That gives 8 for "Hàng
    // 9" plus 7 × 7 for "Hàng 90"–"Hàng 96", 57 matches in all.
    for (int i = 0; i < N; ++i) matching += QString::number(i % 97).startsWith('9') ? 1 : 0;
    EXPECT_EQ(status_text(), QString("✅ Tìm thấy %1 sản phẩm").arg(matching));
    // Every part of the search result is fetched before the rows are counted.
    tree()->model()->fetchMore({});
    while (tree()->model()->canFetchMore({})) tree()->model()->fetchMore({});
    EXPECT_EQ(rows(tree()), matching);

    const QString path = home() + "/all.csv";
    dialogs_->answer_save_file(path);
    click("📤 Xuất CSV");
    // Export writes all N + 1 products even while a search filter limits the table.
    EXPECT_EQ(status_text(), QString("📤 Đã xuất %1 sản phẩm ra all.csv").arg(N + 1));
}

// A visit re-reads the list only when something was written since the last read, by us or by
// another program; "🔄 Làm mới" always reads.
TEST_F(ProductPageTest, VisitSkipsTheReadWhileTheStoreIsUnchanged) {
    add_product("SP0001", "Bút bi");
    open("sanpham");
    // The selection set next is the marker that shows whether the table was reset.
    ASSERT_EQ(rows(tree()), 1);
    // Skipped: the selection survives (a read would reset the table and drop it).
    tree()->selectionModel()->select(tree()->model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    app().navigate_to("dashboard");
    app().navigate_to("sanpham");
    // The selection survives the visit, so no read took place.
    EXPECT_EQ(tree()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(status_text(), "📦 Đã load danh sách sản phẩm");
    // Refresh always reads, and the read resets the table and drops the selection.
    click("🔄 Làm mới");
    EXPECT_EQ(tree()->selectionModel()->selectedRows().size(), 0);
    {
        // Another program's write: its own connection, nothing of ours commits.
        sqlite3* other = nullptr;
        // A separate sqlite3 connection writes the row, so the change comes from outside the
        // application's own connection.
        ASSERT_EQ(sqlite3_open(get_db_path().toUtf8().constData(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('SP0002', 'Thước')", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    app().navigate_to("dashboard");
    app().navigate_to("sanpham");
    // The outside write is noticed, and the visit reads again.
    EXPECT_EQ(rows(tree()), 2);

    ProductForm f;
    f.ten_sp = "Vở";
    f.thue_vat = "0";
    // product_add is the application's own write through the core layer, made while the page is
    // not in use.
    product_add(f);
    app().navigate_to("khachhang");
    app().navigate_to("sanpham");
    EXPECT_EQ(shown(tree()).size(), 3);
    // Shown by name in column 2: the new product appears as the third row.
    EXPECT_EQ(cell(tree(), 2, 2), "Vở");
}

// The "➕" button opens a modal quick-add dialog of a fixed size.
TEST_F(ProductPageTest, QuickAddCategoryDialog) {
    open("sanpham");
    click("➕");
    auto* dlg = app().findChild<QDialog*>("quick_add_danhmuc");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "➕ Thêm Danh mục");
    EXPECT_EQ(dlg->size(), QSize(320, 150));
    EXPECT_TRUE(dlg->isModal());
    QLineEdit* name = nullptr;
    for (auto* e : dlg->findChildren<QLineEdit*>())
        if (e->accessibleName() == "Tên DM") name = e;
    ASSERT_NE(name, nullptr);
    // Return with an empty name shows an error and keeps the dialog open.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(dialogs_->last()->text, "Tên danh mục không được để trống!");
    EXPECT_TRUE(dlg->isVisible());
    name->setText("Đồ uống");
    // A valid name closes the dialog, selects the new category in the form, records it in the
    // status line and stores exactly one row.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(combo("Danh mục")->currentText(), "Đồ uống");
    EXPECT_EQ(status_text(), "✅ Đã thêm danh mục: Đồ uống");
    EXPECT_EQ(count("danh_muc", "ten_danh_muc = 'Đồ uống'"), 1);
}

// Picking a category proposes its VAT: "Đồ uống" stores 8 and proposes 8, while "Lạ" stores 7 and
// the page answers with 0.
TEST_F(ProductPageTest, PickingACategoryProposesItsVat) {
    exec("INSERT INTO danh_muc (ten_danh_muc, thue_vat) VALUES ('Đồ uống', 8), ('Lạ', 7)");
    open("sanpham");
    QComboBox* dm = combo("Danh mục");
    for (const auto& [name, vat] : std::vector<std::pair<QString, QString>>{{"Đồ uống", "8"}, {"Lạ", "0"}}) {
        dm->setCurrentText(name);
        // setCurrentText alone does not emit activated, which Qt only sends for a user's pick, so
        // the signal is emitted by hand.
        emit dm->activated(dm->currentIndex());
        EXPECT_EQ(combo("VAT%")->currentText(), vat) << name.toStdString();
    }
}

// An empty answer to the chooser counts as cancel and keeps the old path. A chosen file replaces
// it.
TEST_F(ProductPageTest, ImageChooserReplacesAndCancelKeeps) {
    open("sanpham");
    set("Hình ảnh", "/tmp/cu.png");
    dialogs_->answer_open_file("");
    click("📁");
    EXPECT_EQ(dialogs_->last()->title, "Chọn hình ảnh");
    EXPECT_EQ(dialogs_->last()->detail, "Images (*.png *.jpg *.jpeg *.gif)");
    EXPECT_EQ(get("Hình ảnh"), "/tmp/cu.png");
    dialogs_->answer_open_file("/tmp/moi.jpg");
    click("📁");
    EXPECT_EQ(get("Hình ảnh"), "/tmp/moi.jpg");
}

TEST_F(ProductPageTest, ImportButtonOpensTheSpreadsheetChooser) {
    open("sanpham");
    // Cancelling the chooser must lead to no further dialog, so exactly one call is recorded.
    dialogs_->answer_open_file("");  // cancelled: nothing else happens
    click("📥 Import Excel");
    ASSERT_EQ(dialogs_->calls.size(), 1u);
    EXPECT_EQ(dialogs_->last()->kind, "open_file");
    EXPECT_EQ(dialogs_->last()->title, "Chọn file Excel/CSV để import 📦");
}

}  // namespace
}  // namespace kova
