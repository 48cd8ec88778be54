/*
 * Sets each report the core computes on the list shop beside its raw SQL and beside the real page
 * that shows it, so the cost of the core and of the interface can be read off the gaps. run()
 * prepares a statement, binds its text values and returns step_all's count, and sold_and joins the
 * core's unit-cost WITH clause to a tail written here. PinnedClock fixes the core's current time
 * to TODAY at 18:00 for the report and page benchmarks, so presets such as "7days" resolve against
 * the shop's last day. Window opens the main window on one page, and page<T> finds that page's
 * widget for the benchmarks that call its methods directly.
 */
#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

#include "big_shop.h"
#include "goals.h"
#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/reports/dashboard.h"
#include "core/reports/inventory.h"
#include "core/reports/statistics.h"
#include "core/store/db.h"
#include "ui/reports/reports.h"
#include "ui/shell/app.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/scripted_dialogs.h"

// The stock and report pages on the big shop (a year of 2024; "today" is its last day), each
// beside the SQL it stands for, written out here and run raw on an open connection with every
// column read: the dashboard's figures, each statistics report, the inventory list, and the
// inventory filter on one keystroke.

namespace {

using kova::bench::step_all;
using kova::bench::UseListShop;

// The last day of the generated year; the bound dates below are counted from it.
const QDate TODAY(2024, 12, 31);

// Held for the length of a benchmark; the destructor clears the fixed time with nullopt.
struct PinnedClock {
    PinnedClock() { kova::set_fixed_now(QDateTime(TODAY, QTime(18, 0))); }
    ~PinnedClock() { kova::set_fixed_now(std::nullopt); }
};

// Values are bound as text to ?1, ?2, … in list order; the count returned is what callers add up
// as rows.
int run(kova::sql::Database& db, const char* sql, std::initializer_list<const char*> binds) {
    kova::sql::Statement st(db, sql);
    int i = 0;
    for (const char* b : binds) st.bind(++i, b);
    return step_all(st);
}

// The unit-cost WITH clause is the reports' own (sold_goods_with); everything after it is written
// out here as the core runs it.
std::string sold_and(const char* key, const char* rest) {
    // key is an SQL expression handed to the core's clause, such as '' for no grouping or
    // substr(h.ngay_ban, 1, 10) for one group per day; the tail refers to the sold and unit_cost
    // tables it defines.
    return (kova::sold_goods_with(QString::fromLatin1(key)) + QString::fromLatin1(rest)).toStdString();
}

int raw_dashboard() {
    auto db = kova::get_db();
    // One transaction around every read, so all the figures come from the same state of the store.
    kova::sql::Transaction snapshot(db);
    int n = 0;
    // Comparisons count as 0 or 1 in SQLite, so summing them counts low-stock and empty-stock
    // products.
    n += run(db, "SELECT COUNT(*), SUM(ton_kho * gia_nhap), COALESCE(SUM(ton_kho > 0 AND ton_kho <= ton_toi_thieu), 0), "
                 "COALESCE(SUM(ton_kho = 0), 0) FROM san_pham", {});
    n += run(db, "SELECT COUNT(*), SUM(tong_tien + COALESCE(tien_thue, 0)) FROM hoa_don_xuat "
                 "WHERE ngay_ban >= ?1 AND ngay_ban < ?2", {"2024-12-31", "2025-01-01"});
    n += run(db, sold_and("''", "SELECT SUM(s.thanh_tien - s.so_luong * u.cost) FROM sold s "
                                "JOIN unit_cost u ON u.sp_id = s.sp_id").c_str(), {"2024-12-31", "2025-01-01"});
    n += run(db, "SELECT COUNT(*) FROM hoa_don_nhap WHERE ngay_nhap >= ?1 AND ngay_nhap < ?2",
             {"2024-12-31", "2025-01-01"});
    n += run(db, "SELECT SUM(CASE WHEN loai = 'khach_hang' THEN so_tien - COALESCE(da_tra, 0) END), "
                 "SUM(CASE WHEN loai = 'nha_cung_cap' THEN so_tien - COALESCE(da_tra, 0) END), "
                 "SUM(CASE WHEN ngay_phat_sinh < ?1 AND loai IN ('khach_hang', 'nha_cung_cap') "
                 "THEN so_tien - COALESCE(da_tra, 0) END) FROM cong_no WHERE COALESCE(trang_thai, '') <> 'da_tra'",
             {"2024-12-02"});
    n += run(db, "SELECT ma_sp, ten_sp, ton_kho, ton_toi_thieu FROM san_pham WHERE ton_kho <= ton_toi_thieu "
                 "ORDER BY ton_kho, id LIMIT 50", {});
    n += run(db, "SELECT substr(ngay_ban, 1, 10) AS d, SUM(tong_tien + COALESCE(tien_thue, 0)) FROM hoa_don_xuat "
                 "WHERE ngay_ban >= ?1 GROUP BY d ORDER BY d", {"2024-12-25"});
    return n;
}

void BM_DashboardRawSql(benchmark::State& state) {
    UseListShop use;
    int n = 0;
    for (auto _ : state) n = raw_dashboard();
    state.counters["rows"] = n;
}
BENCHMARK(BM_DashboardRawSql)->Unit(benchmark::kMillisecond);

// The core's dashboard for the same day, to compare with the raw statements above.
void BM_DashboardCore(benchmark::State& state) {
    UseListShop use;
    for (auto _ : state) benchmark::DoNotOptimize(kova::load_dashboard(TODAY));
}
BENCHMARK(BM_DashboardCore)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- statistics

struct Period {
    const char* name;
    const char* preset;
    const char* from;
    const char* upper;  // the day after the last
};
// Five periods, indexed by the benchmark argument 0 to 4; from is included and upper is not.
const Period PERIODS[] = {
    {"today", "today", "2024-12-31", "2025-01-01"},     {"7 days", "7days", "2024-12-25", "2025-01-01"},
    {"30 days", "30days", "2024-12-02", "2025-01-01"},  {"this month", "this_month", "2024-12-01", "2025-01-01"},
    {"last month", "last_month", "2024-11-01", "2024-12-01"},
};

// Invoices and costs per day or month, as the revenue and profit reports group them.
#define GROUPED_SALES(LENGTH)                                                                                   \
    ", invoices AS (SELECT substr(ngay_ban, 1, " LENGTH ") AS k, COUNT(*) AS n, "                                \
    "  SUM(tong_tien + COALESCE(tien_thue, 0)) AS revenue FROM hoa_don_xuat "                                   \
    "  WHERE ngay_ban >= ?1 AND ngay_ban < ?2 GROUP BY k), "                                                    \
    "costs AS (SELECT s.k, SUM(s.so_luong * u.cost) AS cost "                                                   \
    "  FROM sold s JOIN unit_cost u ON u.sp_id = s.sp_id GROUP BY s.k) "                                        \
    "SELECT i.k, i.n, i.revenue, c.cost FROM invoices i LEFT JOIN costs c ON c.k = i.k ORDER BY i.k "

// Grouped by the first ten characters of the sale date, one row per day, in ascending order.
int raw_revenue(const Period& p) {
    auto db = kova::get_db();
    return run(db, sold_and("substr(h.ngay_ban, 1, 10)", GROUPED_SALES("10") "ASC").c_str(), {p.from, p.upper});
}

void BM_RevenueRawSql(benchmark::State& state) {
    UseListShop use;
    const Period& p = PERIODS[state.range(0)];
    state.SetLabel(p.name);
    int n = 0;
    for (auto _ : state) n = raw_revenue(p);
    state.counters["rows"] = n;
}
BENCHMARK(BM_RevenueRawSql)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The clock is pinned so anything the report takes from the current time agrees with TODAY.
void BM_RevenueReport(benchmark::State& state) {
    UseListShop use;
    PinnedClock clock;
    const Period& p = PERIODS[state.range(0)];
    state.SetLabel(p.name);
    size_t n = 0;
    for (auto _ : state) n = kova::revenue_report(p.preset, TODAY).rows.size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_RevenueReport)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// to is the last day given to the report; upper is the day after it, bound in the raw SQL.
struct Range {
    const char* name;
    const char *from, *to, *upper;
};
const Range TOP_RANGES[] = {{"30 days", "2024-12-02", "2024-12-31", "2025-01-01"},
                            {"year", "2024-01-01", "2024-12-31", "2025-01-01"}};

void BM_BestSellersRawSql(benchmark::State& state) {
    UseListShop use;
    const Range& r = TOP_RANGES[state.range(0)];
    state.SetLabel(r.name);
    int n = 0;
    for (auto _ : state) {
        auto db = kova::get_db();
        // The thirty products sold most in the range, each with quantity, takings and cost.
        n = run(db,
                sold_and("''", "SELECT p.ma_sp, p.ten_sp, s.so_luong, s.thanh_tien, s.so_luong * u.cost "
                               "FROM sold s JOIN unit_cost u ON u.sp_id = s.sp_id JOIN san_pham p ON p.id = s.sp_id "
                               "ORDER BY s.so_luong DESC, p.ma_sp LIMIT 30")
                    .c_str(),
                {r.from, r.upper});
    }
    state.counters["rows"] = n;
}
BENCHMARK(BM_BestSellersRawSql)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_BestSellersReport(benchmark::State& state) {
    UseListShop use;
    PinnedClock clock;
    const Range& r = TOP_RANGES[state.range(0)];
    state.SetLabel(r.name);
    size_t n = 0;
    for (auto _ : state) n = kova::best_seller_report(r.from, r.to, TODAY).rows.size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_BestSellersReport)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_MonthProfitRawSql(benchmark::State& state) {
    UseListShop use;
    int n = 0;
    for (auto _ : state) {
        auto db = kova::get_db();
        // Grouped by year and month (the first seven characters), newest first, over December 2024
        // only.
        n = run(db, sold_and("substr(h.ngay_ban, 1, 7)", GROUPED_SALES("7") "DESC").c_str(), {"2024-12-01", "2025-01-01"});
    }
    state.counters["rows"] = n;
}
BENCHMARK(BM_MonthProfitRawSql)->Unit(benchmark::kMillisecond);

void BM_MonthProfitReport(benchmark::State& state) {
    UseListShop use;
    PinnedClock clock;
    for (auto _ : state) benchmark::DoNotOptimize(kova::month_profit_report(TODAY));
}
BENCHMARK(BM_MonthProfitReport)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- inventory

void BM_InventoryRawSql(benchmark::State& state) {
    UseListShop use;
    int n = 0;
    for (auto _ : state) {
        auto db = kova::get_db();
        // The category list is read each iteration but only the product rows are counted.
        run(db, "SELECT ten_danh_muc FROM danh_muc ORDER BY ten_danh_muc", {});
        // Every product, ordered by category then name, with NULL stock and text fields turned
        // into zero and empty.
        n = run(db, "SELECT ma_sp, ten_sp, COALESCE(danh_muc, ''), COALESCE(don_vi, ''), COALESCE(ton_kho, 0), "
                    "COALESCE(ton_toi_thieu, 0), gia_nhap, gia_ban FROM san_pham ORDER BY danh_muc, ten_sp", {});
    }
    state.counters["rows"] = n;
}
BENCHMARK(BM_InventoryRawSql)->Unit(benchmark::kMillisecond);

void BM_InventoryCore(benchmark::State& state) {
    UseListShop use;
    size_t n = 0;
    // Counts the items the core loads, to compare with the raw row count above.
    for (auto _ : state) n = kova::load_inventory().items.size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_InventoryCore)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- pages

struct Window {
    // UseListShop and PinnedClock come first, so the app is built with the shop and the fixed time
    // in place.
    UseListShop use;
    PinnedClock clock;
    kova::ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<kova::ui::App> app;
    explicit Window(const QString& key) {
        kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
        app = std::make_unique<kova::ui::App>();
        app->build_after_login();
        app->show();
        // The statistics page is opened through the settings menu, every other key through
        // navigate_to.
        if (key == "thongke") app->on_settings_sub_click(key);
        else app->navigate_to(key);
        QCoreApplication::processEvents();
    }
    // The app is destroyed while CURRENT_USER still holds the administrator; the clock and shop
    // members are released after.
    ~Window() {
        app.reset();
        kova::CURRENT_USER().reset();
    }
    // The first child of type Page inside the page's frame.
    template <typename Page>
    Page* page(const QString& key) const {
        return app->page_frame(key)->findChild<Page*>();
    }
};

void BM_DashboardPageRefresh(benchmark::State& state) {
    Window w("dashboard");
    // The same refresh operation the page runs, not the core call alone.
    for (auto _ : state) w.app->run_operation("refresh_dashboard");
}
BENCHMARK(BM_DashboardPageRefresh)->Unit(benchmark::kMillisecond);

// The statistics page running each report as its buttons do: query, table, cards and chart.
void BM_RevenuePage(benchmark::State& state) {
    Window w("thongke");
    auto* p = w.page<kova::ui::StatisticsPage>("thongke");
    const Period& period = PERIODS[state.range(0)];
    state.SetLabel(period.name);
    // Each iteration runs the report for the preset the period names, as its button would.
    for (auto _ : state) p->revenue(QString::fromLatin1(period.preset));
}
BENCHMARK(BM_RevenuePage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_BestSellersPage(benchmark::State& state) {
    Window w("thongke");
    auto* p = w.page<kova::ui::StatisticsPage>("thongke");
    const Range& r = TOP_RANGES[state.range(0)];
    state.SetLabel(r.name);
    // The dates are set once before timing; every iteration reuses them.
    p->from_field()->set_text(QString::fromLatin1(r.from));
    p->to_field()->set_text(QString::fromLatin1(r.to));
    for (auto _ : state) p->best_sellers();
}
BENCHMARK(BM_BestSellersPage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_MonthProfitPage(benchmark::State& state) {
    Window w("thongke");
    auto* p = w.page<kova::ui::StatisticsPage>("thongke");
    for (auto _ : state) p->month_profit();
}
BENCHMARK(BM_MonthProfitPage)->Unit(benchmark::kMillisecond);

void BM_InventoryPageRefresh(benchmark::State& state) {
    Window w("inventory");
    for (auto _ : state) w.app->run_operation("refresh_inventory");
}
BENCHMARK(BM_InventoryPageRefresh)->Unit(benchmark::kMillisecond);

// One keystroke in the stock page's search field: the last letter of "số 123" typed and taken back
// in turn, so every iteration filters all 20,000 cached products (no store query to compare with).
void BM_KeystrokeInStockFilter(benchmark::State& state) {
    Window w("inventory");
    auto* p = w.page<kova::ui::InventoryPage>("inventory");
    QLineEdit* field = p->search_field()->line_edit();
    // Starting from the shorter text means the first iteration sets the longer one, and each later
    // one alternates, so every call changes the text.
    field->setText("số 12");
    bool longer = false;
    for (auto _ : state) {
        field->setText(longer ? "số 12" : "số 123");
        longer = !longer;
    }
    // Records the 50 ms goal for a keystroke beside the measured time.
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_KeystrokeInStockFilter)->Unit(benchmark::kMillisecond);

}  // namespace
