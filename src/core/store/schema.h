#pragma once
#include <QString>
#include <stdexcept>

namespace kova {

// A database file that cannot be opened or brought up to date. The message names the path and
// SQLite's error; the file itself is left as it was.
class DatabaseOpenError : public std::runtime_error {
public:
    DatabaseOpenError(const QString& path, const QString& error);
    const QString& path() const { return path_; }
    const QString& error() const { return error_; }
    // The text shown to the user.
    QString message() const;

private:
    QString path_;
    QString error_;
};

// Creates the store at get_db_path() or brings an older one up to date. Idempotent; runs at
// every start. Throws DatabaseOpenError when the file cannot be opened or migrated.
void init_database();
// The same on the store at an explicit path (a store being moved or restored).
void init_database_at(const QString& path);

// Marker held in password_hash while the administrator has not chosen a password yet: it matches
// no password and is not taken for a password in clear.
inline constexpr const char* NO_PASSWORD_MARK = "!";

}  // namespace kova
