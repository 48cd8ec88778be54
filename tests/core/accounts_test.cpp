/*
 * Exercises the account functions against the store fixture. It covers permission keys and their
 * text form, adding and updating accounts along with their refusals, password hashing and change,
 * the rule that an active administrator able to open the accounts page must remain, deletion
 * (including while the store is busy), and the list order. The fixture's store holds an account
 * named admin, whose id SetUp reads. Refusals are compared as "title|text" strings built by the
 * refusal helper.
 */
#include "core/auth/accounts.h"
#include "core/auth/auth.h"
#include "core/auth/password.h"
#include "core/common/errors.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

class AccountsTest : public test::StoreTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the store exists before the admin id is queried.
        StoreTest::SetUp();
        admin_id_ = text("SELECT id FROM users WHERE username = 'admin'").toLongLong();
    }
    // Fills AccountForm in the order name, full name ("Nhân viên " + name), password, role, status
    // and permissions. The defaults give an active "thu_ngan" account with empty permissions and a
    // password.
    static AccountForm form(const QString& name, const QString& role = "thu_ngan", const QString& status = "1 - Hoạt động",
                            const QString& perms = "", const QString& pw = "matkhau") {
        return {name, "Nhân viên " + name, pw, role, status, perms};
    }
    // Reads the stored hash straight from the table, so tests can check its format and whether it
    // changed without going through login.
    static QString hash_of(qint64 id) { return text(QStringLiteral("SELECT password_hash FROM users WHERE id = %1").arg(id)); }
    // Runs fn and returns the refusal it threw ("title|text"), or "" when it threw none.
    template <typename Fn>
    static QString refusal(Fn fn) {
        try {
            fn();
        } catch (const UserError& e) {
            return e.title() + "|" + e.text();
        }
        return {};
    }
    qint64 admin_id_ = 0;
};

TEST_F(AccountsTest, PermissionBoxesHaveTheirLabelsInPageOrder) {
    ASSERT_EQ(ALL_PERMISSIONS().size(), 22u);
    ASSERT_EQ(PERM_KEYS().size(), int(PERM_TAB_MAP().size()));
    for (size_t i = 0; i < PERM_TAB_MAP().size(); ++i) EXPECT_EQ(PERM_KEYS()[int(i)], PERM_TAB_MAP()[i].first);
    EXPECT_EQ(ALL_PERMISSIONS().front().second, "📊 Tổng quan");
    EXPECT_EQ(ALL_PERMISSIONS()[15].second, "🏷️ Loại KH");
    EXPECT_EQ(ALL_PERMISSIONS().back().second, "🖨️ Máy in");
}

TEST_F(AccountsTest, PermissionTextRoundTrip) {
    const std::set<QString> all(PERM_KEYS().begin(), PERM_KEYS().end());
    struct Case {
        const char* what;
        std::set<QString> ticked;
        QString stored;
        QString count;
    };
    // Keys are held in a std::set, so the stored text comes out sorted. For example, {inventory,
    // ban, users} gives "ban,inventory,users" with count "3". Every key stores as "all" (count
    // "All"), none stores as "" (count "Role"), and unknown keys are dropped.
    const Case cases[] = {
        {"every box", all, "all", "All"},
        {"no box", {}, "", "Role"},
        {"some, out of order", {"inventory", "ban", "users"}, "ban,inventory,users", "3"},
        {"an unknown key is dropped", {"ban", "khong_co"}, "ban", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(permissions_text(c.ticked), c.stored);
        EXPECT_EQ(permission_count_text(c.stored), c.count);
    }
    // Reading back: '' ticks the role's defaults, 'all' everything, a list its known keys.
    EXPECT_EQ(ticked_permissions("", "thu_ngan"), (std::set<QString>{"ban", "inventory"}));
    EXPECT_EQ(ticked_permissions("", "admin"), all);
    EXPECT_EQ(ticked_permissions("", "khach"), std::set<QString>{});
    EXPECT_EQ(ticked_permissions("all", "kho"), all);
    // Spaces around the keys are trimmed and the unknown "xyz" is dropped. Because the list is not
    // empty, the role "kho" plays no part.
    EXPECT_EQ(ticked_permissions("ban, inventory ,xyz", "kho"), (std::set<QString>{"ban", "inventory"}));
    // A non-empty stored list is read back the same under any role, so the set for "kho" survives
    // a round trip through text read back as "thu_ngan".
    EXPECT_EQ(ticked_permissions(permissions_text(role_permissions("kho")), "thu_ngan"), role_permissions("kho"));
    EXPECT_EQ(role_permissions("kho").size(), 6u);
}

TEST_F(AccountsTest, AddHashesThePasswordAndTheAccountLogsInWithItsRoleDefaults) {
    // The name and password are padded with spaces. The account is stored as "lan", logs in with
    // the trimmed password, gets an argon2 hash that does not contain the plain text, and with
    // empty permissions receives its role's defaults.
    const qint64 id = account_add(form("  lan  ", "thu_ngan", "1 - Hoạt động", "", "  bí mật  "));
    const auto a = account_get(id);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->username, "lan");
    EXPECT_EQ(a->role, "thu_ngan");
    EXPECT_EQ(a->active, 1);
    EXPECT_EQ(a->permissions, "");
    EXPECT_TRUE(is_argon2_hash(hash_of(id)));
    EXPECT_FALSE(hash_of(id).contains("bí mật"));
    const auto u = login("lan", "bí mật");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(get_user_permissions(u), (std::set<QString>{"ban", "inventory"}));
}

TEST_F(AccountsTest, AddAndUpdateRefusals) {
    const qint64 lan = account_add(form("lan"));
    const qint64 binh = account_add(form("binh"));
    const struct {
        const char* what;
        std::function<void()> fn;
        QString expected;
    } cases[] = {
        {"no name", [] { account_add(form(" ")); }, "Lỗi|⚠️ Username và Password không được để trống!"},
        {"no password", [] { account_add(form("an", "kho", "1", "", "  ")); },
         "Lỗi|⚠️ Username và Password không được để trống!"},
        {"name in use", [] { account_add(form("lan")); }, "Lỗi|⚠️ Username 'lan' đã tồn tại!"},
        {"update to an empty name", [&] { account_update(lan, form("")); }, "Lỗi|⚠️ Username không được để trống!"},
        {"update to another's name", [&] { account_update(lan, form("binh")); }, "Lỗi|⚠️ Username 'binh' đã tồn tại!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.fn), c.expected);
    }
    // Three rows means the admin plus lan and binh, so none of the refused calls inserted a row.
    EXPECT_EQ(count("users"), 3);
    EXPECT_EQ(account_get(lan)->username, "lan");
    // Keeping its own name is no clash.
    account_update(binh, form("binh", "kho"));
    EXPECT_EQ(account_get(binh)->role, "kho");
}

TEST_F(AccountsTest, UpdateKeepsThePasswordUnlessOneIsTypedAndLockingRefusesTheLogin) {
    const qint64 id = account_add(form("lan", "thu_ngan", "1 - Hoạt động", "", "cu"));
    const QString before = hash_of(id);
    // An empty password leaves the hash untouched, while role, status and permissions still
    // change. Locking the account (active 0) makes login fail even with the right password.
    account_update(id, form("lan", "kho", "0 - Khóa", "ban,nhap", ""));
    EXPECT_EQ(hash_of(id), before);
    const auto a = account_get(id);
    EXPECT_EQ(a->role, "kho");
    EXPECT_EQ(a->active, 0);
    EXPECT_EQ(a->permissions, "ban,nhap");
    EXPECT_EQ(account_status_text(a->active), "❌ Khóa");
    EXPECT_FALSE(login("lan", "cu").has_value());

    account_update(id, form("lan", "kho", "1 - Hoạt động", "ban,nhap", "moi"));
    EXPECT_NE(hash_of(id), before);
    EXPECT_FALSE(login("lan", "cu").has_value());
    EXPECT_TRUE(login("lan", "moi").has_value());
}

TEST_F(AccountsTest, PasswordChangeRehashes) {
    const qint64 id = account_add(form("lan", "thu_ngan", "1", "", "cu"));
    const QString before = hash_of(id);
    // A whitespace-only password is refused under the title "Trống" and leaves the hash unchanged.
    // The padded " mới " is trimmed before hashing.
    EXPECT_EQ(refusal([&] { account_set_password(id, "   "); }), "Trống|⚠️ Mật khẩu không được để trống!");
    EXPECT_EQ(hash_of(id), before);
    account_set_password(id, " mới ");
    EXPECT_TRUE(is_argon2_hash(hash_of(id)));
    EXPECT_NE(hash_of(id), before);
    EXPECT_TRUE(login("lan", "mới").has_value());
    EXPECT_FALSE(login("lan", "cu").has_value());
}

// The shop must always keep an active administrator who can open the accounts page.
TEST_F(AccountsTest, LastActiveAdministratorCannotBeDeletedDemotedOrLocked) {
    // All three refusals share this text. Only the title differs: "Không thể xóa" for delete and
    // "Lỗi" for updates.
    const QString last_admin = QStringLiteral("|") + LAST_ADMIN_TEXT;
    const struct {
        const char* what;
        std::function<void()> fn;
        QString expected;
    } refused[] = {
        {"delete", [&] { account_delete(admin_id_); }, "Không thể xóa" + last_admin},
        {"demote", [&] { account_update(admin_id_, form("admin", "quan_ly")); }, "Lỗi" + last_admin},
        {"lock", [&] { account_update(admin_id_, form("admin", "admin", "0 - Khóa")); }, "Lỗi" + last_admin},
    };
    // A second administrator that is locked does not count.
    const qint64 second = account_add(form("phu", "admin", "0 - Khóa"));
    // After each refusal the admin must still hold the admin role and be active, so nothing was
    // half-applied.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.fn), c.expected);
        EXPECT_EQ(account_get(admin_id_)->role, "admin");
        EXPECT_EQ(account_get(admin_id_)->active, 1);
    }
    // Renaming and other edits of the last administrator are fine.
    account_update(admin_id_, form("chu", "admin", "1 - Hoạt động", "all", ""));
    EXPECT_EQ(account_get(admin_id_)->username, "chu");

    // Once the second one is active, either may go.
    account_update(second, form("phu", "admin", "1 - Hoạt động", "all", ""));
    // With the second administrator active, the first can be demoted. The second then becomes the
    // last one, so its delete is refused, and deleting the demoted first account leaves one row.
    account_update(admin_id_, form("chu", "kho"));
    EXPECT_EQ(refusal([&] { account_delete(second); }), "Không thể xóa" + last_admin);
    EXPECT_TRUE(account_delete(admin_id_));
    EXPECT_EQ(count("users"), 1);
}

// Without the `users` permission nobody could open the accounts page again.
TEST_F(AccountsTest, LastActiveAdministratorKeepsTheUsersPermission) {
    // The case list shows that empty permissions pass for an admin, because the role's defaults
    // include users. Spaced lists are accepted as long as they contain users.
    const QString refused = QStringLiteral("Lỗi|") + LAST_ADMIN_USERS_TEXT;
    const QString without_users = "dashboard,sanpham,ban,cashbook";
    struct Case {
        QString permissions;
        QString expected;
    } cases[] = {
        {without_users, refused},
        {"users", ""},  // only the accounts page is fine
        {"", ""},       // the role's defaults: everything
        {"dashboard, users ,ban", ""},
    };
    // An administrator who is active but may not open the accounts page does not count.
    const qint64 second = account_add(form("phu", "admin", "1 - Hoạt động", without_users));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permissions.toStdString());
        EXPECT_EQ(refusal([&] { account_update(admin_id_, form("admin", "admin", "1 - Hoạt động", c.permissions, "")); }),
                  c.expected);
        // Whatever was stored, the administrator can still open the page.
        EXPECT_TRUE(can_access(User{admin_id_, "admin", "", "admin", account_get(admin_id_)->permissions}, "users"));
    }
    // The same holds for demoting, locking and deleting while the other one lacks the page.
    EXPECT_EQ(refusal([&] { account_update(admin_id_, form("admin", "quan_ly")); }), QStringLiteral("Lỗi|") + LAST_ADMIN_TEXT);
    // The delete is still refused because the only other active admin lacks the users permission.
    EXPECT_EQ(refusal([&] { account_delete(admin_id_); }), QStringLiteral("Không thể xóa|") + LAST_ADMIN_TEXT);

    // Once the second one may open the page, the first may give it up.
    account_update(second, form("phu", "admin", "1 - Hoạt động", "users"));
    // Accepted only because the second administrator now holds users.
    account_update(admin_id_, form("admin", "admin", "1 - Hoạt động", without_users, ""));
    EXPECT_EQ(account_get(admin_id_)->permissions, without_users);
    // And now the second one is the last who may.
    EXPECT_EQ(refusal([&] { account_update(second, form("phu", "admin", "1 - Hoạt động", "dashboard")); }), refused);
}

TEST_F(AccountsTest, DeleteOfOtherAccountsAndTheBusyStore) {
    const qint64 id = account_add(form("lan"));
    {
        test::ShortBusyWait quick;
        test::WriteLockHolder other;
        // While quick and other are alive, the delete is refused. Only the start of the message is
        // compared, because further text follows the newline.
        const QString r = refusal([&] { account_delete(id); });
        EXPECT_TRUE(r.startsWith("Lỗi|⚠️ Database đang bận, thử lại sau.\n")) << r.toStdString();
    }
    // The refused delete left the row in place.
    EXPECT_EQ(count("users", "username = 'lan'"), 1);
    // The first delete returns true and the second returns false, since the row is already gone.
    EXPECT_TRUE(account_delete(id));
    EXPECT_FALSE(account_delete(id));
    EXPECT_FALSE(account_get(id).has_value());
}

TEST_F(AccountsTest, ListIsOrderedByRoleThenName) {
    account_add(form("zed", "kho"));
    account_add(form("an", "thu_ngan"));
    account_add(form("bao", "kho"));
    QStringList names;
    for (const Account& a : accounts_list()) names << a.role + ":" + a.username;
    // The accounts were added as zed before bao, so the expected order bao then zed shows the list
    // sorts by name within each role.
    EXPECT_EQ(names, (QStringList{"admin:admin", "kho:bao", "kho:zed", "thu_ngan:an"}));
}

}  // namespace
}  // namespace kova
