#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "core/reports/sold_goods.h"

// The statistics reports: revenue by day over a period, best sellers of a date range and the
// gross profit of the month, each as the table, cards, chart and status line the page shows.
// Revenue of an invoice is tong_tien + tien_thue (net of the invoice discount, with tax); cost is
// so_luong × the unit cost of sold_goods.h; profit = revenue − cost.

namespace kova {

struct ReportRange {
    DayRange days;
    QString suffix;  // the title suffix: "HÔM NAY", "7 NGÀY QUA", "THÁNG 3/2026", "{from} → {to}", ...
};

// 'today', '7days', '30days', 'this_month', 'last_month', or 'custom' (from_text, to_text: the date
// fields, blank meaning today; a text that is no date is refused, see checked_iso_date). Any other
// preset is today with an empty suffix.
ReportRange report_range(const QString& preset, const QDate& today, const QString& from_text = {},
                         const QString& to_text = {});

// ---------------------------------------------------------------- figures

struct RevenueDay {
    QString day;  // YYYY-MM-DD
    qint64 orders = 0;
    double revenue = 0, cost = 0;
    double profit() const { return revenue - cost; }
};
// Days with at least one sales invoice in the range, ascending.
std::vector<RevenueDay> revenue_by_day(const DayRange& range);

inline constexpr int BEST_SELLER_ROWS = 30;
struct BestSeller {
    QString ma_sp, ten_sp;
    double quantity = 0;
    double revenue = 0;  // Σ line totals: before the invoice discount, without tax
    double cost = 0;
    double profit() const { return revenue - cost; }
};
// Products sold in the range by quantity, most first (then by code), at most BEST_SELLER_ROWS.
std::vector<BestSeller> best_sellers(const DayRange& range);

struct MonthFigures {
    QString month;  // YYYY-MM
    qint64 orders = 0;  // invoices, each once however many lines it has
    double revenue = 0, cost = 0;
    double profit() const { return revenue - cost; }
};
// Months of the range with sales, newest first.
std::vector<MonthFigures> profit_by_month(const DayRange& range);

// ---------------------------------------------------------------- what the page shows

struct ReportCard {
    QString title, value, sub;
};

struct ChartData {
    QString title;
    QString color;  // a COLORS family
    std::vector<std::pair<QString, double>> bars;  // label, value
    bool quantities = false;  // values are counts of units, not money
};

struct StatReport {
    QStringList headings;
    std::vector<int> widths;
    std::vector<QStringList> rows;
    std::vector<ReportCard> cards;  // at most four
    ChartData chart;
    QString status;
};

// Revenue by day for a preset.
StatReport revenue_report(const QString& preset, const QDate& today);
// Best sellers for the typed range (the 'custom' preset).
StatReport best_seller_report(const QString& from_text, const QString& to_text, const QDate& today);
// Gross profit of the current month, from its first day to today.
StatReport month_profit_report(const QDate& today);

// "12.3%" (one decimal) or "0%" when there is no revenue; `decimals` 0 gives "12%".
QString margin_text(double profit, double revenue, int decimals = 1);
// "bao_cao_YYYY-MM-DD.csv".
QString report_csv_file_name(const QDate& today);

}  // namespace kova
