#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/store/db.h"
#include "core/store/text_fold.h"

namespace kova::detail {

// Deletes one row of a register table by id in its own transaction. A row that other rows still
// refer to is refused with UserError{fk_title, fk_text}; any other store failure
// with StoreError. Returns whether a row was deleted.
bool delete_register_row(const char* table, qint64 id, const QString& fk_title, const QString& fk_text);

// The name held in `name_col` of row `id` of a register table, on the caller's connection.
std::optional<QString> stored_name(sql::Database& db, const char* table, const char* name_col, qint64 id);
// Rows that refer to a register entry by its name (products to a category, customers to a
// type) follow it when it is renamed. Nothing happens when the name is unchanged.
void move_name_references(sql::Database& db, const char* table, const char* column, const QString& from,
                          const QString& to);

// The quick adds of the document dialogs: a row with only name, phone and address (trimmed), the
// other columns taking their defaults. An empty name is refused with "Lỗi" / `empty_name_text`.
qint64 quick_add_partner(const char* table, const char* name_col, const QString& name, const QString& sdt,
                         const QString& dia_chi, const QString& empty_name_text);
// "{id}: {name}" of every row, ordered by name.
QStringList partner_choices(const char* table, const char* name_col);

// The search of a list page: the rows of `select` ("SELECT … FROM … ") in which one of `columns`
// contains kw (trimmed) as fold_match_sql decides, every row when kw is empty; ordered by `order`
// and each read by `read`.
template <typename Read>
auto search_rows(const char* select, const QStringList& columns, const char* order, const QString& kw, Read read) {
    std::vector<decltype(read(std::declval<sql::Statement&>()))> rows;
    const QString k = kw.trimmed();
    const TextMatch match = fold_match_sql(columns, k, QStringLiteral("?1"));
    auto db = get_db();
    sql::Statement st(db, (QString::fromUtf8(select) + (k.isEmpty() ? QString() : "WHERE " + match.sql + ' ') +
                              "ORDER BY " + QLatin1String(order))
                                 .toStdString());
    if (!k.isEmpty()) bind_text(st, 1, match.pattern);
    while (st.executeStep()) rows.push_back(read(st));
    return rows;
}

}  // namespace kova::detail
