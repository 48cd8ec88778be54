#include "core/store/numbering.h"

#include "core/common/clock.h"
#include "core/store/db.h"

namespace kova {
namespace {

struct NumberColumn {
    const char* table;
    const char* column;
};

NumberColumn column_for(const QString& prefix) {
    if (prefix == QLatin1String("HDN")) return {"hoa_don_nhap", "ma_hd"};
    if (prefix == QLatin1String("PTN")) return {"phieu_tra_nhap", "ma_pt"};
    if (prefix == QLatin1String("PTB")) return {"phieu_tra_ban", "ma_pt"};
    if (prefix == QLatin1String("BG")) return {"bao_gia", "ma_bg"};
    return {"hoa_don_xuat", "ma_hd"};
}

// The sequence number at the end of a document number, or 0 when its last part is not all digits.
qulonglong sequence_of(const QString& number) {
    const QString tail = number.mid(number.lastIndexOf(QLatin1Char('-')) + 1);
    if (tail.isEmpty()) return 0;
    for (const QChar c : tail)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    bool ok = false;
    const qulonglong n = tail.toULongLong(&ok);
    return ok ? n : 0;
}

}  // namespace

QString sinh_ma_hd(const QString& prefix, sql::Database& conn) {
    const NumberColumn target = column_for(prefix);
    const QString stem = prefix + QLatin1Char('-') + today_iso() + QLatin1Char('-');
    // Text order stops matching number order past 9999 ("-10000" < "-9999"), so every number of the
    // day is read and compared as a number. A half-open range rather than LIKE: exact, case-sensitive
    // and served by the column's unique index ('.' follows '-').
    QString upper = stem;
    upper.back() = QLatin1Char('.');
    sql::Statement q(conn, std::string("SELECT ") + target.column + " FROM " + target.table + " WHERE " +
                                  target.column + " >= ? AND " + target.column + " < ?");
    bind_text(q, 1, stem);
    bind_text(q, 2, upper);
    qulonglong greatest = 0;
    while (q.executeStep()) greatest = std::max(greatest, sequence_of(qtext(q.getColumn(0))));
    return stem + QString::number(greatest + 1).rightJustified(4, QLatin1Char('0'));
}

}  // namespace kova
