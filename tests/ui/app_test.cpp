/*
 * Tests for the main window. Each AppTest case runs in a throwaway HOME with an initialised store
 * and a clock fixed at 15/12/2026 09:30. open_as logs in with a role and builds the window, and
 * the test then drives it with key presses, navigate_to and settings sub-page clicks. Checks cover
 * the tab key, header, status line, sidebar and which pages are built. Named operations are
 * replaced through register_operation to count or fail refreshes, and dialogs are recorded by the
 * scripted-dialogs member instead of shown.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "support/temp_home.h"
#include "ui/shell/app.h"
#include "ui/shell/page_tables.h"
#include "ui/shell/scripted_dialogs.h"
#include "ui/shell/sidebar.h"
#include "ui/system/guide_page.h"
#include "ui/masterdata/page_parts.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {
namespace {

class AppTest : public test::TempHomeTest {
protected:
    // The store exists before any window, so tests can change rows first and have the first page
    // read them.
    void SetUp() override {
        TempHomeTest::SetUp();
        init_database();
        // The fixed time makes the clock text and the backup name predictable: "09:30:00
        // 15/12/2026" and kova_backup_20261215.db.
        set_fixed_now(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 0)));
    }
    void TearDown() override {
        // The window is destroyed before the user it was built for is cleared and before the base
        // class removes the folder holding the store.
        app_.reset();
        CURRENT_USER().reset();
        TempHomeTest::TearDown();
    }
    // The user (id 7) is set before App is constructed, so the window is built for that role. Each
    // before_build_ hook runs between construction and build_after_login.
    App& open_as(const QString& role, const QString& permissions = {}, const QString& ho_ten = "Nguyễn Văn An") {
        CURRENT_USER() = User{7, "an", ho_ten, role, permissions};
        app_ = std::make_unique<App>();
        for (const auto& extra : before_build_) extra(*app_);
        app_->build_after_login();
        app_->show();
        // Key clicks reach the window's shortcuts only when it is active; a timeout fails the
        // test.
        QApplication::setActiveWindow(app_.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(app_.get()));
        return *app_;
    }
    // Keys go to the window itself, where the function-key and Ctrl shortcuts are bound.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(app_.get(), Qt::Key(key), mods); }

    std::unique_ptr<App> app_;
    std::vector<std::function<void(App&)>> before_build_;
    // Records each dialog call; tests read count(), last() and calls.
    ScopedScriptedDialogs dialogs_;
};

TEST_F(AppTest, AdministratorSeesEverything) {
    {
        auto db = get_db();
        // The shop name is cleared, so the expected title below is the one shown for an empty
        // name.
        db.exec("UPDATE cau_hinh SET gia_tri = '' WHERE khoa = 'ten_cua_hang'");
    }
    App& app = open_as("admin", "all", "Quản trị viên");
    EXPECT_EQ(app.windowTitle(), "🏪 CỬA HÀNG v5.0 - Quản trị viên");
    EXPECT_EQ(app.current_tab_key(), "dashboard");
    EXPECT_EQ(app.header_title()->text(), "📊 Tổng quan");
    EXPECT_EQ(app.shown_page(), app.page_frame("dashboard"));
    // "all" permissions count every function: 22 of 22.
    EXPECT_EQ(app.status_left()->text(), "👤 Quản trị viên (Admin) | Quyền: 22/22 chức năng");
    EXPECT_EQ(app.status_db()->text(), "💾 kova_data.db");
    EXPECT_EQ(app.status_clock()->text(), "09:30:00  15/12/2026");
    EXPECT_TRUE(app.clock_running());
    for (const PageRow& page : TAB_CONFIG()) EXPECT_TRUE(app.sidebar()->is_item_visible(page.key)) << page.key.toStdString();
    // All ten System sub-page buttons are enabled for an administrator.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(app.sub_button(i)->isEnabled()) << i;
    EXPECT_EQ(app.size(), QSize(1400, 850));
}

TEST_F(AppTest, FunctionKeysOpenPagesInTableOrder) {
    App& app = open_as("admin", "all");
    const QStringList expected = {"dashboard", "sanpham", "khachhang", "nhap", "ban", "inventory",
                                  "returns", "quotation", "debt", "cashbook", "reconciliation", "hethong"};
    // Qt's F-key codes are consecutive, so Key_F1 + i is F(i+1). `expected` follows TAB_CONFIG
    // order.
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_F1 + i);
        EXPECT_EQ(app.current_tab_key(), expected[i]) << "F" << i + 1;
        EXPECT_EQ(app.shown_page(), app.page_frame(expected[i]));
    }
    EXPECT_EQ(app.header_title()->text(), "⚙️ Hệ Thống");
}

// The banner and the guide say what each key does: pressing it opens the page they name.
TEST_F(AppTest, BannerAndGuideNameTheKeysAsTheyAreBound) {
    App& app = open_as("admin", "all");
    std::map<QString, QString> opened;  // "F7" -> "Trả hàng": what pressing the key shows
    QStringList ctrl;                   // "Ctrl+B", …: the other keys bound on the window
    // Direct children only: these are the window-level shortcuts, not ones inside pages.
    for (QShortcut* sc : app.findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QKeySequence seq = sc->key();
        const int k = seq[0].key();
        // Each F-key is pressed and recorded with the page it really opens; every other sequence
        // goes to `ctrl`.
        if (k >= Qt::Key_F1 && k <= Qt::Key_F35) {
            press(k);
            // The second part of the page label is compared, e.g. "Trả hàng" for F7.
            opened[seq.toString()] = split_label(find_page(app.current_tab_key())->label).second;
        } else {
            ctrl << seq.toString();
        }
    }
    ASSERT_EQ(opened.size(), 12u);
    EXPECT_EQ(opened["F7"], "Trả hàng");

    std::map<QString, QString> banner;
    QStringList banner_keys;
    for (const QString& line : App::console_banner().split('\n')) {
        // Matches lines such as "    <F7>             = Tab Trả hàng"; group 1 is the key and
        // group 2 the text.
        const QRegularExpressionMatch m = QRegularExpression("^    <([^>]+)>\\s+= (.*)$").match(line);
        if (!m.hasMatch()) continue;
        banner_keys << m.captured(1);
        if (m.captured(1).startsWith('F')) banner[m.captured(1)] = m.captured(2).mid(4);  // after "Tab "
    }
    EXPECT_EQ(banner, opened);

    // Section 9 is taken as the shortcuts section only after its title is asserted.
    const GuideSection& keys = GUIDE_SECTIONS()[9];
    ASSERT_EQ(keys.title, "⌨️ PHÍM TẮT");
    EXPECT_EQ(keys.lines[0], "F1-F12     → Chuyển tab chính");
    std::map<QString, QString> guide;
    // Guide lines starting "F<digits>=" hold comma-separated pairs like "F7=Trả hàng"; each pair
    // is split at its first '='.
    for (const QString& line : keys.lines.filter(QRegularExpression("^F[0-9]+=")))
        for (const QString& pair : line.split(", ")) guide[pair.section('=', 0, 0)] = pair.section('=', 1);
    EXPECT_EQ(guide, opened);

    // Three non-F shortcuts. For "Ctrl+B" the guide needs one line "Ctrl+B …→" and the banner
    // needs "<Control-b>", built from the last character lowercased.
    ASSERT_EQ(ctrl.size(), 3);
    for (const QString& seq : ctrl) {  // "Ctrl+B" in the guide, "<Control-b>" in the banner
        EXPECT_EQ(keys.lines.filter(QRegularExpression("^" + QRegularExpression::escape(seq) + "\\s+→")).size(), 1)
            << seq.toStdString();
        EXPECT_TRUE(banner_keys.contains("Control-" + seq.right(1).toLower())) << seq.toStdString();
    }
}

// A message is about the page that wrote it: showing another page sets its own or clears it.
TEST_F(AppTest, ThePageShownOwnsTheStatusLine) {
    App& app = open_as("admin", "all");
    // Settings sub-pages are reached through the System page, other pages by navigation.
    const auto show = [&](const QString& key) {
        if (is_settings_key(key))
            app.on_settings_sub_click(key);
        else
            app.navigate_to(key);
    };
    for (const auto* rows : {&TAB_CONFIG(), &SETTINGS_SUBTABS()})
        for (const PageRow& page : *rows) {
            // The System page shows the sub-page chosen last: here the categories themselves.
            if (page.key == "categories" || page.key == "hethong") continue;
            // Each page is shown right after the categories page, so its status text must differ
            // from the categories message.
            show("categories");
            const QString other = app.status_left()->text();
            ASSERT_TRUE(other.contains("danh mục")) << other.toStdString();
            show(page.key);
            EXPECT_NE(app.status_left()->text(), other) << page.key.toStdString();
            EXPECT_EQ(app.status_left()->accessibleName(), app.status_left()->text());
            // A page that loads nothing says nothing.
            if (page.refresh.isEmpty())
                EXPECT_EQ(app.status_left()->text(), "🟢 Sẵn sàng") << page.key.toStdString();
        }
    // The same by the keys: the backup page after the categories.
    show("categories");
    // F12 reopens System, which remembers categories, and then the backup sub-page, which loads
    // nothing, leaves the status ready.
    press(Qt::Key_F12);
    app.on_settings_sub_click("backup");
    EXPECT_EQ(app.status_left()->text(), "🟢 Sẵn sàng");
}

// After a posting the pages re-read; only the page in view reports on the status line, so the
// sales page never says "✅ Dashboard đã được làm mới".
TEST_F(AppTest, OnlyThePageInViewReportsAfterAPosting) {
    App& app = open_as("admin", "all");
    app.navigate_to("ban");  // built, then left
    app.navigate_to("sanpham");
    app.set_status("✅ Đã lưu đơn HDX-2026-03-09-0001", "#16a34a");
    // The sales and dashboard pages refresh while the products page is in view, so the saved-order
    // message must survive every call.
    ui::refresh_after_posting(app, "refresh_ban_tab");
    ui::refresh_after_posting(app, "refresh_dashboard");
    ui::refresh_dashboard(app);
    EXPECT_EQ(app.status_left()->text(), "✅ Đã lưu đơn HDX-2026-03-09-0001");
    // The list in view reports its rows.
    app.navigate_to("ban");
    app.set_status("✅ Đã lưu đơn HDX-2026-03-09-0001", "#16a34a");
    ui::refresh_after_posting(app, "refresh_ban_tab");
    const QString list = app.status_left()->text();
    EXPECT_TRUE(list.contains("đơn bán hàng")) << list.toStdString();
    ui::refresh_after_posting(app, "refresh_dashboard");
    ui::refresh_dashboard(app);
    EXPECT_EQ(app.status_left()->text(), list);
    // The dashboard's refresh message appears only once the dashboard itself is in view.
    app.navigate_to("dashboard");
    EXPECT_EQ(app.status_left()->text(), "✅ Dashboard đã được làm mới");
}

TEST_F(AppTest, CashierReachesOnlyPermittedPages) {
    // No permissions string: the cashier gets the role's own rights, 2 of 22 functions.
    App& app = open_as("thu_ngan");
    EXPECT_EQ(app.current_tab_key(), "ban");  // the dashboard is not theirs
    EXPECT_TRUE(app.status_left()->text().endsWith("Quyền: 2/22 chức năng"));
    EXPECT_TRUE(app.sidebar()->is_item_visible("ban"));
    EXPECT_TRUE(app.sidebar()->is_item_visible("inventory"));
    EXPECT_TRUE(app.sidebar()->is_item_visible("hethong"));
    for (const char* key : {"dashboard", "sanpham", "debt", "cashbook", "thongke", "users"})
        EXPECT_FALSE(app.sidebar()->is_item_visible(key)) << key;

    // F1 and F9 lead to forbidden pages, so the tab stays on sales; F6 (inventory) is allowed.
    press(Qt::Key_F1);
    EXPECT_EQ(app.current_tab_key(), "ban");
    press(Qt::Key_F9);
    EXPECT_EQ(app.current_tab_key(), "ban");
    app.navigate_to("cashbook");  // any other way in is refused as well
    EXPECT_EQ(app.current_tab_key(), "ban");
    press(Qt::Key_F6);
    EXPECT_EQ(app.current_tab_key(), "inventory");

    // No System sub-page is allowed: every button is disabled, and clicking by key or selecting by
    // index changes nothing.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(app.sub_button(i)->isEnabled()) << i;
    app.on_settings_sub_click("users");
    app.select_sub(3);
    EXPECT_EQ(app.current_tab_key(), "inventory");
    press(Qt::Key_F12);
    EXPECT_EQ(app.current_tab_key(), "hethong");
    EXPECT_EQ(app.shown_sub_page(), nullptr);  // no sub-page of theirs to show
}

TEST_F(AppTest, SystemPageRemembersItsSubPage) {
    // Counts each run of the replaced load_ncc; it rises every time the supplier sub-page is
    // shown.
    int ncc_loads = 0;
    App& app = open_as("admin", "all");
    app.register_operation("load_ncc", [&] { ++ncc_loads; });  // stands in for the supplier page's refresh
    EXPECT_EQ(app.sub_index(), 0);
    // A click on sub-button 1 shows suppliers and runs their load once.
    QTest::mouseClick(app.sub_button(1), Qt::LeftButton);
    EXPECT_EQ(ncc_loads, 1);
    EXPECT_EQ(app.current_tab_key(), "ncc");
    EXPECT_EQ(app.header_title()->text(), "⚙️ 🚚 Nhà cung cấp");
    EXPECT_EQ(app.sidebar()->active_key(), "ncc");

    app.navigate_to("sanpham");
    // Returning to System shows sub-page 1 again and reruns its load, while the header reverts to
    // the System title.
    app.navigate_to("hethong");
    EXPECT_EQ(app.sub_index(), 1);
    EXPECT_EQ(app.shown_sub_page(), app.page_frame("ncc"));
    EXPECT_EQ(ncc_loads, 2);
    EXPECT_EQ(app.header_title()->text(), "⚙️ Hệ Thống");
    // Only the remembered button carries the active colour #2563eb.
    EXPECT_TRUE(app.sub_button(1)->styleSheet().contains("#2563eb"));
    EXPECT_FALSE(app.sub_button(0)->styleSheet().contains("#2563eb"));

    app.status_left()->clear();
    app.header_refresh();  // the System page itself has nothing to refresh
    EXPECT_EQ(app.status_left()->text(), "");
    EXPECT_EQ(ncc_loads, 2);

    app.on_settings_sub_click("categories");
    // Categories is sub-page 5, and choosing it expands the System entry in the sidebar.
    EXPECT_EQ(app.sub_index(), 5);
    EXPECT_EQ(app.header_title()->text(), "⚙️ 📂 Danh mục SP");
    EXPECT_TRUE(app.sidebar()->system_expanded());
}

TEST_F(AppTest, HeaderRefreshRunsThePageRefreshAndSurvivesFailures) {
    int loads = 0;
    App& app = open_as("admin", "all");
    // load_kh throws, so the test can check that a failing refresh is only logged and the page
    // still opens.
    app.register_operation("load_sanpham_all", [&] { ++loads; });
    app.register_operation("load_kh", [] { throw std::runtime_error("database is locked"); });
    app.navigate_to("sanpham");
    EXPECT_EQ(loads, 1);
    app.header_refresh();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(app.status_left()->text(), "✅ Đã làm mới");

    testing::internal::CaptureStdout();
    app.navigate_to("khachhang");
    const std::string out = testing::internal::GetCapturedStdout();
    // One stdout line names the operation and the exception text.
    EXPECT_EQ(out, "[WARN] refresh load_kh failed: database is locked\n");
    EXPECT_EQ(app.current_tab_key(), "khachhang");
    EXPECT_EQ(app.shown_page(), app.page_frame("khachhang"));

    // shopinfo refreshes nothing, so header_refresh leaves the status text as it was.
    app.on_settings_sub_click("shopinfo");
    app.status_left()->setText("x");
    app.header_refresh();
    EXPECT_EQ(app.status_left()->text(), "x");
}

TEST_F(AppTest, ExportAndSearchShortcuts) {
    int exports = 0;
    App& app = open_as("admin", "all");
    app.register_operation("ban_export_csv", [&] { ++exports; });

    // On the customers page (F3), Ctrl+S only shows an info dialog pointing to the CSV button.
    press(Qt::Key_F3);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->count("info"), 1);
    EXPECT_EQ(dialogs_->last()->title, "Xuất dữ liệu");
    EXPECT_EQ(dialogs_->last()->text, "Dùng nút 'Xuất CSV' trong tab tương ứng để xuất.");

    // On the sales page (F5), Ctrl+S runs ban_export_csv instead and shows no new dialog.
    press(Qt::Key_F5);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(dialogs_->count("info"), 1);

    press(Qt::Key_F1);
    // On the dashboard, Ctrl+F leaves focus where it was; on the products page (F2) it moves focus
    // to sp_search_entry.
    QWidget* before = QApplication::focusWidget();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    press(Qt::Key_F2);
    QWidget* search = app.field("sp_search_entry");
    ASSERT_NE(search, nullptr);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search->hasFocus());
}

TEST_F(AppTest, BackupShortcutAndClosing) {
    App& app = open_as("admin", "all");
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(app.status_left()->text(), "💾 Đã backup: kova_backup_20261215.db");
    // The backup is deleted, so its return after close shows that closing writes another one.
    QFile::remove(home() + "/.kova/backups/kova_backup_20261215.db");
    app.close();
    EXPECT_FALSE(app.clock_running());
    EXPECT_TRUE(QFile::exists(home() + "/.kova/backups/kova_backup_20261215.db"));
}

// Only the first page is built at login; every other one when it is first shown, into its own
// frame, and never a second time.
TEST_F(AppTest, PagesAreBuiltWhenFirstShownAndOnlyOnce) {
    App& app = open_as("admin", "all");
    // Counts all descendant widgets of a page's frame; zero means the page was never built.
    const auto widgets_in = [&](const char* key) { return int(app.page_frame(key)->findChildren<QWidget*>().size()); };
    EXPECT_TRUE(app.page_built("dashboard"));
    EXPECT_GT(widgets_in("dashboard"), 0);
    for (const auto* rows : {&TAB_CONFIG(), &SETTINGS_SUBTABS()})
        for (const PageRow& page : *rows) {
            // The dashboard is built at login and hethong is skipped; every other page must still
            // be empty.
            if (page.key == "dashboard" || page.key == "hethong") continue;
            EXPECT_FALSE(app.page_built(page.key)) << page.key.toStdString();
            EXPECT_EQ(app.page_frame(page.key)->findChildren<QWidget*>().size(), 0) << page.key.toStdString();
        }

    app.on_settings_sub_click("guide");
    const int built = widgets_in("guide");
    EXPECT_GT(built, 0);
    app.on_settings_sub_click("users");
    // The guide is reshown and F2 pressed twice; the guide's widget count must not grow.
    app.on_settings_sub_click("guide");
    press(Qt::Key_F2);
    press(Qt::Key_F2);
    EXPECT_EQ(widgets_in("guide"), built);
    EXPECT_TRUE(app.page_built("sanpham"));
    EXPECT_FALSE(app.page_built("khachhang"));

    // Asked for by key, a page is built without being shown.
    QWidget* customers = app.page("khachhang");
    ASSERT_EQ(customers, app.page_frame("khachhang"));
    EXPECT_GT(widgets_in("khachhang"), 0);
    EXPECT_EQ(app.current_tab_key(), "sanpham");
    // Built pages carry object names such as tab_kh that the window can find.
    for (const char* name : {"tab_dashboard", "tab_kh", "tab_hethong", "tab_guide"})
        EXPECT_NE(app.findChild<QWidget*>(name), nullptr) << name;
}

// Postings ask other pages to reload whether they were ever shown or not: on a page not built yet
// that does nothing, and the page shows what the store holds when it is built.
TEST_F(AppTest, ReloadOfAPageNotBuiltYetIsHarmlessAndThePageReadsFreshWhenBuilt) {
    App& app = open_as("admin", "all");
    testing::internal::CaptureStdout();
    // Every refresh except the dashboard's runs with no page built. Empty stdout means none
    // failed, and the pages stay unbuilt.
    for (const auto* rows : {&TAB_CONFIG(), &SETTINGS_SUBTABS()})
        for (const PageRow& page : *rows)
            if (!page.refresh.isEmpty() && page.key != "dashboard") app.run_operation(page.refresh);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const char* key : {"sanpham", "khachhang", "ban", "debt", "ncc", "users"}) EXPECT_FALSE(app.page_built(key)) << key;
    EXPECT_EQ(dialogs_->calls.size(), 0u);

    {
        auto db = get_db();
        // The row is added after those reloads; the customer page built by F3 must still show it.
        db.exec("INSERT INTO khach_hang (ten_kh, sdt) VALUES ('Trần Thị Bình', '0901')");
    }
    press(Qt::Key_F3);
    QAbstractItemView* table = nullptr;
    // The customer list is found by its accessible name, and every cell's text is gathered.
    for (auto* view : app.page_frame("khachhang")->findChildren<QAbstractItemView*>())
        if (view->accessibleName() == "Danh sách khách hàng") table = view;
    ASSERT_NE(table, nullptr);
    QStringList names;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        for (int c = 0; c < table->model()->columnCount(); ++c) names << table->model()->index(r, c).data().toString();
    EXPECT_TRUE(names.contains("Trần Thị Bình")) << names.join('|').toStdString();
}

// A page the user may not open is never built, by no way in; the start-up warning still comes
// without building the dashboard it belongs to.
TEST_F(AppTest, ForbiddenPagesAreNeverBuiltAndTheStartUpWarningNeedsNoPage) {
    {
        auto db = get_db();
        db.exec("INSERT INTO san_pham (ma_sp, ten_sp, ton_kho, ton_toi_thieu) VALUES ('SP0001', 'Bút bi', 0, 5)");
    }
    App& app = open_as("thu_ngan");
    // Each forbidden page is tried three ways: page(), navigate_to and a sub-page click.
    for (const char* key : {"dashboard", "sanpham", "cashbook", "thongke", "users"}) {
        EXPECT_EQ(app.page(key), nullptr) << key;
        app.navigate_to(key);
        app.on_settings_sub_click(key);
        EXPECT_FALSE(app.page_built(key)) << key;
        EXPECT_EQ(app.page_frame(key)->findChildren<QWidget*>().size(), 0) << key;
    }
    EXPECT_TRUE(app.page_built("ban"));
    // The start-up warning comes later; waiting 700 ms lets it be shown.
    QTest::qWait(700);
    ASSERT_EQ(dialogs_->count("warning"), 1);
    EXPECT_EQ(dialogs_->last()->title, "⚠️ Cảnh báo");
    // The one product has stock 0 against a minimum of 5, which gives "1 sản phẩm HẾT HÀNG".
    EXPECT_TRUE(dialogs_->last()->text.startsWith("🔴 1 sản phẩm HẾT HÀNG")) << dialogs_->last()->text.toStdString();
    EXPECT_FALSE(app.page_built("dashboard"));
}

// Printed as is: an empty line first and last, so the banner stands apart from what follows.
TEST(ConsoleBanner, ListsShortcutsInOrderBetweenEmptyLines) {
    // A rule of 55 '=' frames the title and closes the list.
    const QString rule(55, '=');
    const QString expected = "\n" + rule + "\n"
        "  KOVA - PHẦN MỀM QUẢN LÝ BÁN HÀNG v5.0\n" + rule + "\n"
        "  Phím tắt:\n"
        "    <F1>             = Tab Tổng quan\n"
        "    <F2>             = Tab Sản Phẩm\n"
        "    <F3>             = Tab Khách hàng\n"
        "    <F4>             = Tab Nhập hàng\n"
        "    <F5>             = Tab Bán hàng\n"
        "    <F6>             = Tab Tồn kho\n"
        "    <F7>             = Tab Trả hàng\n"
        "    <F8>             = Tab Báo giá\n"
        "    <F9>             = Tab Công nợ\n"
        "    <F10>            = Tab Sổ quỹ\n"
        "    <F11>            = Tab Đối soát\n"
        "    <F12>            = Tab Hệ Thống\n"
        "    <Control-f>      = Tìm kiếm nhanh\n"
        "    <Control-s>      = Xuất dữ liệu\n"
        "    <Control-b>      = Backup DB\n"
        "    <Return>         = Thêm/Xác nhận\n"
        "    <Escape>         = Xóa form / Đóng\n"
        "    <Delete>         = Xóa dòng đã chọn\n" +
        rule + "\n"
        "\n";
    EXPECT_EQ(App::console_banner(), expected);
}

}  // namespace
}  // namespace kova::ui
