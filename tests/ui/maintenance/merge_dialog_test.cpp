/*
 * Tests the dialog that merges tables from another .db file into the current store. SetUp copies
 * the current store to may2.db with VACUUM INTO and then adds two products and one cash entry to
 * that copy. open_dialog opens the dialog through the "load_db_dialog" operation and picks that
 * file through the scripted chooser, which makes the dialog scan it and list its tables. listed()
 * turns each listed row into "tick, table, row count, key" so tests can compare rows as text. The
 * tests cover the admin-only rule, which tables are ticked by default, update mode, the
 * confirmation texts, the separate shop-identity questions, excluded admin accounts, a file
 * damaged after the scan, and cancelling.
 */
#include "ui/maintenance/merge_dialog.h"

#include <QProgressBar>
#include <QRadioButton>

#include "core/store/config.h"

#include "../masterdata/page_fixture.h"

namespace kova {
namespace {

class MergeDialogTest : public test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        other_ = home() + "/may2.db";
        // VACUUM INTO gives the other file this store's exact schema and rows. Only the rows added
        // to it afterwards differ.
        exec(QString("VACUUM INTO '%1'").arg(other_));
        sql::Database db(other_.toStdString(), sql::OPEN_READWRITE);
        // SP0001 matches the code of the local product added in the update test, so that row
        // counts as a duplicate there.
        db.exec("INSERT INTO san_pham (ma_sp, ten_sp, ton_kho) VALUES ('SP0001', 'Bút máy 2', 9), ('SP0002', 'Vở', 4)");
        db.exec("INSERT INTO thu_chi (loai, so_tien) VALUES ('thu', 100)");
    }
    // The window, the dialog opened through its operation, and the other file chosen.
    ui::MergeDialog* open_dialog() {
        open("sanpham");
        ui::guarded([&] { app().run_operation("load_db_dialog"); });
        ui::MergeDialog* dlg = visible_dialog<ui::MergeDialog>();
        // The operation opens no dialog when it is refused, and the caller then gets null.
        if (!dlg) return nullptr;
        dialogs_->answer_open_file(other_);
        press(dlg, "📁 Chọn file...");
        return dlg;
    }
    // Joins the first four cells of each row, giving text such as "☑ 📦 Sản phẩm 2 dòng ma_sp".
    static QStringList listed(ui::MergeDialog* dlg) {
        QAbstractItemView* view = named_in<QAbstractItemView>(dlg, "Bảng dữ liệu tìm thấy");
        QStringList out;
        for (int r = 0; r < rows(view); ++r)
            out << cell(view, r, 0) + " " + cell(view, r, 1) + " " + cell(view, r, 2) + " " + cell(view, r, 3);
        return out;
    }
    QString other_;
};

TEST_F(MergeDialogTest, OnlyAdministratorsMayOpenIt) {
    open("sanpham");
    // A cashier is refused even though the last field of this account is "all". Only
    // administrators get the dialog.
    CURRENT_USER() = User{2, "thu", "Thu ngân", "thu_ngan", "all"};
    ui::guarded([&] { app().run_operation("load_db_dialog"); });
    EXPECT_EQ(visible_dialog<ui::MergeDialog>(), nullptr);
    EXPECT_EQ(last_box(), "error|Lỗi|⛔ Chỉ quản trị viên mới được gộp dữ liệu từ file .db!");
}

TEST_F(MergeDialogTest, ScanChooseAndCopyInUpdateMode) {
    add_product("SP0001", "Bút", 5, 50);
    ui::MergeDialog* dlg = open_dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "📂 Load dữ liệu từ file .db");
    EXPECT_EQ(dialogs_->of_kind("open_file")[0].title, "Chọn file database (.db)");
    EXPECT_EQ(named_in<QLineEdit>(dlg, "File .db")->text(), other_);
    const QStringList all = listed(dlg);
    ASSERT_GE(all.size(), 4);
    // Tables with rows are ticked and the empty sales table is not. Users and settings stay
    // unticked even though they have rows.
    EXPECT_EQ(all[0], "☑ 📦 Sản phẩm 2 dòng ma_sp");
    EXPECT_TRUE(all.contains("☐ 📤 Hóa đơn bán 0 dòng ma_hd"));
    EXPECT_TRUE(all.contains("☑ 💵 Thu chi 1 dòng (không có)"));
    // The shop's settings and accounts are copied only when the user ticks them.
    EXPECT_TRUE(all.contains("☐ 🔐 Users 1 dòng username"));
    EXPECT_EQ(all.filter("⚙️ Cấu hình").size(), 1);
    EXPECT_TRUE(all.filter("⚙️ Cấu hình").at(0).startsWith("☐")) << all.filter("⚙️ Cấu hình").at(0).toStdString();

    // Only the products: clear all, then a click on the first row.
    press(dlg, "⬜ Bỏ chọn");
    for (const QString& row : listed(dlg)) EXPECT_TRUE(row.startsWith("☐")) << row.toStdString();
    // After clearing every tick, only the first row, the products, is ticked again.
    dlg->toggle_row(0);
    EXPECT_TRUE(listed(dlg)[0].startsWith("☑"));
    QTest::mouseClick(named_in<QRadioButton>(dlg, "🔄 Cập nhật nếu trùng"), Qt::LeftButton);

    dialogs_->answer_yes_no(true);
    press(dlg, "📥 IMPORT");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->title, "⚠️ Xác nhận Import");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text,
              "Import 1 bảng từ:\nmay2.db\n\nChế độ: 🔄 Cập nhật nếu trùng\n\nDữ liệu hiện tại có thể bị ghi đè.\nTiếp tục?");
    ASSERT_TRUE(wait_until([&] { return dialogs_->count("info") == 1; }));
    EXPECT_EQ(dialogs_->last("info")->title, "Kết quả Import");  // the start-up stock warning may follow it
    // Trace in update mode: the file's SP0001 replaces the local "Bút" and counts as 1 updated,
    // and SP0002 is new, so 1 added.
    EXPECT_EQ(dialogs_->last("info")->text, "✅ Import hoàn tất!\n\n📥 Đã thêm mới: 1 dòng\n🔄 Đã cập nhật: 1 dòng\n\n"
                                            "ℹ️ Không gộp:\n  • 🔐 Users: không chọn, giữ nguyên như hiện tại\n"
                                            "  • ⚙️ Cấu hình: không chọn, giữ nguyên như hiện tại");
    EXPECT_NE(named_in<QLabel>(dlg, "✅ Xong! Thêm 1 | Cập nhật 1 | Bỏ qua 0"), nullptr);
    EXPECT_EQ(text("SELECT group_concat(ma_sp || ':' || ten_sp || ':' || ton_kho, ' ') FROM san_pham"),
              "SP0001:Bút máy 2:9 SP0002:Vở:4");
    // The cash table was not ticked, and the local store had no cash rows when it was copied, so
    // the count stays 0.
    EXPECT_EQ(count("thu_chi"), 0);

    // "✅ Chọn tất cả" takes the empty tables as well.
    press(dlg, "✅ Chọn tất cả");
    for (const QString& row : listed(dlg)) EXPECT_TRUE(row.startsWith("☑")) << row.toStdString();
}

// Checked in order: no file, an unreadable file, no table ticked, and answering No. Each one
// leaves the store untouched.
TEST_F(MergeDialogTest, RefusalsAndAnsweringNo) {
    open("sanpham");
    ui::guarded([&] { app().run_operation("load_db_dialog"); });
    ui::MergeDialog* dlg = visible_dialog<ui::MergeDialog>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(named_in<QLabel>(dlg, "👆 Chọn file .db để xem dữ liệu có sẵn."), nullptr);
    press(dlg, "📥 IMPORT");
    EXPECT_EQ(last_box(), "error|Lỗi|❌ Chưa chọn file hoặc file không tồn tại!");

    dialogs_->answer_open_file(write_file("ghi_chu.db", QByteArray("not a store at all ").repeated(100)));
    press(dlg, "📁 Chọn file...");
    bool shown = false;
    for (QLabel* l : dlg->findChildren<QLabel*>()) shown |= l->text().startsWith("❌ Lỗi đọc file: ");
    EXPECT_TRUE(shown);

    dialogs_->answer_open_file(other_);
    press(dlg, "📁 Chọn file...");
    press(dlg, "⬜ Bỏ chọn");
    press(dlg, "📥 IMPORT");
    EXPECT_EQ(last_box(), "warning|Chưa chọn|⚠️ Vui lòng chọn ít nhất 1 bảng để import!");

    press(dlg, "✅ Chọn tất cả");
    dialogs_->answer_yes_no(false);
    press(dlg, "📥 IMPORT");
    // The short wait lets any queued step run, which shows that answering No started nothing.
    QTest::qWait(20);
    EXPECT_FALSE(dlg->running());
    EXPECT_EQ(count("san_pham"), 0);
    EXPECT_EQ(count("thu_chi"), 0);
}

// Even with everything ticked, the shop's name and bank account change only after their own
// question, and no administrator comes in.
TEST_F(MergeDialogTest, IdentityHasItsOwnQuestionsAndAdministratorsStayOut) {
    // The local store gets its own bank values so the test can see that answering No keeps them.
    exec("INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('ngan_hang_bin', '970422'), ('so_tai_khoan', '111')");
    {
        sql::Database db(other_.toStdString(), sql::OPEN_READWRITE);
        db.exec("UPDATE cau_hinh SET gia_tri = 'Cửa hàng máy 2' WHERE khoa = 'ten_cua_hang'");
        db.exec("INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('ngan_hang_bin', '970436'), ('so_tai_khoan', '999')");
        db.exec("INSERT INTO users (username, password_hash, role) VALUES ('chu2', 'h', 'admin'), ('thu2', 'h', 'thu_ngan')");
    }
    ui::MergeDialog* dlg = open_dialog();
    ASSERT_NE(dlg, nullptr);
    press(dlg, "✅ Chọn tất cả");
    QTest::mouseClick(named_in<QRadioButton>(dlg, "🔄 Cập nhật nếu trùng"), Qt::LeftButton);
    // Three answers are queued in the order they are asked: the main confirmation, the shop
    // information overwrite, then No for the bank account.
    dialogs_->answer_yes_no(true).answer_yes_no(true).answer_yes_no(false);
    press(dlg, "📥 IMPORT");
    ASSERT_TRUE(wait_until([&] { return dialogs_->last_titled("Kết quả Import") != nullptr; }));

    const auto asked = dialogs_->of_kind("ask_yes_no");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].title, "⚠️ Xác nhận");
    EXPECT_TRUE(asked[1].text.startsWith("Ghi đè 🏪 Thông tin cửa hàng bằng dữ liệu trong file?\n"
                                         "\nTên cửa hàng:\n   Hiện tại: CỬA HÀNG KOVA\n   Trong file: Cửa hàng máy 2"))
        << asked[1].text.toStdString();
    EXPECT_TRUE(asked[2].text.contains("Số tài khoản:\n   Hiện tại: 111\n   Trong file: 999")) << asked[2].text.toStdString();
    EXPECT_EQ(text("SELECT gia_tri FROM cau_hinh WHERE khoa = 'ten_cua_hang'"), "Cửa hàng máy 2");
    EXPECT_EQ(text("SELECT gia_tri FROM cau_hinh WHERE khoa = 'ngan_hang_bin'") + "/" +
                  text("SELECT gia_tri FROM cau_hinh WHERE khoa = 'so_tai_khoan'"),
              "970422/111");
    // The admin-role account chu2 is not copied, while the cashier thu2 is. The result counts 2
    // admin accounts because the file also holds the admin copied by VACUUM INTO.
    EXPECT_EQ(count("users", "username = 'chu2'"), 0);
    EXPECT_EQ(count("users", "username = 'thu2'"), 1);
    EXPECT_TRUE(dialogs_->last_titled("Kết quả Import")
                    ->text.endsWith("\n\nℹ️ Không gộp:\n  • 🔐 2 tài khoản quản trị (admin): không bao giờ được sao chép\n"
                                    "  • 🏦 Tài khoản ngân hàng: giữ nguyên như hiện tại (không ghi đè)"))
        << dialogs_->last_titled("Kết quả Import")->text.toStdString();
}

// The file was fine when scanned and is damaged when the copy starts: "Lỗi", and the store is
// exactly as it was.
TEST_F(MergeDialogTest, FileDamagedAfterTheScanIsRefusedWithNothingChanged) {
    const QString before = dump_store(get_db_path());
    ui::MergeDialog* dlg = open_dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(listed(dlg).at(0).startsWith("☑ 📦 Sản phẩm"));
    // The file is damaged after the scan has listed it, so the error only shows up when the copy
    // reads it.
    add_unreadable_cash_row(other_);
    dialogs_->answer_yes_no(true);
    press(dlg, "📥 IMPORT");
    settle();
    EXPECT_FALSE(dlg->running());
    ASSERT_NE(dialogs_->last("error"), nullptr);
    EXPECT_EQ(dialogs_->last("error")->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last("error")->text.startsWith("❌ Lỗi đọc file: ")) << dialogs_->last("error")->text.toStdString();
    EXPECT_EQ(dialogs_->last_titled("Kết quả Import"), nullptr);
    // The full dump comparison shows that the failed copy changed no table.
    EXPECT_EQ(dump_store(get_db_path()), before);
}

TEST_F(MergeDialogTest, ClosingWhileItRunsLeavesTheStoreAsItWas) {
    {
        sql::Database db(other_.toStdString(), sql::OPEN_READWRITE);
        // A recursive CTE adds 20,000 cash rows, so the copy runs long enough to be closed partway
        // through.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                "INSERT INTO thu_chi (loai, so_tien) SELECT 'thu', i FROM n");
    }
    ui::MergeDialog* dlg = open_dialog();
    ASSERT_NE(dlg, nullptr);
    dialogs_->answer_yes_no(true);
    press(dlg, "📥 IMPORT");
    ASSERT_TRUE(dlg->running());
    ASSERT_TRUE(wait_until([&] { return dlg->progress()->value() > 0; }));
    EXPECT_TRUE(dlg->running());
    // The maximum counts at least the 20,001 cash rows plus the two products, so it is above
    // 20,000.
    EXPECT_GT(dlg->progress()->maximum(), 20000);
    press(dlg, "❌ Đóng");
    settle();
    // Nothing from a run closed partway through is kept, in any table, and no result box appears.
    EXPECT_EQ(count("thu_chi"), 0);
    EXPECT_EQ(count("san_pham"), 0);
    EXPECT_EQ(dialogs_->count("info"), 0);
}

}  // namespace
}  // namespace kova
