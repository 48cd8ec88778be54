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

}  // namespace kova::detail
