/*
 * Register tables (suppliers, categories, customer types and similar) share these helpers for
 * deleting by id, reading and renaming stored names, quick-adding partners and listing choices.
 * Table and column names are pasted into the SQL text, so callers pass fixed identifiers; only
 * values are bound. Writing helpers that open their own connection wrap the write in a WriteTx and
 * commit only after the statement has run. stored_name and move_name_references instead work on
 * the caller's connection, so a rename can run inside the caller's transaction.
 */
#include "core/masterdata/register_detail.h"

#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/sql_errors.h"

namespace kova::detail {

// A missing id is not an error: exec reports 0 rows, deleted is false and the empty transaction
// still commits.
bool delete_register_row(const char* table, qint64 id, const QString& fk_title, const QString& fk_text) {
    try {
        auto db = get_db();
        WriteTx tx(db);
        sql::Statement del(db, std::string("DELETE FROM ") + table + " WHERE id = ?");
        del.bind(1, int64_t(id));
        const bool deleted = del.exec() > 0;
        tx.commit();
        return deleted;
    } catch (const sql::Exception& e) {
        // Only foreign-key refusals become the caller's own message; every other store exception
        // goes through store_error.
        if (is_foreign_key_error(e)) throw UserError(fk_title, fk_text);
        throw store_error(e);
    }
}

std::optional<QString> stored_name(sql::Database& db, const char* table, const char* name_col, qint64 id) {
    sql::Statement st(db, std::string("SELECT ") + name_col + " FROM " + table + " WHERE id = ?");
    st.bind(1, int64_t(id));
    // No row with this id gives nullopt rather than an empty name.
    if (!st.executeStep()) return std::nullopt;
    return qtext(st.getColumn(0));
}

void move_name_references(sql::Database& db, const char* table, const char* column, const QString& from,
                          const QString& to) {
    // Equal names skip the UPDATE entirely.
    if (from == to) return;
    sql::Statement move(db, std::string("UPDATE ") + table + " SET " + column + " = ? WHERE " + column + " = ?");
    bind_text(move, 1, to);
    bind_text(move, 2, from);
    move.exec();
}

qint64 quick_add_partner(const char* table, const char* name_col, const QString& name, const QString& sdt,
                         const QString& dia_chi, const QString& empty_name_text) {
    const QString ten = name.trimmed();
    if (ten.isEmpty()) throw UserError(QStringLiteral("Lỗi"), empty_name_text);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement ins(db, std::string("INSERT INTO ") + table + " (" + name_col + ", sdt, dia_chi) VALUES (?, ?, ?)");
    bind_text(ins, 1, ten);
    bind_text(ins, 2, sdt.trimmed());
    bind_text(ins, 3, dia_chi.trimmed());
    ins.exec();
    // The new id is read on the same connection before commit, so it belongs to this INSERT.
    const qint64 id = db.getLastInsertRowid();
    tx.commit();
    return id;
}

QStringList partner_choices(const char* table, const char* name_col) {
    QStringList out;
    auto db = get_db();
    // The id tiebreak keeps rows with equal names in a fixed order, e.g. "3: An" before "8: An".
    sql::Statement st(db, std::string("SELECT id, ") + name_col + " FROM " + table + " ORDER BY " + name_col + ", id");
    while (st.executeStep())
        out << QString::number(st.getColumn(0).getInt64()) + QStringLiteral(": ") + qtext(st.getColumn(1));
    return out;
}

}  // namespace kova::detail
