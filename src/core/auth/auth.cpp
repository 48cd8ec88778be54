/*
 * Holds the process-wide logged-in account, the role and permission tables, and the login itself.
 * login reads the active account row, checks the password with the password helpers, builds the
 * User, and then, if the stored hash is due for replacement, writes a fresh hash in its own write
 * transaction. get_user_permissions turns a stored permission text into a set of known keys: empty
 * text means the role's defaults and 'all' means every key of PERM_TAB_MAP. can_access tests one
 * key against that set. admin_password_unset and set_admin_password serve the first start.
 */
#include "core/auth/auth.h"

#include "core/auth/password.h"
#include "core/common/errors.h"
#include "core/store/db.h"

namespace kova {

// A function-local static is built on first use and shared: assigning through the returned
// reference changes the current user for every caller.
std::optional<User>& CURRENT_USER() {
    static std::optional<User> user;
    return user;
}

const std::map<QString, QString>& ROLE_LABELS() {
    static const std::map<QString, QString> labels = {
        {"admin", "Admin"}, {"quan_ly", "Quản lý"}, {"thu_ngan", "Thu ngân"}, {"kho", "Kho"}};
    return labels;
}

// Many keys share position 11, so this table is read from key to position, never the other way.
const std::vector<std::pair<QString, int>>& PERM_TAB_MAP() {
    static const std::vector<std::pair<QString, int>> map = {
        {"dashboard", 0},  {"sanpham", 1},    {"khachhang", 2}, {"nhap", 3},           {"ban", 4},
        {"inventory", 5},  {"returns", 6},    {"quotation", 7}, {"debt", 8},           {"cashbook", 9},
        {"reconciliation", 10}, {"thongke", 11}, {"ncc", 11},   {"employees", 11},     {"users", 11},
        {"customer_types", 11}, {"categories", 11}, {"shopinfo", 11}, {"backup", 11}, {"guide", 11},
        {"capnhat", 11},
    };
    return map;
}

const std::map<QString, QString>& ROLE_DEFAULTS() {
    static const std::map<QString, QString> defaults = {
        {"admin", "all"},
        {"quan_ly",
         "dashboard,sanpham,khachhang,nhap,ban,inventory,returns,quotation,debt,cashbook,reconciliation,"
         "thongke,ncc,employees,users,customer_types,categories,shopinfo,backup,guide,capnhat"},
        {"thu_ngan", "ban,inventory"},
        {"kho", "dashboard,sanpham,nhap,inventory,thongke,categories"},
    };
    return defaults;
}

// Each default text is split on commas, so admin's entry becomes the one-part list "all", not the
// expanded keys.
const std::map<QString, QStringList>& ROLE_PERMISSIONS() {
    static const std::map<QString, QStringList> lists = [] {
        std::map<QString, QStringList> m;
        for (const auto& [role, text] : ROLE_DEFAULTS()) m[role] = text.split(',');
        return m;
    }();
    return lists;
}

// A role with no label is shown as its stored code, e.g. "xyz" stays "xyz".
QString role_label(const QString& role) {
    auto it = ROLE_LABELS().find(role);
    return it == ROLE_LABELS().end() ? role : it->second;
}

std::set<QString> get_user_permissions(const std::optional<User>& user) {
    std::set<QString> keys;
    if (!user) return keys;
    QString text = user->permissions;
    // Empty stored text falls back to the role default; an unknown role gives empty text, whose
    // single empty part matches no key, so the result is empty.
    if (text.isEmpty()) {
        auto it = ROLE_DEFAULTS().find(user->role);
        text = it == ROLE_DEFAULTS().end() ? QString() : it->second;
    }
    std::set<QString> known;
    for (const auto& [key, _] : PERM_TAB_MAP()) known.insert(key);
    // 'all' is compared after trimming, so " all " also grants every known key.
    if (text.trimmed() == QLatin1String("all")) return known;
    // Parts are trimmed and checked against the known keys: "ban, xyz,ban" gives {ban}.
    for (const QString& part : text.split(',')) {
        const QString key = part.trimmed();
        if (known.count(key)) keys.insert(key);
    }
    return keys;
}

bool can_access(const std::optional<User>& user, const QString& key) {
    return user && get_user_permissions(user).count(key) != 0;
}

std::optional<User> login(const QString& username, const QString& password) {
    auto db = get_db();
    // Only active rows match, so a locked account and an unknown name both end in nullopt.
    sql::Statement st(db, "SELECT * FROM users WHERE username = ? AND active = 1");
    bind_text(st, 1, username);
    if (!st.executeStep()) return std::nullopt;
    const QString stored = qtext(st.getColumn("password_hash"));
    if (!verify_password(password, stored)) return std::nullopt;
    User u;
    u.id = st.getColumn("id").getInt64();
    u.username = qtext(st.getColumn("username"));
    u.ho_ten = qtext(st.getColumn("ho_ten"));
    u.role = qtext(st.getColumn("role"));
    // The column is found by name, so a store without a permissions column leaves the text empty,
    // which then means the role's defaults.
    for (int i = 0; i < st.getColumnCount(); ++i)
        if (std::string(st.getColumnName(i)) == "permissions") u.permissions = qtext(st.getColumn(i));
    // The read statement is reset before the upgrade, so it is finished before the write
    // transaction begins.
    st.reset();
    if (needs_rehash(stored)) {
        // A failed upgrade must not refuse a correct password; the next login tries again.
        try {
            const QString upgraded = hash_password(password);  // slow: before the write lock
            WriteTx tx(db);
            // Matching on the old hash makes the update change nothing if the hash was replaced
            // after it was read.
            sql::Statement upd(db, "UPDATE users SET password_hash = ? WHERE id = ? AND password_hash = ?");
            bind_text(upd, 1, upgraded);
            upd.bind(2, static_cast<int64_t>(u.id));
            bind_text(upd, 3, stored);
            upd.exec();
            tx.commit();
        } catch (const std::exception&) {
        }
    }
    return u;
}

bool admin_password_unset() {
    auto db = get_db();
    // The row is found by user name 'admin', not by role; with no such row the first-start
    // question is not asked.
    sql::Statement st(db, "SELECT password_hash FROM users WHERE username = 'admin'");
    if (!st.executeStep()) return false;
    return password_unset(qtext(st.getColumn(0)));
}

void set_admin_password(const QString& password) {
    if (password.isEmpty()) throw UserError("Trống", "⚠️ Mật khẩu không được để trống!");
    // The slow hash is computed before the write transaction opens; no row named 'admin' means
    // nothing is updated and nothing is thrown.
    const QString hash = hash_password(password);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement upd(db, "UPDATE users SET password_hash = ? WHERE username = 'admin'");
    bind_text(upd, 1, hash);
    upd.exec();
    tx.commit();
}

}  // namespace kova
