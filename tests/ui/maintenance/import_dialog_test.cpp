/*
 * Tests the import dialog that master-data pages open from their "📥 Import Excel" button.
 * start_import opens a page, queues the scripted file chooser's answer and clicks the button. It
 * returns the visible ImportDialog, or null when the file was refused before any dialog appeared.
 * The tests cover the proposed column mapping and preview, per-row errors, page-specific titles,
 * early refusals, the folder the chooser remembers, and runs done in steps on the event loop.
 * Because a run continues after the button press, the tests wait for its result with wait_until
 * and settle.
 */
#include "ui/maintenance/import_dialog.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>

#include "../masterdata/page_fixture.h"
#include "core/store/config.h"
#include "support/zip_fixture.h"

namespace kova {
namespace {

class ImportDialogTest : public test::PageTest {
protected:
    // Opens the page's import with the file as the chooser's answer; the dialog, when one opens.
    ui::ImportDialog* start_import(const QString& page_key, const QString& path) {
        open(page_key);
        // The chooser takes its answer from this queue while the click is handled, so the answer
        // has to be queued before the click.
        dialogs_->answer_open_file(path);
        click("📥 Import Excel");
        return visible_dialog<ui::ImportDialog>();
    }
    // Builds a file of n data rows under a two-column header, each row "Hàng i,i". Large n makes a
    // run last long enough to watch its progress or cancel it.
    static QByteArray big_product_csv(int rows) {
        QByteArray text = "Tên SP,Giá bán\n";
        for (int i = 0; i < rows; ++i) text += "Hàng " + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
        return text;
    }
};

TEST_F(ImportDialogTest, ProductsFromChooserToList) {
    // With SP0041 already in the store, imported products get the next codes in turn, SP0042 and
    // SP0043.
    add_product("SP0041", "Có sẵn");
    const QString path = write_file("gia.csv",
                                    "Tên sản phẩm,Giá nhập,SL,Ghi chú\n"
                                    "Bút bi,1000,3,xanh\n"
                                    "Vở,2000,12.0,\n"
                                    ",,,\n"
                                    "Thước,500,,\n");
    ui::ImportDialog* dlg = start_import("sanpham", path);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dialogs_->of_kind("open_file")[0].title, "Chọn file Excel/CSV để import 📦");
    EXPECT_EQ(dialogs_->of_kind("open_file")[0].detail,
              "Excel & CSV (*.xlsx *.xls *.csv);;Excel files (*.xlsx *.xls);;CSV files (*.csv);;All files (*.*)");
    EXPECT_EQ(dlg->windowTitle(), "📦 Import Sản phẩm từ Excel/CSV");
    EXPECT_NE(named_in<QLabel>(dlg, "📄 File: gia.csv  |  📊 3 dòng dữ liệu  |  📋 4 cột"), nullptr);

    // The proposal: "giá" of the sale price is in "Giá nhập"; nothing matches "SL".
    EXPECT_EQ(named_in<QComboBox>(dlg, "Tên SP")->currentText(), "Tên sản phẩm");
    EXPECT_EQ(named_in<QComboBox>(dlg, "Giá bán")->currentText(), "Giá nhập");
    EXPECT_EQ(named_in<QComboBox>(dlg, "Tồn kho")->currentText(), "(bỏ qua)");
    QAbstractItemView* preview = named_in<QAbstractItemView>(dlg, "Xem trước dữ liệu");
    ASSERT_EQ(preview->model()->rowCount(), 3);
    // Row 1 is "Vở". The preview shows its SL cell as the raw text "12.0" and does not convert it.
    EXPECT_EQ(cell(preview, 1, 2), "12.0");

    // The user corrects the mapping: SL is the stock, there is no sale price.
    named_in<QComboBox>(dlg, "Tồn kho")->setCurrentText("SL");
    named_in<QComboBox>(dlg, "Giá bán")->setCurrentText("(bỏ qua)");
    // The button's label includes the row count, so the tests press it by that exact text.
    press(dlg, "✅ Import 3 dòng vào hệ thống");
    // The start-up stock warning may arrive meanwhile: the result is found by its title.
    ASSERT_TRUE(wait_until([&] { return dialogs_->last_titled("Kết quả Import") != nullptr; }));
    const auto* result = dialogs_->last_titled("Kết quả Import");
    EXPECT_EQ(result->kind, "warning");
    // Trace: Bút bi and Thước import, while Vở fails on "12.0" as stock, giving 2 successes, 1
    // error and "Dòng 3".
    EXPECT_TRUE(result->text.startsWith("✅ Import thành công: 2 dòng  |  ❌ Lỗi: 1 dòng\n\nChi tiết lỗi:\nDòng 3: Sai kiểu dữ liệu — "))
        << result->text.toStdString();
    // The sale price column is unmapped, so both new rows get 0.0. Thước's empty SL becomes stock
    // 0.
    EXPECT_EQ(text("SELECT group_concat(ma_sp || ':' || ten_sp || ':' || ton_kho || ':' || gia_ban, ' ') FROM "
                   "(SELECT * FROM san_pham ORDER BY id)"),
              "SP0041:Có sẵn:0:0.0 SP0042:Bút bi:3:0.0 SP0043:Thước:0:0.0");
    // Once the result is shown, the dialog closes and the page reloads its list. settle() lets
    // both finish before they are checked.
    settle();
    EXPECT_EQ(visible_dialog<ui::ImportDialog>(), nullptr);
    EXPECT_EQ(status_text(), "✅ Import sanpham: 2 dòng thành công");
    EXPECT_NE(find_row(table("Danh sách sản phẩm"), 1, "SP0043"), -1);  // the list is read again
}

// Each master-data page opens its own import, with its own chooser title and dialog title, and
// writes to its own table.
TEST_F(ImportDialogTest, EachPageOpensItsOwnImport) {
    const struct {
        const char* page;
        const char* file;
        const char* chooser;
        const char* title;
        const char* count_sql;
    } cases[] = {
        {"categories", "Tên danh mục\nĐồ uống\n", "Chọn file Excel/CSV để import 📂", "📂 Import Danh mục từ Excel/CSV",
         "SELECT COUNT(*) FROM danh_muc WHERE ten_danh_muc = 'Đồ uống'"},
        {"ncc", "Nhà cung cấp,SĐT\nCty A,090\n", "Chọn file Excel/CSV để import 🚚", "🚚 Import Nhà cung cấp từ Excel/CSV",
         "SELECT COUNT(*) FROM nha_cung_cap WHERE ten_ncc = 'Cty A' AND sdt = '090'"},
        {"khachhang", "Khách hàng\nAn\n", "Chọn file Excel/CSV để import 👥", "👥 Import Khách hàng từ Excel/CSV",
         "SELECT COUNT(*) FROM khach_hang WHERE ten_kh = 'An' AND loai_kh = 'Khách lẻ'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ui::ImportDialog* dlg = start_import(c.page, write_file(QString(c.page) + ".csv", c.file));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dialogs_->of_kind("open_file")[0].title, c.chooser);
        EXPECT_EQ(dlg->windowTitle(), c.title);
        press(dlg, "✅ Import 1 dòng vào hệ thống");
        ASSERT_TRUE(wait_until([&] { return dialogs_->count("info") == 1; }));
        EXPECT_EQ(dialogs_->last()->text, "✅ Import thành công: 1 dòng");
        EXPECT_EQ(text(c.count_sql), "1");
        settle();
    }
}

// Each file here is refused with an error box before any dialog opens.
TEST_F(ImportDialogTest, FilesRefusedBeforeTheDialog) {
    const struct {
        QString path;
        const char* title;
        const char* text_start;
    } cases[] = {
        {write_file("cu.xls", QByteArray("\xD0\xCF\x11\xE0", 4) + QByteArray(300, '\0')), "Lỗi đọc file",
         "Không thể đọc file Excel: "},
        {write_file("rong.csv", ""), "Lỗi", "File không có dữ liệu hoặc không đọc được header!"},
        {write_file("dau.csv", "Tên SP,Giá\n"), "Lỗi", "File chỉ có header mà không có dòng dữ liệu nào!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(start_import("sanpham", c.path), nullptr);
        ASSERT_EQ(dialogs_->count("error"), 1);
        EXPECT_EQ(dialogs_->last()->title, c.title);
        EXPECT_TRUE(dialogs_->last()->text.startsWith(QString::fromUtf8(c.text_start))) << dialogs_->last()->text.toStdString();
    }
}

TEST_F(ImportDialogTest, RequiredColumnsMustBeMapped) {
    // Not found by the aliases: the warning, and no import button at all.
    ui::ImportDialog* dlg = start_import("sanpham", write_file("a.csv", "Mã,Giá bán\nX,1\n"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(named_in<QLabel>(dlg, "⚠️ KHÔNG TÌM THẤY CỘT BẮT BUỘC: Tên SP\nHeader file: ['Mã', 'Giá bán']\n"
                                    "Vui lòng kiểm tra lại file!"),
              nullptr);
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) EXPECT_FALSE(b->text().startsWith("✅ Import"));
    dlg->close();
    settle();

    // Found, then set to skip by the user: refused, the dialog stays.
    dlg = start_import("sanpham", write_file("b.csv", "Tên SP\nBút\n"));
    ASSERT_NE(dlg, nullptr);
    // Index 0 is the skip choice, so a required column that was found but set to skip is refused,
    // and the dialog stays open.
    named_in<QComboBox>(dlg, "Tên SP")->setCurrentIndex(0);
    press(dlg, "✅ Import 1 dòng vào hệ thống");
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Cột bắt buộc 'Tên SP' chưa được ánh xạ! Vui lòng chọn cột tương ứng.");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(count("san_pham"), 0);
}

TEST_F(ImportDialogTest, ChooserOpensInTheDocumentsThenWhereTheLastFileWas) {
    const QString documents = home() + "/Documents";
    ASSERT_TRUE(QDir().mkpath(documents));
    // The chooser's starting folder comes from QStandardPaths. This check makes sure the temporary
    // home's Documents is the folder that call returns.
    ASSERT_EQ(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)), QDir(documents));
    const QString sheet = write_file("Bảng tính/hang.csv", "Tên SP\n");  // header only: refused after reading
    const QString sheets = QFileInfo(sheet).absolutePath();
    open("sanpham");
    // Clears the recorded calls, then clicks Import once for each queued answer. It returns the
    // folder each chooser opened in, which is recorded as the call's text.
    const auto start_folders = [&](std::initializer_list<QString> answers) {
        dialogs_->clear_calls();
        for (const QString& a : answers) {
            dialogs_->answer_open_file(a);
            click("📥 Import Excel");
        }
        QStringList out;
        for (const auto& c : dialogs_->of_kind("open_file")) out << QDir::cleanPath(c.text);
        return out;
    };
    // Never the program's folder: the documents first, then the folder of the file chosen, also
    // when that file was refused; a cancelled chooser changes nothing.
    EXPECT_EQ(start_folders({"", sheet, ""}), (QStringList{documents, documents, sheets}));
    EXPECT_EQ(dialogs_->count("error"), 1);
    EXPECT_EQ(start_folders({""}), QStringList{sheets});
    // The folder is gone: back to the documents.
    ASSERT_TRUE(QDir(sheets).removeRecursively());
    // Once the remembered folder no longer exists, the chooser goes back to Documents.
    EXPECT_EQ(start_folders({""}), QStringList{documents});
}

TEST_F(ImportDialogTest, ProgressTextClearsWhenTheRunEnds) {
    ui::ImportDialog* dlg = start_import("sanpham", write_file("big.csv", big_product_csv(1000)));
    ASSERT_NE(dlg, nullptr);
    QString line_at_result = "<no result>";
    bool bar_at_result = true;
    // The hook runs at the moment the result box is shown. That captures what the progress line
    // and bar showed behind it.
    dialogs_->on_message = [&](const ui::ScriptedDialogs::Call& call) {
        if (call.title != "Kết quả Import") return;
        line_at_result = dlg->progress_line()->text();
        bar_at_result = dlg->progress()->isVisible();
    };
    press(dlg, "✅ Import 1000 dòng vào hệ thống");
    // Right after the press no step has run yet, so the line reads 0 of 1000. The rest of the run
    // happens on the event loop.
    EXPECT_EQ(dlg->progress_line()->text(), "⏳ Đang import 0/1000 dòng...");
    ASSERT_TRUE(wait_until([&] { return dialogs_->last_titled("Kết quả Import") != nullptr; }));
    dialogs_->on_message = nullptr;
    // Behind the result nothing says it is still importing.
    EXPECT_EQ(line_at_result, "");
    EXPECT_FALSE(bar_at_result);
    EXPECT_EQ(count("san_pham"), 1000);
}

TEST_F(ImportDialogTest, ClosingWhileItRunsStoresNothing) {
    ui::ImportDialog* dlg = start_import("sanpham", write_file("big.csv", big_product_csv(5000)));
    ASSERT_NE(dlg, nullptr);
    press(dlg, "✅ Import 5000 dòng vào hệ thống");
    ASSERT_TRUE(dlg->running());
    // Progress above zero while the run is still going shows the rows are stored in steps between
    // event-loop turns.
    ASSERT_TRUE(wait_until([&] { return dlg->progress()->value() > 0; }));
    EXPECT_TRUE(dlg->running());  // worked in steps: the event loop ran between them
    EXPECT_EQ(dlg->progress()->maximum(), 5000);
    press(dlg, "❌ Đóng");
    settle();
    // The short wait gives any step still queued a chance to run, so the zero count shows that
    // closing discarded the run.
    QTest::qWait(20);
    EXPECT_EQ(count("san_pham"), 0);
    EXPECT_EQ(dialogs_->count("info") + dialogs_->count("warning"), 0);
    EXPECT_EQ(status_text(), "⏹️ Đã hủy import — không có dòng nào được lưu");
}

TEST_F(ImportDialogTest, AFullDiskEndsTheImportWithTheReasonAndStoresNothing) {
    QByteArray text = "Tên SP,Ghi chú\n";
    // 900 rows, each with a 300-character note, make the import large enough to pass the limit set
    // below.
    for (int i = 0; i < 900; ++i) text += "Hàng " + QByteArray::number(i) + "," + QByteArray(300, 'x') + "\n";
    ui::ImportDialog* dlg = start_import("sanpham", write_file("big.csv", text));
    ASSERT_NE(dlg, nullptr);
    // The whole store is dumped before the run, so the test can check that a failed run left every
    // table exactly as it was.
    const QString before = dump_store(get_db_path());
    // full stays in scope for the whole run, so the limit applies while the rows are written.
    test::StoreSizeLimit full(4);
    press(dlg, "✅ Import 900 dòng vào hệ thống");
    ASSERT_TRUE(wait_until([&] { return dialogs_->last_titled("Lỗi") != nullptr; }));
    EXPECT_TRUE(dialogs_->last_titled("Lỗi")->text.startsWith("❌ Ổ đĩa đã đầy")) << last_box().toStdString();
    // The disk error replaces the normal result box.
    EXPECT_EQ(dialogs_->last_titled("Kết quả Import"), nullptr);
    EXPECT_FALSE(dlg->running());
    QTest::qWait(50);
    EXPECT_EQ(dump_store(get_db_path()), before);
}

}  // namespace
}  // namespace kova
