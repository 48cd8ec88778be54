/*
 * Computes the dashboard's figures and the start-up warning from the store. load_dashboard runs
 * seven queries inside one read_store call, so every figure comes from the same snapshot, and
 * fills DashboardFigures block by block; each block scopes its Statement so it is finished before
 * the next one is prepared. Today's figures use a one-day DayRange bound to ?1 and ?2 by
 * bind_range. startup_alert_lines runs only the queries its flags ask for and turns each non-zero
 * count into one text line.
 */
#include "core/reports/dashboard.h"

#include "core/common/clock.h"
#include "core/reports/sold_goods.h"
#include "core/store/db.h"

namespace kova {

namespace {

constexpr int REORDER_ROWS = 50;

// A debt is overdue once it is `days` old: dated on or before today − days.
QString overdue_bound(const QDate& today, int days) { return iso_date(today.addDays(-days + 1)); }

// An SQL SUM over no rows is NULL, which real_or_zero reads as 0, so an empty table or a day
// without sales gives 0 rather than failing.
double real_at(sql::Statement& q, int column) { return real_or_zero(q.getColumn(column)); }

}  // namespace

QString ReorderRow::status_text() const {
    return out() ? QStringLiteral("🔴 Hết hàng") : QStringLiteral("⚠ Sắp hết");
}

DashboardFigures load_dashboard(const QDate& today) {
    DashboardFigures f;
    const DayRange day = DayRange::day(today);
    read_store([&](sql::Database& db) {
        {
            // Each SUM over a comparison counts the rows where it holds; COALESCE keeps those
            // counts at 0 on an empty table, while COUNT(*) is never NULL.
            sql::Statement q(db, "SELECT COUNT(*), SUM(ton_kho * gia_nhap), "
                                    "COALESCE(SUM(ton_kho > 0 AND ton_kho <= ton_toi_thieu), 0), "
                                    "COALESCE(SUM(ton_kho = 0), 0) FROM san_pham");
            q.executeStep();
            f.products = q.getColumn(0).getInt64();
            f.stock_value = real_at(q, 1);
            f.running_low = q.getColumn(2).getInt64();
            f.out_of_stock = q.getColumn(3).getInt64();
        }
        {
            // Revenue adds each invoice's tax to its total; an invoice with no tax recorded adds
            // 0.
            sql::Statement q(db, "SELECT COUNT(*), SUM(tong_tien + COALESCE(tien_thue, 0)) FROM hoa_don_xuat "
                                    "WHERE ngay_ban >= ?1 AND ngay_ban < ?2");
            bind_range(q, day);
            q.executeStep();
            f.sales_today = q.getColumn(0).getInt64();
            f.revenue_today = real_at(q, 1);
        }
        {
            // The key "''" puts all of today's lines in one group, so this yields a single profit
            // row; lines of products that no longer exist drop out in the join with unit_cost.
            sql::Statement q(db, (sold_goods_with(QStringLiteral("''")) + "SELECT SUM(s.thanh_tien - s.so_luong * u.cost) "
                                                         "FROM sold s JOIN unit_cost u ON u.sp_id = s.sp_id")
                                        .toStdString());
            bind_range(q, day);
            q.executeStep();
            f.profit_today = real_at(q, 0);
        }
        {
            sql::Statement q(db, "SELECT COUNT(*) FROM hoa_don_nhap WHERE ngay_nhap >= ?1 AND ngay_nhap < ?2");
            bind_range(q, day);
            q.executeStep();
            f.purchases_today = q.getColumn(0).getInt64();
        }
        {
            // One pass over the table: a test on loai in WHERE would pick the partner index and
            // fetch every row through it, five times the page reads of the plain scan.
            sql::Statement q(db, "SELECT SUM(CASE WHEN loai = 'khach_hang' THEN so_tien - COALESCE(da_tra, 0) END), "
                                    "SUM(CASE WHEN loai = 'nha_cung_cap' THEN so_tien - COALESCE(da_tra, 0) END), "
                                    "SUM(CASE WHEN ngay_phat_sinh < ?1 AND loai IN ('khach_hang', 'nha_cung_cap') "
                                    "THEN so_tien - COALESCE(da_tra, 0) END) "
                                    "FROM cong_no WHERE COALESCE(trang_thai, '') <> 'da_tra'");
            // With today 2026-03-09, the bound is 2026-02-08 and the test is ngay_phat_sinh <
            // bound, so a debt dated 2026-02-07 (30 days back) counts as overdue and one dated
            // 2026-02-08 does not.
            bind_text(q, 1, overdue_bound(today, 30));
            q.executeStep();
            f.receivables = real_at(q, 0);
            f.payables = real_at(q, 1);
            f.overdue_30 = real_at(q, 2);
        }
        {
            // Zero and negative stock both qualify; lowest stock comes first and id breaks ties so
            // the same 50 rows are kept on every load.
            sql::Statement q(db, "SELECT ma_sp, ten_sp, ton_kho, ton_toi_thieu FROM san_pham "
                                    "WHERE ton_kho <= ton_toi_thieu ORDER BY ton_kho, id LIMIT ?1");
            q.bind(1, REORDER_ROWS);
            while (q.executeStep())
                f.reorder.push_back(
                    {qtext(q.getColumn(0)), qtext(q.getColumn(1)), q.getColumn(2).getInt64(), q.getColumn(3).getInt64()});
        }
        {
            // The first ten characters are the day, since ngay_ban may carry a time after the
            // date; only days with at least one sale produce a row.
            sql::Statement q(db, "SELECT substr(ngay_ban, 1, 10) AS d, SUM(tong_tien + COALESCE(tien_thue, 0)) "
                                    "FROM hoa_don_xuat WHERE ngay_ban >= ?1 GROUP BY d ORDER BY d");
            // today − 6 through today is seven days; there is no upper bound, so invoices dated
            // after today are listed too.
            bind_text(q, 1, iso_date(today.addDays(-6)));
            while (q.executeStep()) f.week.push_back({qtext(q.getColumn(0)), real_at(q, 1)});
        }
    });
    return f;
}

QStringList startup_alert_lines(const QDate& today, bool stock, bool debts) {
    QStringList lines;
    read_store([&](sql::Database& db) {
        if (stock) {
            // Counts out-of-stock and running-low products in one scan of san_pham.
            sql::Statement q(db, "SELECT COALESCE(SUM(ton_kho = 0), 0), "
                                    "COALESCE(SUM(ton_kho > 0 AND ton_kho <= ton_toi_thieu), 0) FROM san_pham");
            q.executeStep();
            if (const qint64 n = q.getColumn(0).getInt64()) lines << QStringLiteral("🔴 %1 sản phẩm HẾT HÀNG").arg(n);
            if (const qint64 n = q.getColumn(1).getInt64()) lines << QStringLiteral("⚠️ %1 sản phẩm SẮP HẾT").arg(n);
        }
        if (debts) {
            // Only the statuses 'chua_tra' and 'dang_tra' count here, whereas the dashboard's debt
            // figures take every row whose status is not 'da_tra', including rows with no status.
            sql::Statement q(db, "SELECT COALESCE(SUM(loai = 'khach_hang'), 0), COALESCE(SUM(loai = 'nha_cung_cap'), 0) "
                                    "FROM cong_no WHERE trang_thai IN ('chua_tra', 'dang_tra') AND ngay_phat_sinh < ?1");
            // A 15-day bound: dated on or before today − 15 days.
            bind_text(q, 1, overdue_bound(today, 15));
            q.executeStep();
            if (const qint64 n = q.getColumn(0).getInt64()) lines << QStringLiteral("⏰ %1 khoản nợ KH quá 15 ngày").arg(n);
            if (const qint64 n = q.getColumn(1).getInt64()) lines << QStringLiteral("⏰ %1 khoản nợ NCC quá 15 ngày").arg(n);
        }
    });
    return lines;
}

// With no lines the text is just the blank line and the closing sentence; the caller decides
// whether to show it.
QString startup_alert_text(const QStringList& lines) {
    return lines.join('\n') + QStringLiteral("\n\nKiểm tra ngay để tránh gián đoạn!");
}

QString dashboard_date_text(const QDate& today) { return QStringLiteral("📅 ") + today.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace kova
