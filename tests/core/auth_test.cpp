/*
 * Tests the login and permission layer on a fresh database in a temporary home. It covers password
 * hashing and checking, and the upgrade of an old hex digest to an Argon2id hash on the first
 * correct login. It also covers refusal of disabled, unknown and unset-admin accounts, and how
 * role and permission texts become sets of screen keys. SetUp builds the schema before each test.
 * The helpers write users and read back stored hashes with plain SQL, so a test can see exactly
 * what login changed.
 */
#include "core/auth/auth.h"
#include "core/auth/password.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "support/temp_home.h"

namespace kova {
namespace {

// Every test starts from an empty home. The only user it finds without adding one is the admin
// account that init_database leaves with no password, which the refusal test relies on.
class AuthTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // The schema must exist before add_user or login touch the users table.
        init_database();
    }
    // Writes the hash column as given, without hashing, so a test can plant an old-style digest.
    // The display name is "Nhân viên " plus the username, which the legacy test reads back.
    void add_user(const QString& name, const QString& hash, const QString& role, const QString& perms, int active = 1) {
        auto db = get_db();
        sql::Statement st(db, "INSERT INTO users (username, password_hash, ho_ten, role, permissions, active) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
        bind_text(st, 1, name);
        bind_text(st, 2, hash);
        bind_text(st, 3, "Nhân viên " + name);
        bind_text(st, 4, role);
        bind_text(st, 5, perms);
        st.bind(6, active);
        st.exec();
    }
    QString stored_hash(const QString& name) {
        auto db = get_db();
        sql::Statement st(db, "SELECT password_hash FROM users WHERE username = ?");
        bind_text(st, 1, name);
        // Gives an empty QString when no user has that name.
        return st.executeStep() ? qtext(st.getColumn(0)) : QString();
    }
};

TEST_F(AuthTest, HashesAreSaltedArgon2AndVerify) {
    const QString a = hash_password("Mật khẩu 1");
    const QString b = hash_password("Mật khẩu 1");
    EXPECT_TRUE(a.startsWith("$argon2id$"));
    // Two hashes of one password differ, so each hash carries its own salt.
    EXPECT_NE(a, b);
    EXPECT_TRUE(verify_password("Mật khẩu 1", a));
    EXPECT_FALSE(verify_password("Mật khẩu 2", a));
    // A stored value that is no known hash form makes the check fail rather than throw.
    EXPECT_FALSE(verify_password("", "not a hash"));
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The same digest in capitals still verifies, so old digests are compared without regard to
    // case.
    EXPECT_TRUE(verify_password("abc", "BA7684446E0BCB012D62784FB209533A2F64ABB3F60A81CB822C81F7BB11AE55"));
}

TEST_F(AuthTest, LegacyHashLogsInOnceAndIsUpgraded) {
    add_user("lan", sha256_hex("bimat"), "thu_ngan", "");
    EXPECT_FALSE(login("lan", "sai").has_value());
    EXPECT_EQ(stored_hash("lan"), sha256_hex("bimat"));  // a wrong password upgrades nothing

    const auto u = login("lan", "bimat");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->ho_ten, "Nhân viên lan");
    EXPECT_EQ(u->role, "thu_ngan");
    const QString upgraded = stored_hash("lan");
    EXPECT_TRUE(is_argon2_hash(upgraded));
    // The second login must not rehash, so the stored Argon2 value stays equal to the first
    // upgrade.
    EXPECT_TRUE(login("lan", "bimat").has_value());
    EXPECT_EQ(stored_hash("lan"), upgraded);
}

TEST_F(AuthTest, DisabledOrUnknownAccountsAndUnsetAdminAreRefused) {
    add_user("tam", hash_password("123"), "kho", "", /*active=*/0);
    EXPECT_FALSE(login("tam", "123").has_value());
    EXPECT_FALSE(login("khong_co", "123").has_value());
    EXPECT_TRUE(admin_password_unset());
    EXPECT_FALSE(login("admin", "").has_value());
    // The marker that stands for "no password" cannot itself be used as a password.
    EXPECT_FALSE(login("admin", NO_PASSWORD_MARK).has_value());
    // An empty admin password is refused with UserError, and the account stays unset.
    EXPECT_THROW(set_admin_password(""), UserError);
    set_admin_password("Quản lý 2026");
    EXPECT_FALSE(admin_password_unset());
    const auto u = login("admin", "Quản lý 2026");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->permissions, "all");
}

TEST_F(AuthTest, PermissionSets) {
    const std::set<QString> all = get_user_permissions(User{1, "a", "", "admin", "all"});
    // "all" expands to 21 keys, so adding a screen key changes this count.
    EXPECT_EQ(all.size(), 21u);
    // A non-empty permissions text replaces the role's defaults. Entries are trimmed, and
    // unaccepted keys drop out, so "kho" with "hethong" ends up with nothing. An unknown role with
    // no text also gets nothing.
    struct Case {
        QString role, perms;
        std::set<QString> expected;
    } cases[] = {
        {"kho", "", {"dashboard", "sanpham", "nhap", "inventory", "thongke", "categories"}},
        {"thu_ngan", "", {"ban", "inventory"}},
        {"thu_ngan", "ban, inventory ,khong_phai_khoa", {"ban", "inventory"}},
        {"la_lung", "", {}},
        {"quan_ly", "", all},
        {"thu_ngan", "all", all},
        {"kho", "hethong", {}},
    };
    for (const Case& c : cases) {
        const User u{2, "u", "", c.role, c.perms};
        EXPECT_EQ(get_user_permissions(u), c.expected) << c.role.toStdString() << " / " << c.perms.toStdString();
    }
    // Without a user there are no permissions and no access to any key.
    EXPECT_TRUE(get_user_permissions(std::nullopt).empty());
    EXPECT_FALSE(can_access(std::nullopt, "ban"));
    EXPECT_TRUE(can_access(User{3, "c", "", "thu_ngan", ""}, "ban"));
    EXPECT_FALSE(can_access(User{3, "c", "", "thu_ngan", ""}, "debt"));
    EXPECT_EQ(ROLE_PERMISSIONS().at("admin"), QStringList{"all"});
    EXPECT_EQ(role_label("quan_ly"), "Quản lý");
    // A role with no label is shown under its raw name.
    EXPECT_EQ(role_label("la_lung"), "la_lung");
}

}  // namespace
}  // namespace kova
