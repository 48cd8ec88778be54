#include "core/store/sql_errors.h"

#include <sqlite3.h>

namespace kova {

bool is_busy_or_locked(const SQLite::Exception& e) {
    const int primary = e.getExtendedErrorCode() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool is_foreign_key_error(const SQLite::Exception& e) {
    return e.getExtendedErrorCode() == SQLITE_CONSTRAINT_FOREIGNKEY;
}

bool is_unique_error(const SQLite::Exception& e) {
    const int code = e.getExtendedErrorCode();
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

QString sql_error_text(const SQLite::Exception& e) { return QString::fromUtf8(e.what()); }

QString busy_message(const SQLite::Exception& e) {
    return QStringLiteral("⚠️ Database đang bận, thử lại sau.\n") + sql_error_text(e);
}

}  // namespace kova
