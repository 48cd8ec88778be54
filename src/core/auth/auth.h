#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kova {

struct User {
    qint64 id = 0;
    QString username;
    QString ho_ten;
    QString role;
    QString permissions;  // as stored: '' = the role's defaults, 'all', or keys separated by commas
};

// The logged-in account, process-wide; empty before a successful login.
std::optional<User>& CURRENT_USER();

const std::map<QString, QString>& ROLE_LABELS();
const std::map<QString, QString>& ROLE_DEFAULTS();
const std::map<QString, QStringList>& ROLE_PERMISSIONS();
// The 21 permission keys in page order, each with the position of its page in the main page table.
const std::vector<std::pair<QString, int>>& PERM_TAB_MAP();
QString role_label(const QString& role);

// The account when the name and password match an active account. An old unsalted hash is
// replaced by an argon2id hash on the way (a failed upgrade is ignored). Store errors
// propagate; an unopenable store as StoreError.
std::optional<User> login(const QString& username, const QString& password);

// The same login in three steps, so that the slow password check can run on another thread while
// the window it leads to is built: the active account of that name (store, the caller's thread;
// nothing when there is none), the check (no store, any thread; slow on purpose), and after a
// successful check the upgrade of an old hash (store, the caller's thread; a failure is ignored).
struct LoginAccount {
    User user;
    QString stored_hash;
};
struct PasswordCheck {
    bool ok = false;
    QString upgraded_hash;  // a fresh argon2id hash when the stored one is old and the password right
};
std::optional<LoginAccount> find_login_account(const QString& username);
PasswordCheck check_login_password(const LoginAccount& account, const QString& password);
void finish_login(const LoginAccount& account, const PasswordCheck& check);

std::set<QString> get_user_permissions(const std::optional<User>& user);
bool can_access(const std::optional<User>& user, const QString& key);

// First start: true while the administrator account has no usable password.
bool admin_password_unset();
// Sets the administrator's first password (refuses an empty one with UserError).
void set_admin_password(const QString& password);

}  // namespace kova
