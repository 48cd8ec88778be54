#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kova {

// The login accounts of table users, as the accounts page manages them. Every refusal is a
// UserError with the exact title and text the page shows; nothing is written before it.

// (permission key, check-box label) in page order: the 21 boxes of the accounts page.
const std::vector<std::pair<QString, QString>>& ALL_PERMISSIONS();
const QStringList& PERM_KEYS();

// The form's drop-downs.
const QStringList& ACCOUNT_ROLES();          // admin, quan_ly, thu_ngan, kho
const QStringList& ACCOUNT_STATUS_CHOICES();  // "1 - Hoạt động", "0 - Khóa"
// "1 - Hoạt động" / "0 - Khóa" for a stored active flag.
QString account_status_choice(int active);

struct Account {
    qint64 id = 0;
    QString username, ho_ten, role;
    int active = 1;
    QString permissions;  // as stored
};

// Every account, ordered by role, then user name.
std::vector<Account> accounts_list();
std::optional<Account> account_get(qint64 id);

// The list's "Số QH": "All" for 'all', "Role" for '', otherwise the number of comma-separated parts.
QString permission_count_text(const QString& permissions);
// "✅ Active" or "❌ Khóa".
QString account_status_text(int active);

// The stored text for a set of ticked keys: 'all' when all 21 are ticked, '' when none,
// otherwise the ticked keys in page order joined by commas. Unknown keys are ignored.
QString permissions_text(const std::set<QString>& ticked);
// The boxes a stored text ticks: '' the role's defaults (none for an unknown role), 'all' every
// box, otherwise the listed keys (parts trimmed, unknown words ignored).
std::set<QString> ticked_permissions(const QString& permissions, const QString& role);
// The boxes a role ticks by default (every box for admin, none for an unknown role).
std::set<QString> role_permissions(const QString& role);

// What the form holds. status: a drop-down entry ("1 - Hoạt động") or a bare number.
struct AccountForm {
    QString username, ho_ten, password, role, status, permissions;
};

// Adds an account with the argon2id hash of the trimmed password. Refused: an empty user name or
// password ("Lỗi" / "⚠️ Username và Password không được để trống!"), a user name in use
// ("Lỗi" / "⚠️ Username '{username}' đã tồn tại!").
qint64 account_add(const AccountForm& form);
// Rewrites user name, full name, role, status and permissions; the password only when the form
// holds one. Refused: an empty user name, a name another account uses, a change that would
// demote or lock the last active administrator (LAST_ADMIN_TEXT) or take the `users` permission
// from it (LAST_ADMIN_USERS_TEXT), all titled "Lỗi".
void account_update(qint64 id, const AccountForm& form);
// Stores the hash of the new password (trimmed, as the login trims what is typed). An empty
// password is refused.
void account_set_password(qint64 id, const QString& password);
// Deletes the account. Refused: the last active administrator ("Không thể xóa"), an account other
// rows refer to ("Không thể xóa" / "⚠️ User này đang có dữ liệu liên quan."), a busy store
// ("Lỗi" / "⚠️ Database đang bận, thử lại sau.\n{error}"). False when it was gone already.
bool account_delete(qint64 id);
// True when the account is an administrator and no other active administrator who may open the
// accounts page exists: it may be neither deleted, nor demoted, nor locked, nor lose the `users`
// permission.
bool account_is_last_admin(qint64 id);

// The refusal text that guards the last administrator.
inline const char* const LAST_ADMIN_TEXT = "⚠️ Đây là Admin duy nhất! Phải có ít nhất 1 Admin.";
inline const char* const LAST_ADMIN_USERS_TEXT =
    "⚠️ Đây là Admin duy nhất! Không thể bỏ quyền 🔐 Users của Admin này (sẽ không ai quản lý được tài khoản).";

}  // namespace kova
