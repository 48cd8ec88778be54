#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// The figures of the dashboard and of the start-up warning. "Today" and every age of a debt are
// local days, the days the postings write.

namespace kova {

struct ReorderRow {
    QString ma_sp, ten_sp;
    qint64 ton_kho = 0, ton_toi_thieu = 0;
    bool out() const { return ton_kho == 0; }
    // "🔴 Hết hàng" at exactly 0, else "⚠ Sắp hết" (negative stock too).
    QString status_text() const;
};

struct DayRevenue {
    QString day;  // YYYY-MM-DD
    double revenue = 0;
};

struct DashboardFigures {
    qint64 products = 0;
    double stock_value = 0;      // Σ ton_kho × gia_nhap
    double revenue_today = 0;    // Σ tong_tien + tien_thue of today's sales (net of invoice discount, with tax)
    double profit_today = 0;     // Σ thanh_tien − so_luong × unit cost over today's sold lines
    qint64 running_low = 0;      // 0 < ton_kho ≤ ton_toi_thieu
    qint64 out_of_stock = 0;     // ton_kho = 0
    qint64 purchases_today = 0;
    qint64 sales_today = 0;
    double receivables = 0;      // open customer debts
    double payables = 0;         // open supplier debts
    double overdue_30 = 0;       // open debts of both kinds dated 30 days or more before today
    std::vector<ReorderRow> reorder;  // ton_kho ≤ ton_toi_thieu, lowest stock first, at most 50
    std::vector<DayRevenue> week;     // sales days from today − 6 on (later dates too), by day
};

// Every figure from one connection, for the local day `today`.
DashboardFigures load_dashboard(const QDate& today);

// The warning shown once after start-up, one line per non-zero count in this order:
// "🔴 {n} sản phẩm HẾT HÀNG", "⚠️ {n} sản phẩm SẮP HẾT" (when `stock`), "⏰ {n} khoản nợ KH quá 15 ngày",
// "⏰ {n} khoản nợ NCC quá 15 ngày" (when `debts`): open debts dated 15 days or more before today.
// Lines the caller may not see are not even counted.
QStringList startup_alert_lines(const QDate& today, bool stock, bool debts);
// The box text: the lines, a blank line, "Kiểm tra ngay để tránh gián đoạn!".
QString startup_alert_text(const QStringList& lines);

// The header date: "📅 09/03/2026".
QString dashboard_date_text(const QDate& today);

}  // namespace kova
