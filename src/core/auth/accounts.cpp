/*
 * Manages the users table: listing and reading accounts, turning permission lists to and from
 * their stored text, and adding, updating, re-passwording and deleting accounts. Every write runs
 * inside a WriteTx on the thread's connection. Any password is hashed before that transaction
 * opens. User-name uniqueness is checked inside the transaction and also enforced by catching the
 * store's unique-constraint error. Update and delete refuse to leave the shop without an active
 * administrator who can still open the accounts page.
 */
#include "core/auth/accounts.h"

#include "core/auth/auth.h"
#include "core/auth/password.h"
#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/store/db.h"
#include "core/store/sql_errors.h"

namespace kova {
namespace {

// Compared against the stored role column and passed as a role to the permission lookup.
const QString ADMIN = QStringLiteral("admin");

UserError error(const QString& text) { return UserError(QStringLiteral("Lỗi"), text); }

UserError name_taken(const QString& username) {
    return error(QStringLiteral("⚠️ Username '%1' đã tồn tại!").arg(username));
}

// Only a choice whose key is "0" locks the account. Any other choice, including an unexpected one,
// makes it active.
int status_of(const QString& choice) { return choice_key(choice) == QLatin1String("0") ? 0 : 1; }

// account_add passes 0 as except_id. account_update passes the account's own id, so keeping one's
// own name is not a clash.
bool name_used_elsewhere(sql::Database& db, const QString& username, qint64 except_id) {
    sql::Statement st(db, "SELECT 1 FROM users WHERE username = ? AND id <> ?");
    bind_text(st, 1, username);
    st.bind(2, int64_t(except_id));
    return st.executeStep();
}

// Whether an account with these role and permissions may open the accounts page.
bool manages_accounts(const QString& role, const QString& permissions) {
    // Builds a throwaway User carrying only role and permissions, so the rule matches the one
    // get_user_permissions applies at login.
    return get_user_permissions(User{0, {}, {}, role, permissions}).count(QStringLiteral("users")) > 0;
}

// True when `id` is an administrator and no other active administrator who may open the accounts
// page would be left.
bool is_last_active_admin(sql::Database& db, qint64 id) {
    sql::Statement self(db, "SELECT role, active FROM users WHERE id = ?");
    self.bind(1, int64_t(id));
    // An unknown id is never the last administrator, so update and delete are not blocked for it.
    if (!self.executeStep()) return false;
    // A locked administrator is guarded too when nobody else could open this page.
    if (qtext(self.getColumn(0)) != ADMIN) return false;
    // Null permissions are read as an empty string before being judged with the admin role.
    sql::Statement others(db, "SELECT COALESCE(permissions, '') FROM users WHERE role = 'admin' AND active = 1 AND id <> ?");
    others.bind(1, int64_t(id));
    while (others.executeStep())
        if (manages_accounts(ADMIN, qtext(others.getColumn(0)))) return false;
    return true;
}

// Column order follows COLUMNS. A null active value counts as active (1).
Account read(sql::Statement& st) {
    return {st.getColumn(0).getInt64(), qtext(st.getColumn(1)), qtext(st.getColumn(2)), qtext(st.getColumn(3)),
            st.getColumn(4).isNull() ? 1 : st.getColumn(4).getInt(), qtext(st.getColumn(5))};
}

// The trailing space lets callers append WHERE or ORDER BY directly.
constexpr const char* COLUMNS = "SELECT id, username, ho_ten, role, active, permissions FROM users ";

// Runs a write that may break the user-name rule; a duplicate that slipped past the check
// (another program wrote meanwhile) gets the same message as the check.
template <typename Fn>
auto with_unique_name(const QString& username, Fn fn) {
    try {
        // A UserError thrown inside fn, such as name_taken from the explicit check, passes through
        // untouched because only sql::Exception is caught here.
        return fn();
    } catch (const sql::Exception& e) {
        if (is_unique_error(e)) throw name_taken(username);
        // Any other store failure becomes the general store error.
        throw store_error(e);
    }
}

}  // namespace

// The order of this list is the order of PERM_KEYS, and so the order in which permissions_text
// writes keys.
const std::vector<std::pair<QString, QString>>& ALL_PERMISSIONS() {
    static const std::vector<std::pair<QString, QString>> list = {
        {"dashboard", "📊 Tổng quan"},
        {"sanpham", "📦 Sản phẩm"},
        {"khachhang", "👥 Khách hàng"},
        {"nhap", "📥 Nhập hàng"},
        {"ban", "📤 Bán hàng"},
        {"inventory", "📦 Tồn kho"},
        {"returns", "🔄 Trả hàng"},
        {"quotation", "📋 Báo giá"},
        {"debt", "🧾 Công nợ"},
        {"cashbook", "💰 Sổ quỹ"},
        {"reconciliation", "🔍 Đối soát"},
        {"thongke", "📈 Thống kê"},
        {"ncc", "🚚 Nhà cung cấp"},
        // Person, zero-width joiner, briefcase: one "office worker" glyph.
        {"employees", QString::fromUtf8("\U0001F9D1\u200D\U0001F4BC Nhân viên")},
        {"users", "🔐 Users"},
        {"customer_types", "🏷️ Loại KH"},
        {"categories", "📂 Danh mục SP"},
        {"shopinfo", "🏪 Cửa hàng"},
        {"backup", "💾 Backup"},
        {"guide", "📖 Hướng dẫn"},
        {"capnhat", "🔄 Cập Nhật"},
    };
    return list;
}

const QStringList& PERM_KEYS() {
    static const QStringList keys = [] {
        QStringList k;
        for (const auto& [key, _] : ALL_PERMISSIONS()) k << key;
        return k;
    }();
    return keys;
}

const QStringList& ACCOUNT_ROLES() {
    static const QStringList roles{"admin", "quan_ly", "thu_ngan", "kho"};
    return roles;
}

const QStringList& ACCOUNT_STATUS_CHOICES() {
    static const QStringList choices{QStringLiteral("1 - Hoạt động"), QStringLiteral("0 - Khóa")};
    return choices;
}

QString account_status_choice(int active) { return ACCOUNT_STATUS_CHOICES()[active ? 0 : 1]; }

std::vector<Account> accounts_list() {
    auto db = get_db();
    sql::Statement st(db, std::string(COLUMNS) + "ORDER BY role, username");
    std::vector<Account> rows;
    while (st.executeStep()) rows.push_back(read(st));
    return rows;
}

std::optional<Account> account_get(qint64 id) {
    auto db = get_db();
    sql::Statement st(db, std::string(COLUMNS) + "WHERE id = ?");
    st.bind(1, int64_t(id));
    if (!st.executeStep()) return std::nullopt;
    return read(st);
}

QString permission_count_text(const QString& permissions) {
    // "all" shows as All, empty means the role's defaults, and otherwise the comma-separated
    // pieces are counted, e.g. "ban,nhap" gives 2.
    if (permissions == QLatin1String("all")) return QStringLiteral("All");
    if (permissions.isEmpty()) return QStringLiteral("Role");
    return QString::number(permissions.split(',').size());
}

QString account_status_text(int active) { return active ? QStringLiteral("✅ Active") : QStringLiteral("❌ Khóa"); }

// Output follows PERM_KEYS order. Ticking every key collapses to "all", and ticking none gives an
// empty string, which ticked_permissions reads back as the role's defaults.
QString permissions_text(const std::set<QString>& ticked) {
    QStringList keys;
    for (const QString& key : PERM_KEYS())
        if (ticked.count(key)) keys << key;
    if (keys.size() == PERM_KEYS().size()) return QStringLiteral("all");
    return keys.join(',');
}

std::set<QString> role_permissions(const QString& role) {
    auto it = ROLE_PERMISSIONS().find(role);
    // An unknown role gets no permissions. A role whose list contains "all" gets every key.
    if (it == ROLE_PERMISSIONS().end()) return {};
    if (it->second.contains(QStringLiteral("all"))) return {PERM_KEYS().begin(), PERM_KEYS().end()};
    return {it->second.begin(), it->second.end()};
}

std::set<QString> ticked_permissions(const QString& permissions, const QString& role) {
    if (permissions.isEmpty()) return role_permissions(role);
    if (permissions == QLatin1String("all")) return {PERM_KEYS().begin(), PERM_KEYS().end()};
    std::set<QString> keys;
    // Pieces are trimmed, and keys not in PERM_KEYS are silently dropped.
    for (const QString& part : permissions.split(',')) {
        const QString key = part.trimmed();
        if (PERM_KEYS().contains(key)) keys.insert(key);
    }
    return keys;
}

qint64 account_add(const AccountForm& form) {
    const QString username = form.username.trimmed();
    const QString password = form.password.trimmed();
    if (username.isEmpty() || password.isEmpty())
        throw error(QStringLiteral("⚠️ Username và Password không được để trống!"));
    const QString hash = hash_password(password);  // slow: before the write lock
    auto db = get_db();
    // The name check and the insert share one write transaction, so no other writer on this store
    // can slip in between.
    WriteTx tx(db);
    return with_unique_name(username, [&] {
        if (name_used_elsewhere(db, username, 0)) throw name_taken(username);
        sql::Statement ins(db, "INSERT INTO users (username, password_hash, ho_ten, role, active, permissions) "
                                  "VALUES (?, ?, ?, ?, ?, ?)");
        bind_text(ins, 1, username);
        bind_text(ins, 2, hash);
        bind_text(ins, 3, form.ho_ten.trimmed());
        bind_text(ins, 4, form.role);
        ins.bind(5, status_of(form.status));
        bind_text(ins, 6, form.permissions);
        ins.exec();
        // The new row id is read before commit, on the same connection that inserted it.
        const qint64 id = db.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

void account_update(qint64 id, const AccountForm& form) {
    const QString username = form.username.trimmed();
    if (username.isEmpty()) throw error(QStringLiteral("⚠️ Username không được để trống!"));
    const QString password = form.password.trimmed();
    // A blank password leaves the stored hash as it is.
    const QString hash = password.isEmpty() ? QString() : hash_password(password);
    const int active = status_of(form.status);
    auto db = get_db();
    WriteTx tx(db);
    with_unique_name(username, [&] {
        if (name_used_elsewhere(db, username, id)) throw name_taken(username);
        // Changing the role away from admin, or locking the account, is refused when this is the
        // last qualifying administrator.
        if ((form.role != ADMIN || !active) && is_last_active_admin(db, id))
            throw error(QString::fromUtf8(LAST_ADMIN_TEXT));
        // Removing this account's right to open the accounts page is refused under the same
        // condition, with its own message.
        if (!manages_accounts(form.role, form.permissions) && is_last_active_admin(db, id))
            throw error(QString::fromUtf8(LAST_ADMIN_USERS_TEXT));
        sql::Statement up(db, "UPDATE users SET username = ?, ho_ten = ?, role = ?, active = ?, permissions = ? "
                                 "WHERE id = ?");
        bind_text(up, 1, username);
        bind_text(up, 2, form.ho_ten.trimmed());
        bind_text(up, 3, form.role);
        up.bind(4, active);
        bind_text(up, 5, form.permissions);
        up.bind(6, int64_t(id));
        up.exec();
        // The password change commits together with the other fields or not at all.
        if (!hash.isEmpty()) {
            sql::Statement pw(db, "UPDATE users SET password_hash = ? WHERE id = ?");
            bind_text(pw, 1, hash);
            pw.bind(2, int64_t(id));
            pw.exec();
        }
        tx.commit();
    });
}

void account_set_password(qint64 id, const QString& password) {
    const QString pw = password.trimmed();
    if (pw.isEmpty()) throw UserError(QStringLiteral("Trống"), QStringLiteral("⚠️ Mật khẩu không được để trống!"));
    const QString hash = hash_password(pw);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement up(db, "UPDATE users SET password_hash = ? WHERE id = ?");
    bind_text(up, 1, hash);
    up.bind(2, int64_t(id));
    up.exec();
    tx.commit();
}

// Runs on the thread's connection outside any write transaction, so the answer can change before a
// later update or delete.
bool account_is_last_admin(qint64 id) {
    auto db = get_db();
    return is_last_active_admin(db, id);
}

bool account_delete(qint64 id) {
    try {
        auto db = get_db();
        WriteTx tx(db);
        // The check runs inside the delete's transaction, so it sees the same state the delete
        // acts on.
        if (is_last_active_admin(db, id))
            throw UserError(QStringLiteral("Không thể xóa"), QString::fromUtf8(LAST_ADMIN_TEXT));
        sql::Statement del(db, "DELETE FROM users WHERE id = ?");
        del.bind(1, int64_t(id));
        // False when no row had this id.
        const bool deleted = del.exec() > 0;
        tx.commit();
        return deleted;
    } catch (const sql::Exception& e) {
        // Rows elsewhere that still reference this user block the delete; that is reported as
        // related data rather than a store failure.
        if (is_foreign_key_error(e))
            throw UserError(QStringLiteral("Không thể xóa"), QStringLiteral("⚠️ User này đang có dữ liệu liên quan."));
        throw store_error(e);
    }
}

}  // namespace kova
