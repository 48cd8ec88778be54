/*
 * Builds the three statistics pages (revenue by day, best sellers and profit by month) as
 * StatReport values with headings, column widths, rows, summary cards, a bar chart and a status
 * line. report_range turns a preset name into a DayRange and its caption. Each figure function
 * runs one query through read_store that starts with sold_goods_with, so every cost follows the
 * shared unit-cost rule. The report functions format the rows and add up totals for the cards;
 * revenue counts invoice totals with tax, while cost comes from the sold lines.
 */
#include "core/reports/statistics.h"

#include <algorithm>
#include <cmath>

#include "core/common/clock.h"
#include "core/store/db.h"
#include "core/store/money.h"

namespace kova {

namespace {

// Month without zero padding: March 2026 gives "THÁNG 3/2026".
QString month_suffix(const QDate& d) { return QStringLiteral("THÁNG %1/%2").arg(d.month()).arg(d.year()); }

QDate first_of_month(const QDate& d) { return QDate(d.year(), d.month(), 1); }

// The money text of an amount rounded down to whole đồng (averages).
QString money_floor(double amount) { return format_money(std::floor(amount)); }

// The card sub-line of a margin: "Tỷ suất: 12.3%", or "0%" without revenue.
QString margin_sub(double profit, double revenue) {
    // Without revenue the sub-line is a bare "0%", with no "Tỷ suất: " prefix.
    return revenue > 0 ? QStringLiteral("Tỷ suất: ") + margin_text(profit, revenue) : QStringLiteral("0%");
}

// The sold goods grouped by `key` and their unit costs, then `more` (further WITH terms or the SELECT).
std::string with_sold(const QString& key, const QString& more) { return (sold_goods_with(key) + more).toStdString(); }

}  // namespace

// "7days" and "30days" count today as one of the days. Custom dates are not swapped, so a from
// after to gives a range that no date falls in. An unknown preset gives today with an empty
// caption.
ReportRange report_range(const QString& preset, const QDate& today, const QString& from_text, const QString& to_text) {
    if (preset == u"today") return {DayRange::day(today), QStringLiteral("HÔM NAY")};
    if (preset == u"7days") return {{today.addDays(-6), today}, QStringLiteral("7 NGÀY QUA")};
    if (preset == u"30days") return {{today.addDays(-29), today}, QStringLiteral("30 NGÀY QUA")};
    if (preset == u"this_month") return {{first_of_month(today), today}, month_suffix(today)};
    if (preset == u"last_month") {
        const QDate first = first_of_month(today).addMonths(-1);
        // With today 2026-03-09, first is 2026-02-01 and the end is the day before 2026-03-01,
        // which is 2026-02-28; the caption is "THÁNG 2/2026".
        return {{first, first_of_month(today).addDays(-1)}, month_suffix(first)};
    }
    if (preset == u"custom") {
        const DayRange r{typed_day_or_today(from_text), typed_day_or_today(to_text)};
        // The caption shows both typed days, e.g. "2026-03-01 → 2026-03-09", not the exclusive
        // upper bound.
        return {r, r.lower() + QStringLiteral(" → ") + iso_date(r.to)};
    }
    return {DayRange::day(today), QString()};
}

// ---------------------------------------------------------------- figures

namespace {

// Sales invoices and the cost of their lines grouped by the first `key_length` characters of
// ngay_ban (10: the day, 7: the month), in the order given.
std::vector<RevenueDay> sales_grouped(const DayRange& range, int key_length, const char* order) {
    std::vector<RevenueDay> out;
    // The sold lines are keyed on invoice h with the same prefix length the invoices term uses on
    // ngay_ban, so the two keys join.
    const QString key = QStringLiteral("substr(h.ngay_ban, 1, %1)").arg(key_length);
    // The text begins with a comma because it continues the WITH clause. Invoices are counted on
    // their own, so an invoice without lines still adds to orders and revenue. The LEFT JOIN keeps
    // a group with no costed lines; its NULL cost reads as 0.
    const QString sql = QStringLiteral(
                            ", invoices AS (SELECT substr(ngay_ban, 1, %1) AS k, COUNT(*) AS n, "
                            "  SUM(tong_tien + COALESCE(tien_thue, 0)) AS revenue FROM hoa_don_xuat "
                            "  WHERE ngay_ban >= ?1 AND ngay_ban < ?2 GROUP BY k), "
                            "costs AS (SELECT s.k, SUM(s.so_luong * u.cost) AS cost "
                            "  FROM sold s JOIN unit_cost u ON u.sp_id = s.sp_id GROUP BY s.k) "
                            "SELECT i.k, i.n, i.revenue, c.cost FROM invoices i LEFT JOIN costs c ON c.k = i.k "
                            "ORDER BY i.k %2")
                            .arg(key_length)
                            .arg(QString::fromLatin1(order));
    read_store([&](sql::Database& db) {
        sql::Statement q(db, with_sold(key, sql));
        bind_range(q, range);
        // Columns: key, invoice count, revenue, cost.
        while (q.executeStep())
            out.push_back({qtext(q.getColumn(0)), q.getColumn(1).getInt64(), real_or_zero(q.getColumn(2)),
                           real_or_zero(q.getColumn(3))});
    });
    return out;
}

}  // namespace

// Ten characters are the day, oldest first.
std::vector<RevenueDay> revenue_by_day(const DayRange& range) { return sales_grouped(range, 10, "ASC"); }

std::vector<BestSeller> best_sellers(const DayRange& range) {
    std::vector<BestSeller> out;
    read_store([&](sql::Database& db) {
        // One group over the whole range. Ties in quantity are broken by ma_sp, and the join with
        // san_pham drops products that no longer exist.
        sql::Statement q(db, with_sold(QStringLiteral("''"),
                                          QStringLiteral("SELECT p.ma_sp, p.ten_sp, s.so_luong, s.thanh_tien, "
                                                         "s.so_luong * u.cost FROM sold s JOIN unit_cost u ON u.sp_id = s.sp_id "
                                                         "JOIN san_pham p ON p.id = s.sp_id "
                                                         "ORDER BY s.so_luong DESC, p.ma_sp LIMIT ?3")));
        bind_range(q, range);
        q.bind(3, BEST_SELLER_ROWS);
        while (q.executeStep())
            out.push_back({qtext(q.getColumn(0)), qtext(q.getColumn(1)), real_or_zero(q.getColumn(2)),
                           real_or_zero(q.getColumn(3)), real_or_zero(q.getColumn(4))});
    });
    return out;
}

std::vector<MonthFigures> profit_by_month(const DayRange& range) {
    std::vector<MonthFigures> out;
    // Seven characters are "YYYY-MM", newest first; the month key arrives in RevenueDay's day
    // field.
    for (const RevenueDay& m : sales_grouped(range, 7, "DESC")) out.push_back({m.day, m.orders, m.revenue, m.cost});
    return out;
}

// ---------------------------------------------------------------- what the page shows

QString margin_text(double profit, double revenue, int decimals) {
    // The negated test also catches NaN, and negative revenue gives "0%". With profit 123, revenue
    // 1000 and one decimal the result is "12.3%".
    if (!(revenue > 0)) return QStringLiteral("0%");
    return QString::number(profit / revenue * 100, 'f', decimals) + u'%';
}

// For 2026-03-09 the name is "bao_cao_2026-03-09.csv".
QString report_csv_file_name(const QDate& today) { return "bao_cao_" + iso_date(today) + ".csv"; }

StatReport revenue_report(const QString& preset, const QDate& today) {
    const ReportRange range = report_range(preset, today);
    StatReport r;
    r.headings = {"STT", "Ngày", "Số đơn", "Doanh thu", "Giá vốn", "Lợi nhuận", "TB/đơn"};
    r.widths = {35, 100, 65, 140, 140, 140, 100};
    qint64 orders = 0;
    double revenue = 0, profit = 0;
    int n = 0;
    for (const RevenueDay& d : revenue_by_day(range.days)) {
        // The per-day average never divides by zero, because every row comes from an invoice group
        // with at least one order.
        r.rows.push_back({QString::number(++n), d.day, QString::number(d.orders), format_money(d.revenue),
                          format_money(d.cost), format_money(d.profit()), format_money(d.revenue / double(d.orders))});
        // right(5) keeps "MM-DD" as the bar label.
        r.chart.bars.emplace_back(d.day.right(5), d.revenue);
        orders += d.orders;
        revenue += d.revenue;
        profit += d.profit();
    }
    // Days counts only the days that had sales, not the calendar days of the range, so 7 days with
    // sales on 4 averages over 4; the floor of 1 avoids a division by zero.
    const int days = std::max(n, 1);
    r.cards = {
        {QStringLiteral("📦 Tổng đơn hàng"), grouped_number(double(orders)) + QStringLiteral(" đơn"),
         QStringLiteral("%1 ngày").arg(days)},
        {QStringLiteral("💰 Tổng doanh thu"), format_money(revenue),
         QStringLiteral("TB: ") + money_floor(revenue / days) + QStringLiteral("/ngày")},
        {QStringLiteral("📊 Lợi nhuận gộp"), format_money(profit), margin_sub(profit, revenue)},
        {QStringLiteral("🏷️ TB 1 đơn"), orders > 0 ? money_floor(revenue / double(orders)) : QStringLiteral("0"),
         QStringLiteral("%1 đơn").arg(orders)},
    };
    r.chart.title = QStringLiteral("Doanh thu — ") + range.suffix;
    r.chart.color = QStringLiteral("primary");
    r.status = QStringLiteral("📈 Đã load doanh thu %1: %2").arg(range.suffix, format_money(revenue));
    return r;
}

StatReport best_seller_report(const QString& from_text, const QString& to_text, const QDate& today) {
    // Always a custom range from the two typed dates.
    const ReportRange range = report_range(QStringLiteral("custom"), today, from_text, to_text);
    StatReport r;
    r.headings = {"STT", "Mã SP", "Tên SP", "SL bán", "Doanh thu", "Giá vốn", "Lợi nhuận", "Tỷ suất"};
    r.widths = {35, 85, 200, 65, 130, 130, 130, 60};
    const std::vector<BestSeller> top = best_sellers(range.days);
    double quantity = 0, revenue = 0, profit = 0;
    for (size_t i = 0; i < top.size(); ++i) {
        const BestSeller& b = top[i];
        r.rows.push_back({QString::number(i + 1), b.ma_sp, b.ten_sp.left(25), grouped_number(b.quantity),
                          format_money(b.revenue), format_money(b.cost), format_money(b.profit()),
                          margin_text(b.profit(), b.revenue, 0)});
        // Only the first ten rows go in the chart, each labelled with 12 characters of its name.
        if (i < 10) r.chart.bars.emplace_back(b.ten_sp.left(12), b.quantity);
        quantity += b.quantity;
        revenue += b.revenue;
        profit += b.profit();
    }
    const int n = int(top.size());
    r.cards = {
        {QStringLiteral("🏆 Số SP bán ra"), QStringLiteral("%1 SP").arg(n), QStringLiteral("Tổng SL: ") + grouped_number(quantity)},
        {QStringLiteral("💰 Tổng doanh thu"), format_money(revenue), range.suffix},
        {QStringLiteral("📊 Lợi nhuận gộp"), format_money(profit), margin_sub(profit, revenue)},
        {QStringLiteral("📦 Tồn kho"), QStringLiteral("Top %1").arg(std::min(n, BEST_SELLER_ROWS)),
         QStringLiteral("bán chạy nhất")},
    };
    r.chart.title = QStringLiteral("Top %1 bán chạy — %2").arg(std::min(n, 10)).arg(range.suffix);
    r.chart.color = QStringLiteral("warning");
    // Marks the bars as quantities rather than money.
    r.chart.quantities = true;
    r.status = QStringLiteral("🏆 Đã load top %1 SP bán chạy (%2)").arg(n).arg(range.suffix);
    return r;
}

StatReport month_profit_report(const QDate& today) {
    StatReport r;
    r.headings = {"Tháng", "Doanh thu", "Giá vốn", "Lãi gộp", "Tỷ suất", "Đơn hàng"};
    r.widths = {100, 140, 140, 140, 65, 70};
    qint64 orders = 0;
    double revenue = 0, profit = 0;
    // The range runs from the first of this month to today, so at most one month row comes back.
    const std::vector<MonthFigures> months = profit_by_month({first_of_month(today), today});
    for (const MonthFigures& m : months) {
        r.rows.push_back({m.month, format_money(m.revenue), format_money(m.cost), format_money(m.profit()),
                          margin_text(m.profit(), m.revenue), QString::number(m.orders)});
        // right(2) keeps the month number of "YYYY-MM".
        r.chart.bars.emplace_back(m.month.right(2), m.revenue);
        orders += m.orders;
        revenue += m.revenue;
        profit += m.profit();
    }
    const int n = int(months.size());
    r.cards = {
        {QStringLiteral("💰 Tổng doanh thu"), format_money(revenue), QStringLiteral("%1 tháng").arg(n)},
        {QStringLiteral("📊 Lợi nhuận gộp"), format_money(profit), margin_sub(profit, revenue)},
        {QStringLiteral("📦 Tổng đơn hàng"), grouped_number(double(orders)) + QStringLiteral(" đơn"), QString()},
        {QStringLiteral("📈 TB doanh thu/tháng"), money_floor(revenue / std::max(n, 1)), QString()},
    };
    const QString month = today.toString(QStringLiteral("MM/yyyy"));
    r.chart.title = QStringLiteral("P&L ") + month;
    r.chart.color = QStringLiteral("primary");
    r.status = QStringLiteral("📊 P&L %1: DT %2 | LN %3").arg(month, format_money(revenue), format_money(profit));
    return r;
}

}  // namespace kova
