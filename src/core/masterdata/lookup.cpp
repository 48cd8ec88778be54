/*
 * Builds autocomplete suggestions from products, suppliers and customers. Each query goes through
 * run, which joins a select clause with the folded substring match that fold_match_sql builds for
 * the given columns, and appends the row limit. run then binds the search pattern at ?1 and turns
 * each row into a (display, value) pair with the caller's lambda.
 */
#include "core/masterdata/lookup.h"

#include "core/store/db.h"
#include "core/store/text_fold.h"

namespace kova {

namespace {

// "SELECT {select} WHERE {kw in one of columns} LIMIT {limit}"
template <typename Row>
Suggestions run(const char* select, const QStringList& columns, int limit, const QString& kw, Row make_row) {
    Suggestions out;
    // The match SQL refers to the pattern as ?1, the only parameter the statement has.
    const TextMatch match = fold_match_sql(columns, kw, QStringLiteral("?1"));
    auto db = get_db();
    // The limit is written into the SQL text rather than bound; it comes only from the int
    // arguments the four queries pass.
    sql::Statement st(db, QStringLiteral("SELECT %1 WHERE %2 LIMIT %3")
                                 .arg(QLatin1String(select), match.sql)
                                 .arg(limit)
                                 .toStdString());
    bind_text(st, 1, match.pattern);
    while (st.executeStep()) out.append(make_row(st));
    return out;
}

// An empty phone shows as "?" in the display text.
QString or_question(const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; }

}  // namespace

Suggestions _ac_query_sanpham(const QString& kw) {
    return run("ma_sp, ten_sp FROM san_pham", {"ma_sp", "ten_sp"}, 20, kw, [](sql::Statement& st) {
                   const QString ma = qtext(st.getColumn(0));
                   return qMakePair(ma + " - " + qtext(st.getColumn(1)), ma);
               });
}

Suggestions _ac_query_ncc(const QString& kw) {
    return run("ten_ncc, sdt FROM nha_cung_cap", {"ten_ncc", "sdt"}, 15, kw, [](sql::Statement& st) {
                   const QString ten = qtext(st.getColumn(0));
                   return qMakePair(ten + " (" + or_question(qtext(st.getColumn(1))) + ")", ten);
               });
}

Suggestions _ac_query_barcode(const QString& kw) {
    // Matches the barcode columns but shows and returns the product code, so the picked value is
    // the same ma_sp the product query gives.
    return run("ma_sp, ten_sp FROM san_pham", {"ma_vach", "barcode"}, 10, kw, [](sql::Statement& st) {
                   const QString ma = qtext(st.getColumn(0));
                   return qMakePair(QStringLiteral("📷 ") + ma + " - " + qtext(st.getColumn(1)), ma);
               });
}

Suggestions _ac_query_kh(const QString& kw) {
    return run("ten_kh, sdt FROM khach_hang", {"ten_kh", "sdt"}, 15, kw, [](sql::Statement& st) {
                   const QString ten = qtext(st.getColumn(0));
                   return qMakePair(ten + " (" + or_question(qtext(st.getColumn(1))) + ")", ten);
               });
}

}  // namespace kova
