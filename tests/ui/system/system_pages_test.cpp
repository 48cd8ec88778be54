/*
 * Drives the shop-profile, store-move, backup and guide sub-pages through the shared page fixture.
 * The fixture opens a page by key, fills and clicks widgets by their visible labels, and records
 * every message box and file dialog in dialogs_. Answers to dialogs are queued on dialogs_ before
 * the click that raises them. Each test checks both what the page shows and what reached the
 * store, the config or the disk, so a refused action is proven by an unchanged dump or byte copy.
 * The first-run password dialog is a real modal widget, so it is answered from a timer instead.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "core/auth/auth.h"
#include "core/store/config.h"
#include "core/store/logo.h"
#include "core/store/shop_info.h"
#include "core/store/store_copy.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/shell/login_dialog.h"

namespace kova {
namespace {

// ---------------------------------------------------------------- shop profile

class ShopInfoPageTest : public test::PageTest {
protected:
    // Found by object name; it holds placeholder text while there is no logo and a scaled pixmap
    // once one is chosen.
    QLabel* preview() const { return page()->findChild<QLabel*>("logo_preview"); }
    // Writes a solid red w×h image under the fixture's home folder and returns its path. A failed
    // save fails the test, but the path is still returned.
    QString image(const QString& name, int w, int h) const {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::red);
        const QString path = home() + "/" + name;
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Reads one key straight from the stored profile, so it shows what was saved rather than what
    // the form currently holds.
    static QString shop(const char* key) { return get_shop_info().at(QString::fromLatin1(key)); }
};

// Save writes all five fields at once. Reset refills the form with the defaults but writes
// nothing, so the stored name still holds the last saved value afterwards.
TEST_F(ShopInfoPageTest, SaveWritesTheFiveFieldsAndResetOnlyFillsTheForm) {
    open("shopinfo");
    EXPECT_EQ(get("Tên cửa hàng"), "CỬA HÀNG KOVA");
    set("Tên cửa hàng", "Tạp hóa Cô Ba");
    set("Địa chỉ", "12 Lê Lợi");
    set("Điện thoại", "0912");
    set("Email", "coba@example.vn");
    set("Footer HĐ", "Hẹn gặp lại!");
    click("💾 Lưu thông tin");
    EXPECT_EQ(last_box(), "info|✅ Thành công|Đã lưu thông tin cửa hàng!\nThông tin sẽ hiển thị trên tất cả hóa đơn.");
    EXPECT_EQ(status_text(), "💾 Đã lưu thông tin cửa hàng");
    // The saved-at label is looked up by its full text, so this check depends on the fixture's
    // fixed clock.
    EXPECT_EQ(named<QLabel>("✅ Đã lưu lúc 10:00:00 09/03/2026")->text(), "✅ Đã lưu lúc 10:00:00 09/03/2026");
    EXPECT_EQ(shop("ten_cua_hang"), "Tạp hóa Cô Ba");
    EXPECT_EQ(shop("dia_chi"), "12 Lê Lợi");
    EXPECT_EQ(shop("dien_thoai"), "0912");
    EXPECT_EQ(shop("email"), "coba@example.vn");
    EXPECT_EQ(shop("footer"), "Hẹn gặp lại!");

    click("🔄 Reset mặc định");
    EXPECT_EQ(get("Tên cửa hàng"), "CỬA HÀNG KOVA");
    EXPECT_EQ(get("Địa chỉ"), "123 Nguyễn Huệ, Q.1, TP.HCM");
    EXPECT_EQ(get("Email"), "");
    EXPECT_EQ(get("Footer HĐ"), "Cảm ơn quý khách! Hẹn gặp lại.");
    EXPECT_EQ(status_text(), "🔄 Đã reset thông tin cửa hàng về mặc định");
    EXPECT_EQ(shop("ten_cua_hang"), "Tạp hóa Cô Ba");  // nothing saved
}

// The refused cases run before any valid save. The stored name still holding the default after
// each one proves that validation runs before any field of the form is written.
TEST_F(ShopInfoPageTest, BankAccountIsStoredAsDigitsAndABadOneRefusesTheWholeSave) {
    open("shopinfo");
    EXPECT_EQ(get("Mã BIN ngân hàng"), "");
    set("Tên cửa hàng", "Tạp hóa Cô Ba");
    struct Case {
        const char *bin, *account, *refusal;
    };
    // One case per rule: a BIN of four digits, an account containing a dash, and a valid BIN with
    // an empty account.
    const Case refused[] = {
        {"9704", "0011001234567", "⚠️ Mã BIN ngân hàng phải gồm đúng 6 chữ số!"},
        {"970436", "0011-00", "⚠️ Số tài khoản chỉ gồm chữ số (tối đa 19 số)!"},
        {"970436", "", "⚠️ Nhập đủ mã BIN ngân hàng và số tài khoản!"},
    };
    // Each case sets both fields afresh, so an earlier case's values never leak into the next one.
    for (const Case& c : refused) {
        set("Mã BIN ngân hàng", c.bin);
        set("Số tài khoản", c.account);
        click("💾 Lưu thông tin");
        EXPECT_EQ(last_box(), QString("error|Lỗi|") + c.refusal);
        EXPECT_EQ(shop("ten_cua_hang"), "CỬA HÀNG KOVA");  // nothing of the form was written
    }
    set("Mã BIN ngân hàng", " 970436 ");
    set("Số tài khoản", "0011 0012 34567");
    // Spaces around the BIN and inside the account are stripped before storing, and the form field
    // is rewritten with the cleaned digits: "0011 0012 34567" is stored and shown as
    // 0011001234567.
    click("💾 Lưu thông tin");
    EXPECT_EQ(shop("ngan_hang_bin"), "970436");
    EXPECT_EQ(shop("so_tai_khoan"), "0011001234567");
    EXPECT_EQ(get("Số tài khoản"), "0011001234567");
    click("🔄 Reset mặc định");
    // Reset restores only the profile defaults; the bank fields keep what the form held.
    EXPECT_EQ(get("Mã BIN ngân hàng"), "970436");  // the reset leaves the account alone
}

// Choosing a logo copies the image to logo_file_path() at full size straight away, but the
// profile's logo_path changes only on Save. Removing the logo likewise clears the key only on
// Save.
TEST_F(ShopInfoPageTest, ChosenLogoReplacesTheFileAtOnceAndIsStoredOnSave) {
    open("shopinfo");
    EXPECT_EQ(preview()->text(), "🖼️\nChưa có logo");
    // The file name has a space and non-ASCII letters, and it must come through unchanged into the
    // confirmation label.
    dialogs_->answer_open_file(image("logo rộng.png", 300, 100));
    click("📁 Chọn logo...");
    EXPECT_EQ(dialogs_->last("open_file")->title, "Chọn logo cửa hàng");
    const QImage written(logo_file_path());
    EXPECT_EQ(written.size(), QSize(300, 100));
    // The preview keeps the aspect ratio: 300 wide scales to 120, so 100 high scales to 40.
    EXPECT_EQ(preview()->pixmap().size(), QSize(120, 40));
    EXPECT_EQ(named<QLabel>("✅ Đã chọn logo: logo rộng.png\nNhấn 'Lưu thông tin' để áp dụng.")->isVisibleTo(page()), true);
    EXPECT_EQ(shop("logo_path"), "");  // not saved yet
    click("💾 Lưu thông tin");
    EXPECT_EQ(shop("logo_path"), logo_file_path());

    // An unreadable image keeps the logo there is.
    dialogs_->answer_open_file(write_file("hong.png", "không phải ảnh"));
    // A text file with an image extension fails to decode. The error box appears, and the 300×100
    // file written earlier is not overwritten.
    click("📁 Chọn logo...");
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last()->text.startsWith("Không thể đọc file ảnh:\n")) << dialogs_->last()->text.toStdString();
    EXPECT_EQ(QImage(logo_file_path()).size(), QSize(300, 100));

    click("🗑️ Xóa logo");
    EXPECT_EQ(preview()->text(), "🖼️\nChưa có logo");
    // Until Save, the stored profile still points at the file.
    EXPECT_EQ(shop("logo_path"), logo_file_path());
    click("💾 Lưu thông tin");
    EXPECT_EQ(shop("logo_path"), "");
    // Saving after removal clears only the stored path; the copied image is left on disk.
    EXPECT_TRUE(QFileInfo::exists(logo_file_path()));  // the file stays on disk
}

// Reuses the shop page helpers and adds the status-bar label that names the current database file.
class MoveStorePageTest : public ShopInfoPageTest {
protected:
    QString db_label() { return app().status_db()->text(); }
};

// With a password set and one product present, answering yes to the copy makes the new file
// dump-equal to the old one. The config path, form field, status-bar label, status text and
// success box all switch to the new file.
TEST_F(MoveStorePageTest, MoveWithCopyCarriesTheDataAndTheLabelFollows) {
    set_admin_password("quantri");
    add_product("SP1", "Bút bi");
    const QString old = get_db_path();
    const QString before = dump_store(old);
    open("shopinfo");
    // The target folder does not exist yet and has a non-ASCII name, so the move has to create it.
    const QString target = home() + "/Ổ D/cuahang.db";
    // The answers are used in order: first the save-file path, then yes to the copy question.
    dialogs_->answer_save_file(target).answer_yes_no(true);
    click("📁 Đổi đường dẫn...");
    EXPECT_EQ(dialogs_->of_kind("ask_yes_no").at(0).title, "Di chuyển dữ liệu?");
    EXPECT_EQ(dialogs_->of_kind("ask_yes_no").at(0).text,
              "Bạn có muốn copy dữ liệu hiện tại sang file mới không?\n\nTừ: " + old + "\nĐến: " + target);
    EXPECT_EQ(get_db_path(), target);
    EXPECT_EQ(dump_store(target), before);
    EXPECT_EQ(get("File dữ liệu hiện tại"), target);
    EXPECT_EQ(db_label(), "💾 cuahang.db");
    EXPECT_EQ(status_text(), "📁 Đã chuyển sang: cuahang.db");
    EXPECT_EQ(last_box(), "info|✅ Thành công|Đã chuyển dữ liệu sang:\n" + target +
                              "\n\nPhần mềm đang đọc/ghi từ file này.\nCấu hình lưu tại: " + get_config_file_path());
}

// Answers the first-run dialog once it opens: with a password, or by closing it.
void answer_first_run(std::optional<QString> password, bool* seen) {
    // The click that opens the dialog blocks inside the modal loop, so this must be armed before
    // the click. It re-arms itself every 20 ms until a first-run dialog is the active modal
    // widget.
    QTimer::singleShot(20, [password, seen] {
        auto* dlg = qobject_cast<ui::FirstRunDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            answer_first_run(password, seen);
            return;
        }
        *seen = true;
        // No password means closing the dialog, which the move treats as a cancel.
        if (!password) {
            dlg->reject();
            return;
        }
        // Both fields get the same text so their match check passes; the save button is then found
        // by its text.
        dlg->first_field()->setText(*password);
        dlg->second_field()->setText(*password);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == "✅ Lưu mật khẩu") b->click();
    });
}

// Answering no to the copy on a path with no file starts an empty store, which has no
// administrator password, so the first-run dialog appears. The new store has no products, and the
// password typed there is the one that logs in.
TEST_F(MoveStorePageTest, MoveToAnEmptyFolderAsksForTheNewAdministratorPassword) {
    add_product("SP1", "Bút bi");
    open("shopinfo");
    const QString target = home() + "/mới/kova.db";
    bool seen = false;
    answer_first_run(QStringLiteral("quantri2"), &seen);
    dialogs_->answer_save_file(target).answer_yes_no(false);
    click("📁 Đổi đường dẫn...");
    EXPECT_TRUE(seen);
    EXPECT_EQ(get_db_path(), target);
    EXPECT_EQ(count("san_pham"), 0);
    EXPECT_FALSE(admin_password_unset());
    EXPECT_TRUE(login("admin", "quantri2").has_value());
    EXPECT_EQ(db_label(), "💾 kova.db");
    EXPECT_EQ(dialogs_->last()->title, "✅ Thành công");
}

// Rejecting the first-run dialog aborts the switch: the path, the field and the label keep the old
// store, and a warning is shown.
TEST_F(MoveStorePageTest, ClosingTheFirstRunDialogStaysOnTheOldStore) {
    const QString old = get_db_path();
    open("shopinfo");
    bool seen = false;
    answer_first_run(std::nullopt, &seen);
    dialogs_->answer_save_file(home() + "/mới/kova.db").answer_yes_no(false);
    click("📁 Đổi đường dẫn...");
    EXPECT_TRUE(seen);
    EXPECT_EQ(get_db_path(), old);
    EXPECT_EQ(get("File dữ liệu hiện tại"), old);
    EXPECT_EQ(db_label(), "💾 kova_data.db");
    EXPECT_EQ(dialogs_->last()->kind, "warning");
}

// Answering "Không" to copying means using the chosen file as it is; another program's database
// is refused and keeps every byte.
TEST_F(MoveStorePageTest, AnotherProgramsDatabaseAnsweredNoIsLeftUntouched) {
    // A database with a table unknown to the program is built, and its bytes are read before the
    // attempt so the refusal can be checked byte for byte.
    const QString old = get_db_path();
    const QString foreign = home() + "/so_thu_chi.db";
    {
        // The inner scope closes this connection before the file is read.
        sql::Database db(foreign.toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        db.exec("CREATE TABLE chi_tieu (ngay TEXT, so_tien REAL); INSERT INTO chi_tieu VALUES ('2026-03-01', 50000)");
    }
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    open("shopinfo");
    dialogs_->answer_save_file(foreign).answer_yes_no(false);
    click("📁 Đổi đường dẫn...");
    EXPECT_EQ(dialogs_->last()->kind, "error");
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last()->text.startsWith("❌ File đã chọn là cơ sở dữ liệu khác, không phải dữ liệu của KOVA:\n"))
        << dialogs_->last()->text.toStdString();
    // The file is reopened after the attempt to compare it with the bytes read earlier.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(get_db_path(), old);
    EXPECT_EQ(get("File dữ liệu hiện tại"), old);
    EXPECT_EQ(db_label(), "💾 kova_data.db");
}

// A plain file named blocked sits where the target folder must be created, so the copy fails. The
// path, the label and the existing product must all stay as they were.
TEST_F(MoveStorePageTest, FailedCopyChangesNothing) {
    const QString old = get_db_path();
    add_product("SP1", "Bút bi");
    write_file("blocked", "a file where a folder should be");
    open("shopinfo");
    dialogs_->answer_save_file(home() + "/blocked/kova.db").answer_yes_no(true);
    click("📁 Đổi đường dẫn...");
    EXPECT_EQ(dialogs_->last()->kind, "error");
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last()->text.startsWith("Không thể copy dữ liệu: ")) << dialogs_->last()->text.toStdString();
    EXPECT_EQ(get_db_path(), old);
    EXPECT_EQ(get("File dữ liệu hiện tại"), old);
    EXPECT_EQ(db_label(), "💾 kova_data.db");
    EXPECT_EQ(count("san_pham"), 1);
}

// ---------------------------------------------------------------- backups

class BackupPageTest : public test::PageTest {
protected:
    // Each backup row is a widget whose object name is its file name, and it holds its own restore
    // button.
    QWidget* row(const QString& file) const { return named<QWidget>(file); }
    QPushButton* restore_button(const QString& file) const {
        return named_in<QPushButton>(row(file), QStringLiteral("♻️ Khôi phục"));
    }
    // Returns the accessible names of the list's direct children in layout order. Unnamed
    // children, such as an empty-state label, are skipped.
    QStringList listed(const char* list = "backup_list") const {
        QStringList names;
        for (QWidget* w : page()->findChild<QWidget*>(list)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->accessibleName().isEmpty()) names << w->accessibleName();
        return names;
    }
};

// Twelve 1536-byte copies are written. Sorted by name, newest first, the list keeps ten and drops
// the two oldest. The size text shows 1.5 KB as 2 KB.
TEST_F(BackupPageTest, ListShowsTheTenNewestWithSizes) {
    for (int day = 1; day <= 12; ++day)
        write_file(QStringLiteral(".kova/backups/kova_backup_202603%1.db").arg(day, 2, 10, QChar('0')), QByteArray(1536, 'x'));
    open("backup");
    const QStringList names = listed();
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.front(), "kova_backup_20260312.db");
    EXPECT_EQ(names.back(), "kova_backup_20260303.db");
    QStringList texts;
    for (QLabel* l : row(names.front())->findChildren<QLabel*>()) texts << l->text();
    EXPECT_EQ(texts, (QStringList{"  📄 kova_backup_20260312.db", "2 KB"}));
}

TEST_F(BackupPageTest, EmptyFolderSaysSo) {
    open("backup");
    EXPECT_TRUE(listed().isEmpty());
    bool found = false;
    // The empty-state text is searched across all labels on the page, since it is not a named row.
    for (QLabel* l : page()->findChildren<QLabel*>()) found |= l->text() == "  Chưa có file backup nào";
    EXPECT_TRUE(found);
}

// The store's modification time is pushed forty days back, so the later check proves the user's
// copy gets a fresh time rather than inheriting the store's.
TEST_F(BackupPageTest, CopyToAChosenPlaceThenTheDailyCopy) {
    add_product("SP1", "Bút bi");
    {
        QFile db(get_db_path());
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        ASSERT_TRUE(db.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime));
    }
    open("backup");
    const QString target = home() + "/USB/data_20260309.db";
    dialogs_->answer_save_file(target);
    click("💾 Tạo Backup & Chọn Nơi Lưu");
    EXPECT_EQ(dialogs_->last("save_file")->title, "Chọn nơi lưu file backup");
    // The suggested path is in the home folder, named after the chosen file pattern.
    EXPECT_EQ(dialogs_->last("save_file")->text, QDir::homePath() + "/data_20260309.db");
    EXPECT_EQ(dump_store(target), dump_store(get_db_path()));
    // The user's copy is dated when it was made, not when the store last changed.
    EXPECT_LT(qAbs(QFileInfo(target).lastModified().secsTo(QDateTime::currentDateTime())), 300);
    const QString size = size_text(QFileInfo(target).size());
    EXPECT_EQ(last_box(), "info|✅ Backup thành công|Đã lưu backup tại:\n" + target + "\n\nKích thước: " + size);
    // Besides the chosen copy, a daily copy named with the backup pattern goes into the backup
    // folder. settle() lets the list refresh so that this copy appears.
    EXPECT_EQ(status_text(), "💾 Đã backup: kova_backup_20260309.db");
    settle();
    EXPECT_EQ(listed(), QStringList{"kova_backup_20260309.db"});

    // A file named blocked stands where a folder is needed, so the second attempt fails with the
    // backup error box.
    write_file("blocked", "x");
    dialogs_->answer_save_file(home() + "/blocked/data.db");
    click("💾 Tạo Backup & Chọn Nơi Lưu");
    EXPECT_EQ(dialogs_->last()->title, "Lỗi backup");
    EXPECT_TRUE(dialogs_->last()->text.startsWith("Không thể tạo backup!\n\n"));
}

// The first restore is answered no and leaves the dump unchanged. The second is answered yes: it
// replaces the store with the copy and first saves the pre-restore store as a safety copy.
TEST_F(BackupPageTest, RestoreOfAListedCopyAfterTheQuestion) {
    set_admin_password("quantri");
    add_product("SP1", "Bút bi", 5000, 10);
    const QString copy = backup_dir() + "/kova_backup_20260308.db";
    copy_store(get_db_path(), copy);
    add_product("SP2", "Vở", 12000, 3);
    const QString before = dump_store(get_db_path());
    open("backup");
    // The product page is held from outside the backup page, to prove that other pages reload the
    // restored data.
    auto* products = named_in<QAbstractItemView>(app().page("sanpham"), "Danh sách sản phẩm");
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(rows(products), 2);

    dialogs_->answer_yes_no(false);
    QTest::mouseClick(restore_button("kova_backup_20260308.db"), Qt::LeftButton);
    // The question names the copy's date, taken from its file name.
    EXPECT_EQ(dialogs_->last()->title, "⚠️ Xác nhận");
    EXPECT_TRUE(dialogs_->last()->text.startsWith("Khôi phục dữ liệu từ bản sao ngày 08/03/2026?"));
    EXPECT_EQ(dump_store(get_db_path()), before);

    dialogs_->answer_yes_no(true);
    QTest::mouseClick(restore_button("kova_backup_20260308.db"), Qt::LeftButton);
    EXPECT_EQ(dump_store(get_db_path()), dump_store(copy));
    // The safety copy's name is built from the fixture's fixed clock.
    const QString safety = backup_dir() + "/kova_truoc_khoi_phuc_20260309_100000.db";
    EXPECT_EQ(dump_store(safety), before);
    EXPECT_EQ(dialogs_->last()->title, "✅ Thành công");
    EXPECT_TRUE(dialogs_->last()->text.endsWith(safety));
    settle();
    EXPECT_EQ(listed(), QStringList{"kova_backup_20260308.db"});
    EXPECT_EQ(listed("safety_list"), QStringList{"kova_truoc_khoi_phuc_20260309_100000.db"});
    // The pages show the restored store.
    EXPECT_EQ(rows(products), 1);
}

// Safety copies have their own list, so ten daily copies never push them out, and each restores.
TEST_F(BackupPageTest, SafetyCopiesAreListedApartAndRestoreFromTheList) {
    // The merge-time and import-time safety copies are made first, then twelve daily copies. The
    // daily list stays capped at ten, while the safety list shows both copies, ordered newest
    // first by the timestamp in the name.
    set_admin_password("quantri");
    add_product("SP1", "Bút bi");
    const QString before_merge = backup_dir() + "/kova_truoc_gop_20260308_153000.db";
    copy_store(get_db_path(), before_merge);
    add_product("SP2", "Vở");
    copy_store(get_db_path(), backup_dir() + "/kova_truoc_import_20260309_080000.db");
    for (int day = 1; day <= 12; ++day)
        write_file(QStringLiteral(".kova/backups/kova_backup_202602%1.db").arg(day, 2, 10, QChar('0')), "x");
    open("backup");
    EXPECT_EQ(listed().size(), 10);
    EXPECT_EQ(listed("safety_list"),
              (QStringList{"kova_truoc_import_20260309_080000.db", "kova_truoc_gop_20260308_153000.db"}));

    dialogs_->answer_yes_no(true);
    QTest::mouseClick(restore_button("kova_truoc_gop_20260308_153000.db"), Qt::LeftButton);
    // The question is read from the first yes/no call, because the success box comes after it.
    EXPECT_TRUE(dialogs_->of_kind("ask_yes_no").at(0).text.startsWith("Khôi phục dữ liệu từ bản sao ngày 08/03/2026?"));
    EXPECT_EQ(dialogs_->last()->title, "✅ Thành công");
    EXPECT_EQ(dump_store(get_db_path()), dump_store(before_merge));
    settle();
    // Restoring makes its own safety copy, which sorts to the top of the safety list.
    EXPECT_EQ(listed("safety_list"), (QStringList{"kova_truoc_khoi_phuc_20260309_100000.db", "kova_truoc_import_20260309_080000.db",
                                                  "kova_truoc_gop_20260308_153000.db"}));
}

// A copy made elsewhere (an import, a merge) shows when the page is shown again.
TEST_F(BackupPageTest, ListIsReadAgainWhenThePageIsShown) {
    // The safety list starts empty. A copy saved while the page is open shows only after
    // navigating away and back through the settings sub-menu, which re-reads the folder.
    open("backup");
    EXPECT_TRUE(listed("safety_list").isEmpty());
    save_safety_copy(SafetyCopy::BeforeImport);
    app().navigate_to("sanpham");
    app().on_settings_sub_click("backup");
    settle();
    EXPECT_EQ(listed("safety_list"), QStringList{"kova_truoc_import_20260309_100000.db"});
}

TEST_F(BackupPageTest, DamagedCopyIsRefusedAndNothingChanges) {
    // 8192 bytes of filler are not a database. The restore refuses the file before touching the
    // store, so no safety copy is written and the folder still holds only that one file.
    write_file(".kova/backups/kova_backup_20260301.db", QByteArray(8192, 'h'));
    add_product("SP1", "Bút bi");
    const QString before = dump_store(get_db_path());
    open("backup");
    dialogs_->answer_yes_no(true);
    QTest::mouseClick(restore_button("kova_backup_20260301.db"), Qt::LeftButton);
    EXPECT_EQ(dialogs_->last()->kind, "error");
    EXPECT_TRUE(dialogs_->last()->text.startsWith("❌ Không thể khôi phục từ file:\n")) << dialogs_->last()->text.toStdString();
    EXPECT_EQ(dump_store(get_db_path()), before);
    EXPECT_EQ(QDir(backup_dir()).entryList(QDir::Files), QStringList{"kova_backup_20260301.db"});
}

TEST_F(BackupPageTest, RestoreAndMergeAreForAdministratorsOnly) {
    write_file(".kova/backups/kova_backup_20260301.db", "x");
    // The manager has an empty permissions list, so the role decides. Making a backup stays
    // enabled for both users, but restore, restore-from-file and merge need the administrator.
    const struct {
        const char* what;
        User user;
        bool enabled;
    } cases[] = {
        {"administrator", User{1, "admin", "Quản trị viên", "admin", "all"}, true},
        {"manager with the backup permission", User{2, "ql", "Quản lý", "quan_ly", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open("backup", c.user);
        // This first confirms that the user can reach the sub-page at all.
        ASSERT_EQ(app().shown_sub_page(), page());
        EXPECT_TRUE(named<QPushButton>("💾 Tạo Backup & Chọn Nơi Lưu")->isEnabled());
        EXPECT_EQ(restore_button("kova_backup_20260301.db")->isEnabled(), c.enabled);
        EXPECT_EQ(named<QPushButton>("♻️ Khôi phục từ file khác...")->isEnabled(), c.enabled);
        EXPECT_EQ(named<QPushButton>("📂 Gộp dữ liệu từ file .db")->isEnabled(), c.enabled);
    }
    int merges = 0;
    open("backup");
    // The merge button delegates to the operation registered as load_db_dialog. A counting stub
    // replaces it, so the click is counted without opening a file dialog.
    app().register_operation("load_db_dialog", [&] { ++merges; });
    click("📂 Gộp dữ liệu từ file .db");
    EXPECT_EQ(merges, 1);
}

// ---------------------------------------------------------------- guide

class GuidePageTest : public test::PageTest {};

// Eleven cards, named guide_card_0 to guide_card_10, each have a title label and a fixed number of
// line labels; card 9 is the shortcut list. The page is taller than its view, so it scrolls.
TEST_F(GuidePageTest, ElevenScrollableCardsInOrder) {
    open("guide");
    // One title is built from code points because its emoji is a sequence joined by a zero-width
    // joiner.
    const QStringList titles = {"🚀 BẮT ĐẦU NHANH", "📦 SẢN PHẨM", "📥 NHẬP HÀNG", "📤 BÁN HÀNG", "📊 TỒN KHO & THỐNG KÊ",
                                "👥 KHÁCH HÀNG & NHÀ CUNG CẤP",
                                QString::fromUtf8("\U0001F9D1\u200D\U0001F4BC NHÂN VIÊN & PHÂN QUYỀN"), "⚙️ CẤU HÌNH",
                                "🖨️ IN HÓA ĐƠN", "⌨️ PHÍM TẮT", "💡 MẸO"};
    // These counts line up by index with the titles above.
    const std::vector<int> line_counts = {6, 8, 8, 12, 3, 5, 4, 3, 4, 10, 7};
    for (int i = 0; i < titles.size(); ++i) {
        auto* card = page()->findChild<QFrame*>(QStringLiteral("guide_card_%1").arg(i));
        ASSERT_NE(card, nullptr) << i;
        EXPECT_EQ(card->findChild<QLabel*>("guide_title")->text(), titles[i]);
        EXPECT_EQ(int(card->findChildren<QLabel*>("guide_line").size()), line_counts[size_t(i)]) << titles[i].toStdString();
    }
    EXPECT_EQ(page()->findChild<QFrame*>("guide_card_11"), nullptr);
    QStringList shortcuts;
    for (QLabel* l : page()->findChild<QFrame*>("guide_card_9")->findChildren<QLabel*>("guide_line")) shortcuts << l->text();
    EXPECT_EQ(shortcuts, (QStringList{"F1-F12     → Chuyển tab chính",
                                      "F1=Tổng quan, F2=Sản Phẩm, F3=Khách hàng, F4=Nhập hàng, F5=Bán hàng, F6=Tồn kho",
                                      "F7=Trả hàng, F8=Báo giá, F9=Công nợ, F10=Sổ quỹ, F11=Đối soát, F12=Hệ Thống",
                                      "Ctrl+B     → Backup database", "Ctrl+S     → Xuất CSV", "Ctrl+F     → Tìm kiếm nhanh",
                                      "Enter      → Thêm / Xác nhận", "Escape     → Xóa form / Đóng popup",
                                      "Delete     → Xóa dòng đã chọn", "Double-click → Xem chi tiết / Sửa"}));
    auto* scroll = page()->findChild<QScrollArea*>("guide_scroll");
    ASSERT_NE(scroll, nullptr);
    // Processing events lets the layout settle, so the scroll bar has its real range before it is
    // checked.
    QApplication::processEvents();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);  // more than fits: it scrolls
}

}  // namespace
}  // namespace kova
