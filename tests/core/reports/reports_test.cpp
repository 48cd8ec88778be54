/*
 * Tests the dashboard and statistics reports against sales and purchases saved through save_sale
 * and save_purchase, with the fixed clock deciding each document's moment. ReportsTest's SetUp
 * adds three products, buys A twice at different prices and fixes today at 2025-03-01 10:00;
 * buy_on and sell_on move the clock to a document's moment and save it paid in full, and sell_on
 * then puts today back. The tests read best_sellers, revenue_by_day, load_dashboard, the startup
 * alerts and the StatReport builders and compare figures, row texts, cards, chart bars and status
 * lines. A sold unit costs the weighted purchase price, else gia_nhap, else zero.
 */
#include <gtest/gtest.h>

#include "core/common/clock.h"
#include "core/reports/dashboard.h"
#include "core/reports/statistics.h"
#include "core/trading/postings.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

// Without an hour the moment is 10:00, well inside the local day.
QDateTime at(int y, int m, int d, int h = 10, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// A shop whose goods were bought at different prices, sold through the real postings on days set
// by the clock. Today is Saturday 2025-03-01.
//   A "Cà phê"  bought 10 × 20,000 and 30 × 24,000 (weighted 23,000), gia_nhap 35,000, VAT 10%
//   B "Trà"     never bought, gia_nhap 15,000
//   C "Bánh"    never bought, gia_nhap 0
class ReportsTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        a = add_product("A", "Cà phê", 50000, 0, 10);
        b = add_product("B", "Trà", 20000, 100);
        c = add_product("C", "Bánh", 10000, 100);
        // Set after add_product, so B and C, never bought, fall back to 15,000 and 0 as their unit
        // cost.
        exec(QString("UPDATE san_pham SET gia_nhap = 15000 WHERE id = %1; UPDATE san_pham SET gia_nhap = 0 WHERE id = %2")
                 .arg(b)
                 .arg(c));
        ncc = add_supplier("Đại Phát");
        buy_on(at(2025, 2, 1), a, 10, 20000);
        buy_on(at(2025, 2, 20), a, 30, 24000);
        // Both purchases lie before today, so they shape A's weighted cost: (10 × 20,000 + 30 ×
        // 24,000) ÷ 40 = 920,000 ÷ 40 = 23,000.
        set_fixed_now(at(2025, 3, 1));
    }
    void buy_on(const QDateTime& when, qint64 sp, qint64 qty, double price) {
        set_fixed_now(when);
        PurchaseInput in;
        in.cart = {line(sp, qty, price)};
        in.supplier = Partner{ncc, "Đại Phát"};
        // Paid is the invoice's full payable amount, computed by the same invoice_amounts the save
        // uses.
        in.paid = invoice_amounts(in.cart).payable;
        save_purchase(in);
    }
    SaveResult sell_on(const QDateTime& when, Cart cart, double discount = 0) {
        set_fixed_now(when);
        SaleInput in;
        in.cart = std::move(cart);
        in.discount_pct = discount;
        in.paid = invoice_amounts(in.cart, discount).payable;
        const SaveResult r = save_sale(in);
        // Today is restored so a report read afterwards counts from 2025-03-01 whatever moment the
        // sale carried; buy_on does not do this.
        set_fixed_now(at(2025, 3, 1));
        return r;
    }
    qint64 a = 0, b = 0, c = 0, ncc = 0;
};

TEST_F(ReportsTest, UnitCostIsTheWeightedPurchasePriceElseGiaNhapElseZero) {
    sell_on(at(2025, 3, 1, 9), {line(a, 2, 50000), line(b, 3, 20000), line(c, 4, 10000)});
    // Rows come by quantity, greatest first: C 4, B 3, A 2; the dashboard profit that follows is
    // 200,000 of line totals less 46,000, 45,000 and 0.
    const std::vector<BestSeller> top = best_sellers(DayRange::day(QDate(2025, 3, 1)));
    struct Case {
        const char* ma;
        double quantity, revenue, cost;
    };
    const Case cases[] = {
        {"C", 4, 40000, 0},           // no purchase, gia_nhap 0: costs nothing
        {"B", 3, 60000, 3 * 15000},   // no purchase: its gia_nhap
        {"A", 2, 100000, 2 * 23000},  // (10 × 20,000 + 30 × 24,000) ÷ 40, not its gia_nhap 35,000
    };
    ASSERT_EQ(top.size(), std::size(cases));
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].ma_sp, cases[i].ma) << i;
        EXPECT_DOUBLE_EQ(top[i].quantity, cases[i].quantity) << cases[i].ma;
        EXPECT_DOUBLE_EQ(top[i].revenue, cases[i].revenue) << cases[i].ma;
        EXPECT_DOUBLE_EQ(top[i].cost, cases[i].cost) << cases[i].ma;
    }
    // The dashboard's profit uses the same costs.
    EXPECT_DOUBLE_EQ(load_dashboard(QDate(2025, 3, 1)).profit_today, 200000 - 46000 - 45000 - 0);
}

TEST_F(ReportsTest, PurchaseLinesWithoutQuantityAndAMissingPriceFallBack) {
    // Purchase lines that add up to no quantity give no average; a NULL gia_nhap counts 0.
    exec(QString("INSERT INTO chi_tiet_nhap (hd_nhap_id, sp_id, so_luong, don_gia, thanh_tien) VALUES (1, %1, 0, 99000, 0)")
             .arg(b));
    exec(QString("UPDATE san_pham SET gia_nhap = NULL WHERE id = %1").arg(c));
    sell_on(at(2025, 3, 1, 9), {line(b, 1, 20000), line(c, 1, 10000)});
    const std::vector<BestSeller> top = best_sellers(DayRange::day(QDate(2025, 3, 1)));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_DOUBLE_EQ(top[0].cost + top[1].cost, 15000);
}

TEST_F(ReportsTest, ADeletedProductsLinesLeaveProfitAndBestSellersButItsInvoiceStillCounts) {
    check_books_after(Books::Unchecked);  // a product deleted under its sold lines on purpose
    sell_on(at(2025, 3, 1, 9), {line(a, 1, 50000), line(b, 1, 20000)});
    // Foreign keys are switched off so B can be deleted while its sold line stays behind.
    exec(QString("PRAGMA foreign_keys = OFF; DELETE FROM san_pham WHERE id = %1").arg(b));
    const DashboardFigures f = load_dashboard(QDate(2025, 3, 1));
    // The invoice total still counts B's 20,000, while profit, best sellers and the day's cost
    // below drop B's line.
    EXPECT_DOUBLE_EQ(f.revenue_today, 55000 + 20000);  // A carries 10% VAT
    EXPECT_DOUBLE_EQ(f.profit_today, 50000 - 23000);
    const std::vector<BestSeller> top = best_sellers(DayRange::day(QDate(2025, 3, 1)));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].ma_sp, "A");
    const std::vector<RevenueDay> days = revenue_by_day(DayRange::day(QDate(2025, 3, 1)));
    ASSERT_EQ(days.size(), 1u);
    // Revenue 75,000 keeps the whole invoice, but cost is only A's 23,000.
    EXPECT_DOUBLE_EQ(days[0].revenue, 75000);
    EXPECT_DOUBLE_EQ(days[0].cost, 23000);
}

TEST_F(ReportsTest, TodaysFiguresAreLocalDaysWithTaxAndNetOfTheInvoiceDiscount) {
    // 23:59 on the day before is left out of today's figures.
    sell_on(at(2025, 2, 28, 23, 59), {line(b, 1, 20000)});  // yesterday, late
    sell_on(at(2025, 3, 1, 6, 30), {line(a, 2, 50000)}, 10);  // 06:30 local: today, whatever UTC says
    sell_on(at(2025, 3, 1, 20), {line(c, 1, 10000)});
    buy_on(at(2025, 3, 1, 8), b, 5, 16000);
    // buy_on left the clock at 08:00, so today is fixed again before the dashboard is read.
    set_fixed_now(at(2025, 3, 1));

    const DashboardFigures f = load_dashboard(QDate(2025, 3, 1));
    // 100,000 of goods − 10% = 90,000, VAT 10,000 × 0.9 = 9,000; and 10,000 without tax.
    EXPECT_DOUBLE_EQ(f.revenue_today, 99000 + 10000);
    // Line totals without discount or tax, less cost: 100,000 − 2 × 23,000 and 10,000 − 0.
    EXPECT_DOUBLE_EQ(f.profit_today, 54000 + 10000);
    // The sale of 2025-02-28 is not counted; the purchase at 08:00 is today's only one.
    EXPECT_EQ(f.sales_today, 2);
    EXPECT_EQ(f.purchases_today, 1);
    EXPECT_EQ(f.products, 3);
}

TEST_F(ReportsTest, StockCountsValueAndTheReorderList) {
    check_books_after(Books::StockUnchecked);  // stock levels set by hand
    // ton_kho, ton_toi_thieu, gia_nhap: running low at the minimum, out at 0, negative in neither.
    exec("DELETE FROM san_pham WHERE id NOT IN (SELECT sp_id FROM chi_tiet_nhap)");
    // After the delete only A remains, as only it has purchase lines; at 10 against 5 it is
    // neither low nor out.
    exec("UPDATE san_pham SET ton_kho = 10, ton_toi_thieu = 5, gia_nhap = 2500");
    exec("INSERT INTO san_pham (ma_sp, ten_sp, ton_kho, ton_toi_thieu, gia_nhap) VALUES "
         "('L1', 'Low one', 5, 5, 1000), ('L2', 'Low two', 1, 5, NULL), ('O1', 'Out', 0, 5, 1000), "
         "('N1', 'Negative', -2, 5, 1000), ('H1', 'Plenty', 6, 5, 0)");
    const DashboardFigures f = load_dashboard(QDate(2025, 3, 1));
    EXPECT_EQ(f.products, 6);
    // L1 at its minimum and L2 below it; O1 at zero is out, and N1 at -2 is counted in neither.
    EXPECT_EQ(f.running_low, 2);
    EXPECT_EQ(f.out_of_stock, 1);
    // L2's NULL price and H1's price 0 add nothing, and N1 lowers the value by 2 × 1,000.
    EXPECT_DOUBLE_EQ(f.stock_value, 10 * 2500 + 5 * 1000 + 0 - 2 * 1000);
    QStringList reorder;
    for (const ReorderRow& r : f.reorder) reorder << r.ma_sp + ":" + r.status_text();
    // The reorder list runs from the lowest stock up: -2, 0, 1, 5; the negative N1 is shown as
    // running low.
    EXPECT_EQ(reorder, (QStringList{"N1:⚠ Sắp hết", "O1:🔴 Hết hàng", "L2:⚠ Sắp hết", "L1:⚠ Sắp hết"}));

    // Sixty more products, each below its minimum of 100, take the list past its cap.
    for (int i = 0; i < 60; ++i)
        exec(QString("INSERT INTO san_pham (ma_sp, ten_sp, ton_kho, ton_toi_thieu) VALUES ('Z%1', 'z', %2, 100)").arg(i).arg(i));
    // The reorder list stops at 50 rows.
    EXPECT_EQ(load_dashboard(QDate(2025, 3, 1)).reorder.size(), 50u);
}

TEST_F(ReportsTest, OpenDebtsAndTheirAgeBoundaries) {
    // Today 2025-03-01: 30 days back is 2025-01-30, 15 days back 2025-02-14.
    exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ngay_phat_sinh) VALUES "
         "('khach_hang', 1, 100000, 0, 'chua_tra', '2025-01-30'),"     // 30 days: overdue
         "('khach_hang', 1, 200000, 50000, 'dang_tra', '2025-01-31'),"  // 29 days: not yet
         "('khach_hang', 1, 400000, 400000, 'da_tra', '2024-12-01'),"   // settled: nowhere
         "('nha_cung_cap', 1, 800000, 300000, 'dang_tra', '2025-02-14'),"  // 15 days
         "('nha_cung_cap', 1, 1000, 0, 'chua_tra', '2025-02-15')");    // 14 days
    const DashboardFigures f = load_dashboard(QDate(2025, 3, 1));
    // Open customer debts less what was paid: 100,000 + (200,000 − 50,000); the settled debt
    // counts nowhere.
    EXPECT_DOUBLE_EQ(f.receivables, 100000 + 150000);
    // Supplier debts: 800,000 − 300,000 + 1,000.
    EXPECT_DOUBLE_EQ(f.payables, 500000 + 1000);
    // Only the debt of 2025-01-30, exactly 30 days old, is overdue; 29 days is not.
    EXPECT_DOUBLE_EQ(f.overdue_30, 100000);

    // Stock alerts off, debt alerts on: 2025-01-30 and 2025-01-31 are both past 15 days, and for
    // suppliers 2025-02-14, exactly 15 days back, counts while 2025-02-15 does not.
    EXPECT_EQ(startup_alert_lines(QDate(2025, 3, 1), false, true),
              (QStringList{"⏰ 2 khoản nợ KH quá 15 ngày", "⏰ 1 khoản nợ NCC quá 15 ngày"}));
}

TEST_F(ReportsTest, StartupAlertSaysOnlyWhatTheUserMaySeeAndNothingOnAnEmptyStore) {
    check_books_after(Books::StockUnchecked);  // stock levels set by hand
    exec("DELETE FROM san_pham WHERE id NOT IN (SELECT sp_id FROM chi_tiet_nhap)");
    // Only A, at 40 in stock, remains and there are no debts, so no alert line is produced.
    EXPECT_TRUE(startup_alert_lines(QDate(2025, 3, 1), true, true).isEmpty()) << "A is at 40, above its minimum";

    // O and P at zero are out, L is low, and N at -1 enters neither count.
    exec("INSERT INTO san_pham (ma_sp, ten_sp, ton_kho, ton_toi_thieu) VALUES ('L', 'l', 3, 5), ('O', 'o', 0, 5), "
         "('P', 'p', 0, 5), ('N', 'n', -1, 5)");
    exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, trang_thai, ngay_phat_sinh) VALUES "
         "('khach_hang', 1, 5000, 'dang_tra', '2025-02-13')");
    struct Case {
        bool stock, debts;
        QStringList lines;
    };
    const Case cases[] = {
        {true, true, {"🔴 2 sản phẩm HẾT HÀNG", "⚠️ 1 sản phẩm SẮP HẾT", "⏰ 1 khoản nợ KH quá 15 ngày"}},
        {true, false, {"🔴 2 sản phẩm HẾT HÀNG", "⚠️ 1 sản phẩm SẮP HẾT"}},
        {false, true, {"⏰ 1 khoản nợ KH quá 15 ngày"}},
        {false, false, {}},
    };
    // Each flag drops its own lines only; with both off the list is empty.
    for (const Case& k : cases)
        EXPECT_EQ(startup_alert_lines(QDate(2025, 3, 1), k.stock, k.debts), k.lines) << k.stock << k.debts;
    // The lines are joined by line breaks, then a blank line and a closing sentence are added.
    EXPECT_EQ(startup_alert_text({"🔴 2 sản phẩm HẾT HÀNG", "⚠️ 1 sản phẩm SẮP HẾT"}),
              "🔴 2 sản phẩm HẾT HÀNG\n⚠️ 1 sản phẩm SẮP HẾT\n\nKiểm tra ngay để tránh gián đoạn!");
}

TEST_F(ReportsTest, TheWeekChartHasOnlyDaysWithSales) {
    sell_on(at(2025, 2, 22, 18), {line(b, 1, 20000)});  // seven days back: outside
    sell_on(at(2025, 2, 23, 7), {line(b, 1, 20000)});
    sell_on(at(2025, 2, 23, 19), {line(c, 2, 10000)});
    sell_on(at(2025, 2, 27, 12), {line(a, 1, 50000)});
    sell_on(at(2025, 3, 2, 9), {line(c, 1, 10000)});  // dated after today: still shown
    QStringList days;
    for (const DayRevenue& d : load_dashboard(QDate(2025, 3, 1)).week) days << d.day + "=" + QString::number(d.revenue);
    // Days without sales give no entry; the two sales of 02-23 add to 40,000, and A's 50,000
    // carries 10% VAT, so 55,000.
    EXPECT_EQ(days, (QStringList{"2025-02-23=40000", "2025-02-27=55000", "2025-03-02=10000"}));
}

TEST_F(ReportsTest, BestSellersByQuantityCappedAtThirty) {
    Cart cart;
    for (int i = 1; i <= 35; ++i) {
        const qint64 id = add_product(QString("T%1").arg(i, 2, 10, QLatin1Char('0')),
                                      QString("Sản phẩm bán chạy số %1 loại đặc biệt").arg(i), 1000, 100);
        cart.push_back(line(id, i, 1000));
    }
    sell_on(at(2025, 2, 10), cart);
    // 2025-01-31 lies before the range, so B's 99 units do not reach the top.
    sell_on(at(2025, 1, 31), {line(b, 99, 20000)});  // before the range
    const StatReport r = best_seller_report("2025-02-01", "2025-02-28", QDate(2025, 3, 1));
    // Thirty-five products sold 1 to 35 units each; the thirty with most, T35 down to T06, are
    // kept.
    ASSERT_EQ(r.rows.size(), 30u);
    // Rank 1 is the 35-unit product; its name is cut to 25 characters in the table row.
    EXPECT_EQ(r.rows.front().join('|'),
              "1|T35|Sản phẩm bán chạy số 35 l|35|35,000 VNĐ|24,500 VNĐ|10,500 VNĐ|30%");
    EXPECT_EQ(r.rows.back().value(1), "T06");
    EXPECT_EQ(r.chart.bars.size(), 10u);
    // Only ten bars are drawn, and a bar's label is cut shorter still, to 12 characters.
    EXPECT_EQ(r.chart.bars.front().first, "Sản phẩm bán");
    EXPECT_TRUE(r.chart.quantities);
    EXPECT_EQ(r.chart.title, "Top 10 bán chạy — 2025-02-01 → 2025-02-28");
    // Units of the rows shown: 6 + … + 35 = (6 + 35) × 30 ÷ 2 = 615.
    EXPECT_EQ(r.cards[0].value + "|" + r.cards[0].sub, "30 SP|Tổng SL: 615");  // 6 + … + 35
    EXPECT_EQ(r.cards[3].value + "|" + r.cards[3].sub, "Top 30|bán chạy nhất");
    EXPECT_EQ(r.status, "🏆 Đã load top 30 SP bán chạy (2025-02-01 → 2025-02-28)");
}

TEST_F(ReportsTest, MonthProfitCountsEachInvoiceOnce) {
    sell_on(at(2025, 2, 28), {line(b, 5, 20000)});  // last month
    sell_on(at(2025, 3, 1, 8), {line(a, 1, 50000), line(b, 2, 20000), line(c, 3, 10000)});
    const StatReport r = month_profit_report(QDate(2025, 3, 1));
    // Revenue 50,000 + 5,000 VAT + 40,000 + 30,000; cost 23,000 + 30,000 + 0.
    ASSERT_EQ(r.rows.size(), 1u);
    // The sale of 2025-02-28 belongs to last month; margin is 72,000 ÷ 125,000 = 57.6%, and three
    // lines still make one invoice.
    EXPECT_EQ(r.rows[0].join('|'), "2025-03|125,000 VNĐ|53,000 VNĐ|72,000 VNĐ|57.6%|1");
    EXPECT_EQ(r.cards[2].value, "1 đơn");
    EXPECT_EQ(r.cards[3].value, "125,000 VNĐ");
    EXPECT_EQ(r.chart.bars, (std::vector<std::pair<QString, double>>{{"03", 125000}}));
    EXPECT_EQ(r.chart.title, "P&L 03/2025");
    EXPECT_EQ(r.status, "📊 P&L 03/2025: DT 125,000 VNĐ | LN 72,000 VNĐ");
}

TEST_F(ReportsTest, RevenueByDayRowsCardsAndTheEmptyDay) {
    // With no sales today the cards show zeros and one day, and no rows or bars appear.
    const StatReport none = revenue_report("today", QDate(2025, 3, 1));
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(none.chart.bars.empty());
    QStringList cards;
    for (const ReportCard& k : none.cards) cards << k.title + "|" + k.value + "|" + k.sub;
    EXPECT_EQ(cards, (QStringList{"📦 Tổng đơn hàng|0 đơn|1 ngày", "💰 Tổng doanh thu|0 VNĐ|TB: 0 VNĐ/ngày",
                                  "📊 Lợi nhuận gộp|0 VNĐ|0%", "🏷️ TB 1 đơn|0|0 đơn"}));

    sell_on(at(2025, 2, 24, 9), {line(b, 1, 20000)});
    sell_on(at(2025, 2, 24, 15), {line(c, 1, 10001)});
    sell_on(at(2025, 3, 1, 9), {line(a, 1, 50000)});
    const StatReport week = revenue_report("7days", QDate(2025, 3, 1));
    ASSERT_EQ(week.rows.size(), 2u);
    // Two sales on 02-24: 20,000 + 10,001 = 30,001 against B's cost 15,000 and C's 0.
    EXPECT_EQ(week.rows[0].join('|'), "1|2025-02-24|2|30,001 VNĐ|15,000 VNĐ|15,001 VNĐ|15,001 VNĐ");
    EXPECT_EQ(week.rows[1].join('|'), "2|2025-03-01|1|55,000 VNĐ|23,000 VNĐ|32,000 VNĐ|55,000 VNĐ");
    EXPECT_EQ(week.cards[1].sub, "TB: 42,500 VNĐ/ngày");  // 85,001 ÷ 2 rounded down
    // Profit 15,001 + 32,000 = 47,001 over revenue 85,001 is about 55.3%.
    EXPECT_EQ(week.cards[2].sub, "Tỷ suất: 55.3%");
    EXPECT_EQ(week.cards[3].value, "28,333 VNĐ");
    EXPECT_EQ(week.chart.bars.front().first, "02-24");
    EXPECT_EQ(week.chart.title, "Doanh thu — 7 NGÀY QUA");
    EXPECT_EQ(week.status, "📈 Đã load doanh thu 7 NGÀY QUA: 85,001 VNĐ");
}

TEST(ReportRange, PresetsCountBackFromToday) {
    struct Case {
        const char* preset;
        QDate today;
        const char *from, *to, *suffix;
    };
    const Case cases[] = {
        {"today", QDate(2025, 3, 1), "2025-03-01", "2025-03-02", "HÔM NAY"},
        {"7days", QDate(2025, 3, 1), "2025-02-23", "2025-03-02", "7 NGÀY QUA"},
        {"30days", QDate(2025, 3, 1), "2025-01-31", "2025-03-02", "30 NGÀY QUA"},
        {"this_month", QDate(2025, 3, 9), "2025-03-01", "2025-03-10", "THÁNG 3/2025"},
        {"last_month", QDate(2025, 3, 9), "2025-02-01", "2025-03-01", "THÁNG 2/2025"},
        {"last_month", QDate(2025, 1, 15), "2024-12-01", "2025-01-01", "THÁNG 12/2024"},
        {"whatever", QDate(2025, 3, 1), "2025-03-01", "2025-03-02", ""},
    };
    for (const Case& k : cases) {
        const ReportRange r = report_range(k.preset, k.today);
        // Ranges end on the day after the last day counted: 7days runs from 2025-02-23 up to
        // 2025-03-02, seven days including today.
        EXPECT_EQ(r.days.lower() + " " + r.days.upper() + " " + r.suffix,
                  QString(k.from) + " " + k.to + " " + QString::fromUtf8(k.suffix))
            << k.preset;
    }
    // The custom range reads today from the clock, so it is fixed here and set free again at the
    // end, as this test has no fixture to undo it.
    set_fixed_now(at(2025, 3, 1));
    // A blank end date means today, shown as the last date of the suffix.
    EXPECT_EQ(report_range("custom", QDate(2025, 3, 1), "2025-02-01", " ").suffix, "2025-02-01 → 2025-03-01");
    // A date that does not exist is refused with a message that shows the text as typed.
    EXPECT_EQ(refusal_of([] { report_range("custom", QDate(2025, 3, 1), "2025-02-30", ""); }).text,
              "⚠️ Ngày không hợp lệ: '2025-02-30'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).");
    set_fixed_now(std::nullopt);
}

}  // namespace
}  // namespace kova
