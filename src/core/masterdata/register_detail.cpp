#include "core/masterdata/register_detail.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/sql_errors.h"

namespace kova::detail {

bool delete_register_row(const char* table, qint64 id, const QString& fk_title, const QString& fk_text) {
    try {
        SQLite::Database db = get_db();
        SQLite::Transaction tx(db);
        SQLite::Statement del(db, std::string("DELETE FROM ") + table + " WHERE id = ?");
        del.bind(1, int64_t(id));
        const bool deleted = del.exec() > 0;
        tx.commit();
        return deleted;
    } catch (const SQLite::Exception& e) {
        if (is_foreign_key_error(e)) throw UserError(fk_title, fk_text);
        if (is_busy_or_locked(e)) throw UserError(QStringLiteral("Lỗi"), busy_message(e));
        throw;
    }
}

std::optional<QString> stored_name(SQLite::Database& db, const char* table, const char* name_col, qint64 id) {
    SQLite::Statement st(db, std::string("SELECT ") + name_col + " FROM " + table + " WHERE id = ?");
    st.bind(1, int64_t(id));
    if (!st.executeStep()) return std::nullopt;
    return qtext(st.getColumn(0));
}

void move_name_references(SQLite::Database& db, const char* table, const char* column, const QString& from,
                          const QString& to) {
    if (from == to) return;
    SQLite::Statement move(db, std::string("UPDATE ") + table + " SET " + column + " = ? WHERE " + column + " = ?");
    bind_text(move, 1, to);
    bind_text(move, 2, from);
    move.exec();
}

}  // namespace kova::detail
