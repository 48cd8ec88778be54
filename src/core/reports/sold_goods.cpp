#include "core/reports/sold_goods.h"

#include "core/common/clock.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/sql_errors.h"

namespace kova {

QString DayRange::lower() const { return iso_date(from); }
QString DayRange::upper() const { return iso_date(to.addDays(1)); }

QString sold_goods_with(const QString& key) {
    // Summed per product first: the cost joins a product once per group, not once per line.
    // A stored price that is not a number (an old import's text) counts as no price.
    return QStringLiteral(
               "WITH sold AS ("
               "  SELECT %1 AS k, l.sp_id, SUM(l.so_luong) AS so_luong, SUM(l.thanh_tien) AS thanh_tien"
               "  FROM hoa_don_xuat h JOIN chi_tiet_xuat l ON l.hd_xuat_id = h.id"
               "  WHERE h.ngay_ban >= ?1 AND h.ngay_ban < ?2 GROUP BY k, l.sp_id),"
               " bought AS ("
               "  SELECT sp_id, SUM(so_luong * don_gia) AS value, SUM(so_luong) AS qty FROM chi_tiet_nhap"
               "  WHERE sp_id IN (SELECT sp_id FROM sold) GROUP BY sp_id),"
               " unit_cost AS ("
               "  SELECT s.id AS sp_id, CASE WHEN b.qty > 0 THEN b.value * 1.0 / b.qty"
               "   WHEN typeof(s.gia_nhap) IN ('integer', 'real') THEN s.gia_nhap ELSE 0 END AS cost"
               "  FROM san_pham s LEFT JOIN bought b ON b.sp_id = s.id"
               "  WHERE s.id IN (SELECT sp_id FROM sold)) ")
        .arg(key);
}

void bind_range(sql::Statement& st, const DayRange& range) {
    bind_text(st, 1, range.lower());
    bind_text(st, 2, range.upper());
}

void read_store(const std::function<void(sql::Database&)>& read) {
    auto db = get_db();
    try {
        sql::Transaction snapshot(db);  // every figure of one report from the same moment
        read(db);
    } catch (const sql::Exception& e) {
        throw store_error(e);
    }
}

QString grouped_number(double value) {
    const QString money = format_money(value);
    return money.left(money.size() - 4);  // without " VNĐ"
}

}  // namespace kova
