#include "core/masterdata/lookup.h"

#include "core/store/db.h"

namespace kova {

QString like_contains(const QString& kw) {
    QString escaped = kw;
    escaped.replace('\\', QLatin1String("\\\\")).replace('%', QLatin1String("\\%")).replace('_', QLatin1String("\\_"));
    return '%' + escaped + '%';
}

namespace {

template <typename Row>
Suggestions run(const char* sql, const QString& kw, Row make_row) {
    Suggestions out;
    SQLite::Database db = get_db();
    SQLite::Statement st(db, sql);
    const QString pattern = like_contains(kw);
    bind_text(st, 1, pattern);
    bind_text(st, 2, pattern);
    while (st.executeStep()) out.append(make_row(st));
    return out;
}

QString or_question(const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; }

}  // namespace

Suggestions _ac_query_sanpham(const QString& kw) {
    return run("SELECT ma_sp, ten_sp FROM san_pham WHERE ma_sp LIKE ? ESCAPE '\\' OR ten_sp LIKE ? ESCAPE '\\' LIMIT 20",
               kw, [](SQLite::Statement& st) {
                   const QString ma = qtext(st.getColumn(0));
                   return qMakePair(ma + " - " + qtext(st.getColumn(1)), ma);
               });
}

Suggestions _ac_query_ncc(const QString& kw) {
    return run("SELECT ten_ncc, sdt FROM nha_cung_cap WHERE ten_ncc LIKE ? ESCAPE '\\' OR sdt LIKE ? ESCAPE '\\' LIMIT 15",
               kw, [](SQLite::Statement& st) {
                   const QString ten = qtext(st.getColumn(0));
                   return qMakePair(ten + " (" + or_question(qtext(st.getColumn(1))) + ")", ten);
               });
}

Suggestions _ac_query_barcode(const QString& kw) {
    return run("SELECT ma_sp, ten_sp FROM san_pham WHERE ma_vach LIKE ? ESCAPE '\\' OR barcode LIKE ? ESCAPE '\\' LIMIT 10",
               kw, [](SQLite::Statement& st) {
                   const QString ma = qtext(st.getColumn(0));
                   return qMakePair(QStringLiteral("📷 ") + ma + " - " + qtext(st.getColumn(1)), ma);
               });
}

Suggestions _ac_query_kh(const QString& kw) {
    return run("SELECT ten_kh, sdt FROM khach_hang WHERE ten_kh LIKE ? ESCAPE '\\' OR sdt LIKE ? ESCAPE '\\' LIMIT 15",
               kw, [](SQLite::Statement& st) {
                   const QString ten = qtext(st.getColumn(0));
                   return qMakePair(ten + " (" + or_question(qtext(st.getColumn(1))) + ")", ten);
               });
}

}  // namespace kova
