/*
 * Exercises the user-accounts page: the account table, a form with role and status combos, and 22
 * permission check boxes. Accounts are seeded through account_add and read back with SQL, so each
 * test checks the table and the stored row, and login() proves what the password and status really
 * allow. An empty permissions column means the role's defaults apply and "all" means every box;
 * the table shows these as Role and All, and otherwise shows the count of permissions. Dialog
 * answers are queued on dialogs_ before the click that asks.
 */
#include <QCheckBox>

#include "core/auth/accounts.h"
#include "core/auth/password.h"
#include "core/store/config.h"
#include "ui/masterdata/page_fixture.h"

namespace kova {
namespace {

class UsersPageTest : public test::PageTest {
protected:
    QAbstractItemView* tree() const { return table("Danh sách tài khoản"); }
    QCheckBox* box(const QString& label) const { return named<QCheckBox>(label); }
    // Counts the ticked boxes across the whole page, not only one group.
    int ticked() const {
        int n = 0;
        for (QCheckBox* b : page()->findChildren<QCheckBox*>()) n += b->isChecked() ? 1 : 0;
        return n;
    }
    // Selects the table row whose column 1 holds the username.
    void select_user(const QString& username) { select(tree(), {find_row(tree(), 1, username)}); }
    // Reads one column of a user's row through SQL text built from the arguments.
    static QString stored(const QString& username, const char* column) {
        return text(QStringLiteral("SELECT %1 FROM users WHERE username = '%2'").arg(column, username));
    }
    // Fields in order: username, full name, password "pw", role, status and permissions. Status
    // "1" is active and "0" is locked.
    static qint64 add(const QString& name, const QString& role, const QString& perms, const QString& status = "1") {
        return account_add({name, "Tên " + name, "pw", role, status, perms});
    }
};

// Three rows: the fixture's admin plus the two added here. kho1 has two permissions and is locked;
// lan's empty list shows as Role.
TEST_F(UsersPageTest, ListShowsCountsAndStatusAndSelectingFillsTheForm) {
    add("lan", "thu_ngan", "");
    add("kho1", "kho", "ban,nhap", "0");
    open("users");
    ASSERT_EQ(rows(tree()), 3);
    EXPECT_EQ(status_text(), "🔐 Đã load 3 users");
    EXPECT_EQ(page()->findChildren<QCheckBox*>().size(), 22);
    const int kho = find_row(tree(), 1, "kho1");
    EXPECT_EQ(cell(tree(), find_row(tree(), 1, "admin"), 4), "All");
    EXPECT_EQ(cell(tree(), kho, 4), "2");
    EXPECT_EQ(cell(tree(), kho, 5), "❌ Khóa");
    EXPECT_EQ(cell(tree(), find_row(tree(), 1, "lan"), 4), "Role");
    // These are the form's starting values, before any row is selected.
    EXPECT_EQ(combo("Role")->currentText(), "thu_ngan");
    EXPECT_EQ(combo("Trạng thái")->currentText(), "1 - Hoạt động");

    select_user("kho1");
    EXPECT_EQ(get("Username"), "kho1");
    EXPECT_EQ(get("Họ tên"), "Tên kho1");
    // Selecting a row never fills in the password, and the field stays masked.
    EXPECT_EQ(get("Password"), "");
    EXPECT_EQ(field("Password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(combo("Role")->currentText(), "kho");
    EXPECT_EQ(combo("Trạng thái")->currentText(), "0 - Khóa");
    EXPECT_EQ(ticked(), 2);
    EXPECT_TRUE(box("📤 Bán hàng")->isChecked());
    EXPECT_TRUE(box("📥 Nhập hàng")->isChecked());

    // An account without its own list shows its role's boxes.
    select_user("lan");
    // lan's thu_ngan role supplies its two default boxes.
    EXPECT_EQ(ticked(), 2);
    EXPECT_TRUE(box("📦 Tồn kho")->isChecked());
}

// Three ways of ticking are checked, each against the stored text, the table cell and the count in
// the status. The form clears after each add, and the password " mk " logs in as "mk", so it is
// trimmed. No dialog is raised.
TEST_F(UsersPageTest, AddStoresTheTickedPermissionText) {
    open("users");
    const struct {
        const char* name;
        std::function<void()> tick;
        QString stored;
        QString shown;
        int n;
    } cases[] = {
        {"tatca", [&] { click("✅ Chọn tất cả"); }, "all", "All", 22},
        {"macdinh", [&] { click("❌ Bỏ tất cả"); }, "", "Role", 0},
        {"kho2",
         [&] {
             // Resetting to the role ticks the kho role's six permissions, which are stored as a
             // list in this order.
             combo("Role")->setCurrentText("kho");
             click("🔄 Reset về role");
         },
         "dashboard,sanpham,nhap,inventory,thongke,categories", "6", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("Username", c.name);
        set("Password", " mk ");
        c.tick();
        click("➕ Thêm");
        EXPECT_EQ(stored(c.name, "permissions"), c.stored);
        EXPECT_EQ(cell(tree(), find_row(tree(), 1, c.name), 4), c.shown);
        EXPECT_EQ(status_text(), QStringLiteral("✅ Đã thêm user '%1' với %2 quyền").arg(c.name).arg(c.n));
        EXPECT_EQ(get("Username"), "");  // the form is cleared
        EXPECT_EQ(ticked(), 0);
        EXPECT_TRUE(login(c.name, "mk").has_value());
    }
    EXPECT_TRUE(dialogs_->calls.empty());
}

// Each refusal must raise exactly one box, with no confirmation question before it, and leave the
// store dump unchanged. Clear resets the form and selection between cases.
TEST_F(UsersPageTest, RefusalsShowTheirBoxAndChangeNothing) {
    add("lan", "thu_ngan", "");
    open("users");
    const struct {
        const char* what;
        std::function<void()> act;
        QString box;
    } cases[] = {
        {"update without a selection", [&] { click("✏️ Cập nhật"); }, "warning|Chưa chọn|⚠️ Chọn user cần sửa!"},
        {"delete without a selection", [&] { click("🗑️ Xóa"); }, "warning|Chưa chọn|⚠️ Chọn user cần xóa!"},
        {"password without a selection", [&] { click("🔒 Đổi MK"); },
         "warning|Chưa chọn|⚠️ Chọn user cần đổi mật khẩu!"},
        {"add without a password",
         [&] {
             set("Username", "moi");
             click("➕ Thêm");
         },
         "error|Lỗi|⚠️ Username và Password không được để trống!"},
        {"add a name in use",
         [&] {
             set("Username", "lan");
             set("Password", "x");
             click("➕ Thêm");
         },
         "error|Lỗi|⚠️ Username 'lan' đã tồn tại!"},
        {"rename onto another account",
         [&] {
             select_user("lan");
             set("Username", "admin");
             click("✏️ Cập nhật");
         },
         "error|Lỗi|⚠️ Username 'admin' đã tồn tại!"},
        {"delete the only administrator",
         [&] {
             select_user("admin");
             click("🗑️ Xóa");
         },
         "error|Không thể xóa|⚠️ Đây là Admin duy nhất! Phải có ít nhất 1 Admin."},
        {"demote the only administrator",
         [&] {
             select_user("admin");
             combo("Role")->setCurrentText("quan_ly");
             click("✏️ Cập nhật");
         },
         "error|Lỗi|⚠️ Đây là Admin duy nhất! Phải có ít nhất 1 Admin."},
        {"lock the only administrator",
         [&] {
             select_user("admin");
             combo("Trạng thái")->setCurrentText("0 - Khóa");
             click("✏️ Cập nhật");
         },
         "error|Lỗi|⚠️ Đây là Admin duy nhất! Phải có ít nhất 1 Admin."},
        {"untick Users of the only administrator",
         [&] {
             select_user("admin");
             // Unticking Users on the only administrator is refused with the shared text from the
             // auth code.
             box("🔐 Users")->click();
             EXPECT_FALSE(box("🔐 Users")->isChecked());
             click("✏️ Cập nhật");
         },
         "error|Lỗi|" + QString::fromUtf8(LAST_ADMIN_USERS_TEXT)},
    };
    const QString before = dump_store(get_db_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_->clear_calls();
        c.act();
        EXPECT_EQ(last_box(), c.box);
        EXPECT_EQ(dialogs_->calls.size(), 1u);  // no question came first
        EXPECT_EQ(dump_store(get_db_path()), before);
        click("🧹 Clear");
    }
}

// A blank password on update keeps the stored hash. Ticking the cash-book box on an account
// without its own list turns the role defaults ban,inventory into an explicit list with cashbook
// added. The locked account then cannot log in.
TEST_F(UsersPageTest, UpdateLockKeepsThePasswordAndDeleteAsksFirst) {
    add("lan", "thu_ngan", "");
    const QString hash = stored("lan", "password_hash");
    open("users");
    select_user("lan");
    combo("Trạng thái")->setCurrentText("0 - Khóa");
    box("💰 Sổ quỹ")->setChecked(true);
    click("✏️ Cập nhật");
    EXPECT_EQ(status_text(), "✅ Đã cập nhật user 'lan'");
    EXPECT_EQ(stored("lan", "password_hash"), hash);
    EXPECT_EQ(stored("lan", "permissions"), "ban,inventory,cashbook");
    EXPECT_EQ(cell(tree(), find_row(tree(), 1, "lan"), 5), "❌ Khóa");
    EXPECT_FALSE(login("lan", "pw").has_value());

    select_user("lan");
    // Answering no keeps both accounts, admin and lan.
    dialogs_->answer_yes_no(false);
    click("🗑️ Xóa");
    EXPECT_EQ(dialogs_->last()->text, "Xóa user 'lan'?");
    EXPECT_EQ(count("users"), 2);
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    EXPECT_EQ(last_box(), "info|✅ Thành công|Đã xóa user!");
    EXPECT_EQ(status_text(), "🗑️ Đã xóa user");
    EXPECT_EQ(count("users"), 1);
    EXPECT_EQ(rows(tree()), 1);
}

// A cancelled password prompt changes nothing. The new password " mới " is trimmed and stored as a
// fresh argon2 hash. With a second administrator present, deleting this one is allowed.
TEST_F(UsersPageTest, SecondAdministratorCanBeDeletedAndPasswordChangeRehashes) {
    add("phu", "admin", "all");
    open("users");
    select_user("phu");
    dialogs_->answer_text(std::nullopt);
    click("🔒 Đổi MK");
    EXPECT_EQ(dialogs_->last()->kind, "ask_password");
    EXPECT_EQ(dialogs_->last()->title, "Đổi mật khẩu");
    EXPECT_EQ(dialogs_->last()->text, "Nhập mật khẩu MỚI:");
    EXPECT_TRUE(login("phu", "pw").has_value());

    const QString before = stored("phu", "password_hash");
    dialogs_->answer_text(QStringLiteral(" mới "));
    click("🔒 Đổi MK");
    EXPECT_EQ(status_text(), "🔒 Đã đổi mật khẩu!");
    EXPECT_NE(stored("phu", "password_hash"), before);
    EXPECT_TRUE(is_argon2_hash(stored("phu", "password_hash")));
    EXPECT_TRUE(login("phu", "mới").has_value());

    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    EXPECT_EQ(count("users", "username = 'phu'"), 0);
}

}  // namespace
}  // namespace kova
