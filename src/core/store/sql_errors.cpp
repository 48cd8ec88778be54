/*
 * Sorts store exceptions by their kind and rule, and turns them into the StoreError texts the user
 * reads. as_store_error lets one catch of std::exception pass a StoreError through unchanged,
 * translate an sql::Exception, and leave any other exception to its caller.
 */
#include "core/store/sql_errors.h"

namespace kova {

bool is_foreign_key_error(const sql::Exception& e) {
    return e.kind() == sql::ErrorKind::Constraint && e.constraint() == sql::ConstraintKind::ForeignKey;
}

bool is_unique_error(const sql::Exception& e) {
    return e.kind() == sql::ErrorKind::Constraint && e.constraint() == sql::ConstraintKind::Unique;
}

bool refused_row_only(const sql::Exception& e, sql::Database& db) {
    switch (e.kind()) {
    case sql::ErrorKind::Constraint:
    case sql::ErrorKind::ValueRefused:
        // A refused row counts as harmless only while `db` still reports an open transaction; once
        // it does not, this returns false and the run stops.
        return db.inTransaction();
    default:
        return false;
    }
}

QString sql_error_text(const sql::Exception& e) { return QString::fromUtf8(e.what()); }

StoreError store_error(const sql::Exception& e, const QString& file) {
    // The trailing newline puts the file on its own line between the headline and the store's
    // message; an empty `file` adds nothing.
    const QString about_file = file.isEmpty() ? QString() : file + QLatin1Char('\n');
    QString head;
    bool names_file = false;
    switch (e.kind()) {
        case sql::ErrorKind::Busy:
            head = QStringLiteral("⚠️ Database đang bận, thử lại sau.");
            break;
        case sql::ErrorKind::Constraint:
            // Rules other than foreign key and unique, such as not-null or check, share the
            // generic headline.
            if (is_foreign_key_error(e))
                head = QStringLiteral("⚠️ Dữ liệu đang được dùng ở nơi khác, không thể thay đổi.");
            else if (is_unique_error(e))
                head = QStringLiteral("⚠️ Dữ liệu này đã có, không thể lưu trùng.");
            else
                head = QStringLiteral("⚠️ Dữ liệu không hợp lệ, không thể lưu.");
            break;
        case sql::ErrorKind::DiskFull:
            head = QStringLiteral("❌ Ổ đĩa đã đầy, không ghi được dữ liệu.");
            names_file = true;
            break;
        case sql::ErrorKind::Io:
            head = QStringLiteral("❌ Không đọc/ghi được file dữ liệu.");
            names_file = true;
            break;
        case sql::ErrorKind::Corrupt:
            head = QStringLiteral("❌ File dữ liệu bị hỏng hoặc không phải là database.");
            names_file = true;
            break;
        case sql::ErrorKind::CannotOpen:
            head = QStringLiteral("❌ Không mở được file dữ liệu.");
            names_file = true;
            break;
        case sql::ErrorKind::ReadOnly:
            head = QStringLiteral("❌ File dữ liệu chỉ cho đọc, không ghi được.");
            names_file = true;
            break;
        default:
            head = QStringLiteral("❌ Lỗi cơ sở dữ liệu:");
            break;
    }
    // For example, an I/O error with file "/d/kova.db" gives the headline, then "/d/kova.db", then
    // SQLite's message, each on its own line. A busy error leaves the file out even when one is
    // given.
    return StoreError(head + QLatin1Char('\n') + (names_file ? about_file : QString()) + sql_error_text(e));
}

std::optional<StoreError> as_store_error(const std::exception& e) {
    // StoreError is tried first so an already translated error keeps its text. An sql::Exception
    // is translated without a file name.
    if (const auto* store = dynamic_cast<const StoreError*>(&e)) return *store;
    if (const auto* sql = dynamic_cast<const sql::Exception*>(&e)) return store_error(*sql);
    return std::nullopt;
}

}  // namespace kova
