#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace kova {

// Suggestion sources for the autocomplete fields: (display text, value) pairs for a keyword
// matched as a substring through fold_match_sql (accents and case folded, '%' and '_' literal).
// Each opens and closes its own connection.
using Suggestions = QList<QPair<QString, QString>>;

Suggestions _ac_query_sanpham(const QString& kw);  // "{ma_sp} - {ten_sp}" -> ma_sp, 20 at most
Suggestions _ac_query_ncc(const QString& kw);      // "{ten_ncc} ({sdt or ?})" -> ten_ncc, 15
Suggestions _ac_query_barcode(const QString& kw);  // "📷 {ma_sp} - {ten_sp}" -> ma_sp, 10
Suggestions _ac_query_kh(const QString& kw);       // "{ten_kh} ({sdt or ?})" -> ten_kh, 15

}  // namespace kova
