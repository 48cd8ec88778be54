#include "core/store/sql_errors.h"

#include <sqlite3.h>

namespace kova {
namespace {

// SQLiteCpp leaves the extended code at -1 for errors it raises itself.
int extended_code(const SQLite::Exception& e) {
    const int ext = e.getExtendedErrorCode();
    return ext >= 0 ? ext : e.getErrorCode();
}

int primary_code(const SQLite::Exception& e) { return extended_code(e) & 0xff; }

}  // namespace

bool is_foreign_key_error(const SQLite::Exception& e) { return extended_code(e) == SQLITE_CONSTRAINT_FOREIGNKEY; }

bool is_unique_error(const SQLite::Exception& e) {
    const int code = extended_code(e);
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool refused_row_only(const SQLite::Exception& e, SQLite::Database& db) {
    switch (primary_code(e)) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return !sqlite3_get_autocommit(db.getHandle());
    default:
        return false;
    }
}

QString sql_error_text(const SQLite::Exception& e) { return QString::fromUtf8(e.what()); }

StoreError store_error(const SQLite::Exception& e, const QString& file) {
    const QString about_file = file.isEmpty() ? QString() : file + QLatin1Char('\n');
    QString head;
    bool names_file = false;
    switch (primary_code(e)) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            head = QStringLiteral("⚠️ Database đang bận, thử lại sau.");
            break;
        case SQLITE_CONSTRAINT:
            if (is_foreign_key_error(e))
                head = QStringLiteral("⚠️ Dữ liệu đang được dùng ở nơi khác, không thể thay đổi.");
            else if (is_unique_error(e))
                head = QStringLiteral("⚠️ Dữ liệu này đã có, không thể lưu trùng.");
            else
                head = QStringLiteral("⚠️ Dữ liệu không hợp lệ, không thể lưu.");
            break;
        case SQLITE_FULL:
            head = QStringLiteral("❌ Ổ đĩa đã đầy, không ghi được dữ liệu.");
            names_file = true;
            break;
        case SQLITE_IOERR:
            head = QStringLiteral("❌ Không đọc/ghi được file dữ liệu.");
            names_file = true;
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            head = QStringLiteral("❌ File dữ liệu bị hỏng hoặc không phải là database.");
            names_file = true;
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            head = QStringLiteral("❌ Không mở được file dữ liệu.");
            names_file = true;
            break;
        case SQLITE_READONLY:
            head = QStringLiteral("❌ File dữ liệu chỉ cho đọc, không ghi được.");
            names_file = true;
            break;
        default:
            head = QStringLiteral("❌ Lỗi cơ sở dữ liệu:");
            break;
    }
    return StoreError(head + QLatin1Char('\n') + (names_file ? about_file : QString()) + sql_error_text(e));
}

std::optional<StoreError> as_store_error(const std::exception& e) {
    if (const auto* store = dynamic_cast<const StoreError*>(&e)) return *store;
    if (const auto* sql = dynamic_cast<const SQLite::Exception*>(&e)) return store_error(*sql);
    return std::nullopt;
}

}  // namespace kova
