#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

#include "big_shop.h"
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

using kova::bench::UseListShop;

const QDate TODAY(2024, 12, 31);

struct PinnedClock {
    PinnedClock() { kova::set_fixed_now(QDateTime(TODAY, QTime(18, 0))); }
    ~PinnedClock() { kova::set_fixed_now(std::nullopt); }
};

int step_all(SQLite::Statement& st) {
    int n = 0;
    while (st.executeStep()) {
        for (int c = 0; c < st.getColumnCount(); ++c) benchmark::DoNotOptimize(st.getColumn(c).getText());
        ++n;
    }
    return n;
}

int run(SQLite::Database& db, const char* sql, std::initializer_list<const char*> binds) {
    SQLite::Statement st(db, sql);
    int i = 0;
    for (const char* b : binds) st.bind(++i, b);
    return step_all(st);
}

// Goods sold in [?1, ?2) summed per KEY and product, and the unit cost of each product sold
// there: one grouped pass over its purchase lines.
#define SOLD_AND_COST(KEY)                                                                                   \
    "WITH sold AS (SELECT " KEY " AS k, l.sp_id, SUM(l.so_luong) AS so_luong, SUM(l.thanh_tien) AS thanh_tien " \
    "  FROM hoa_don_xuat h JOIN chi_tiet_xuat l ON l.hd_xuat_id = h.id WHERE h.ngay_ban >= ?1 AND h.ngay_ban < ?2 " \
    "  GROUP BY k, l.sp_id), "                                                                                \
    "bought AS (SELECT sp_id, SUM(so_luong * don_gia) AS value, SUM(so_luong) AS qty FROM chi_tiet_nhap "     \
    "  WHERE sp_id IN (SELECT sp_id FROM sold) GROUP BY sp_id), "                                             \
    "unit_cost AS (SELECT s.id AS sp_id, CASE WHEN b.qty > 0 THEN b.value * 1.0 / b.qty ELSE COALESCE(s.gia_nhap, 0) END AS cost " \
    "  FROM san_pham s LEFT JOIN bought b ON b.sp_id = s.id WHERE s.id IN (SELECT sp_id FROM sold)) "

int raw_dashboard() {
    auto db = kova::get_db();
    int n = 0;
    n += run(db, "SELECT COUNT(*), SUM(ton_kho * gia_nhap), SUM(ton_kho > 0 AND ton_kho <= ton_toi_thieu), "
                 "SUM(ton_kho = 0) FROM san_pham", {});
    n += run(db, "SELECT COUNT(*), SUM(tong_tien + COALESCE(tien_thue, 0)) FROM hoa_don_xuat "
                 "WHERE ngay_ban >= ?1 AND ngay_ban < ?2", {"2024-12-31", "2025-01-01"});
    n += run(db, SOLD_AND_COST("''") "SELECT SUM(s.thanh_tien - s.so_luong * u.cost) FROM sold s "
                               "JOIN unit_cost u ON u.sp_id = s.sp_id", {"2024-12-31", "2025-01-01"});
    n += run(db, "SELECT COUNT(*) FROM hoa_don_nhap WHERE ngay_nhap >= ?1 AND ngay_nhap < ?2",
             {"2024-12-31", "2025-01-01"});
    n += run(db, "SELECT SUM(CASE WHEN loai = 'khach_hang' THEN so_tien - da_tra END), "
                 "SUM(CASE WHEN loai = 'nha_cung_cap' THEN so_tien - da_tra END), "
                 "SUM(CASE WHEN ngay_phat_sinh < ?1 THEN so_tien - da_tra END) FROM cong_no WHERE trang_thai <> 'da_tra'",
             {"2024-12-02"});
    n += run(db, "SELECT ma_sp, ten_sp, ton_kho, ton_toi_thieu FROM san_pham WHERE ton_kho <= ton_toi_thieu "
                 "ORDER BY ton_kho LIMIT 50", {});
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
const Period PERIODS[] = {
    {"today", "today", "2024-12-31", "2025-01-01"},     {"7 days", "7days", "2024-12-25", "2025-01-01"},
    {"30 days", "30days", "2024-12-02", "2025-01-01"},  {"this month", "this_month", "2024-12-01", "2025-01-01"},
    {"last month", "last_month", "2024-11-01", "2024-12-01"},
};

int raw_revenue(const Period& p) {
    auto db = kova::get_db();
    return run(db,
               SOLD_AND_COST("substr(h.ngay_ban, 1, 10)") ", invoices AS (SELECT substr(ngay_ban, 1, 10) AS k, COUNT(*) AS n, "
                             "SUM(tong_tien + COALESCE(tien_thue, 0)) AS revenue FROM hoa_don_xuat "
                             "WHERE ngay_ban >= ?1 AND ngay_ban < ?2 GROUP BY k), "
                             "costs AS (SELECT s.k, SUM(s.so_luong * u.cost) AS cost FROM sold s "
                             "JOIN unit_cost u ON u.sp_id = s.sp_id GROUP BY s.k) "
                             "SELECT i.k, i.n, i.revenue, c.cost FROM invoices i LEFT JOIN costs c ON c.k = i.k ORDER BY i.k",
               {p.from, p.upper});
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
        n = run(db,
                SOLD_AND_COST("''") "SELECT p.ma_sp, p.ten_sp, s.so_luong, s.thanh_tien, s.so_luong * u.cost "
                                    "FROM sold s JOIN unit_cost u ON u.sp_id = s.sp_id JOIN san_pham p ON p.id = s.sp_id "
                                    "ORDER BY s.so_luong DESC, p.ma_sp LIMIT 30",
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
        n = run(db,
                SOLD_AND_COST("substr(h.ngay_ban, 1, 7)") ", invoices AS (SELECT substr(ngay_ban, 1, 7) AS k, COUNT(*) AS n, "
                              "SUM(tong_tien + COALESCE(tien_thue, 0)) AS revenue FROM hoa_don_xuat "
                              "WHERE ngay_ban >= ?1 AND ngay_ban < ?2 GROUP BY k), "
                              "costs AS (SELECT s.k, SUM(s.so_luong * u.cost) AS cost FROM sold s "
                              "JOIN unit_cost u ON u.sp_id = s.sp_id GROUP BY s.k) "
                              "SELECT i.k, i.n, i.revenue, c.cost FROM invoices i LEFT JOIN costs c ON c.k = i.k "
                              "ORDER BY i.k DESC",
                {"2024-12-01", "2025-01-01"});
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
        run(db, "SELECT ten_danh_muc FROM danh_muc ORDER BY ten_danh_muc", {});
        n = run(db, "SELECT ma_sp, ten_sp, danh_muc, don_vi, ton_kho, ton_toi_thieu, gia_nhap, gia_ban "
                    "FROM san_pham ORDER BY danh_muc, ten_sp", {});
    }
    state.counters["rows"] = n;
}
BENCHMARK(BM_InventoryRawSql)->Unit(benchmark::kMillisecond);

void BM_InventoryCore(benchmark::State& state) {
    UseListShop use;
    size_t n = 0;
    for (auto _ : state) n = kova::load_inventory().items.size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_InventoryCore)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- pages

struct Window {
    UseListShop use;
    PinnedClock clock;
    kova::ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<kova::ui::App> app;
    explicit Window(const QString& key) {
        kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
        app = std::make_unique<kova::ui::App>();
        app->build_after_login();
        app->show();
        if (key == "thongke") app->on_settings_sub_click(key);
        else app->navigate_to(key);
        QCoreApplication::processEvents();
    }
    ~Window() {
        app.reset();
        kova::CURRENT_USER().reset();
    }
    template <typename Page>
    Page* page(const QString& key) const {
        return app->page_frame(key)->findChild<Page*>();
    }
};

void BM_DashboardPageRefresh(benchmark::State& state) {
    Window w("dashboard");
    for (auto _ : state) w.app->run_operation("refresh_dashboard");
}
BENCHMARK(BM_DashboardPageRefresh)->Unit(benchmark::kMillisecond);

void BM_StatisticsPage(benchmark::State& state) {
    Window w("thongke");
    auto* p = w.page<kova::ui::StatisticsPage>("thongke");
    const int which = int(state.range(0));
    const char* names[] = {"revenue today", "revenue 30 days", "revenue last month", "top 30 days", "P&L month"};
    state.SetLabel(names[which]);
    p->from_field()->set_text("2024-12-02");
    p->to_field()->set_text("2024-12-31");
    for (auto _ : state) {
        switch (which) {
        case 0: p->revenue("today"); break;
        case 1: p->revenue("30days"); break;
        case 2: p->revenue("last_month"); break;
        case 3: p->best_sellers(); break;
        default: p->month_profit(); break;
        }
    }
}
BENCHMARK(BM_StatisticsPage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_InventoryPageRefresh(benchmark::State& state) {
    Window w("inventory");
    for (auto _ : state) w.app->run_operation("refresh_inventory");
}
BENCHMARK(BM_InventoryPageRefresh)->Unit(benchmark::kMillisecond);

// One keystroke in the search field: the last letter of "số 123" typed and taken back in turn,
// so every iteration filters all 20,000 cached products.
void BM_InventoryFilterKeystroke(benchmark::State& state) {
    Window w("inventory");
    auto* p = w.page<kova::ui::InventoryPage>("inventory");
    QLineEdit* field = p->search_field()->line_edit();
    field->setText("số 12");
    bool longer = false;
    for (auto _ : state) {
        field->setText(longer ? "số 12" : "số 123");
        longer = !longer;
    }
    state.counters["rows"] = p->view()->model()->rowCount();
}
BENCHMARK(BM_InventoryFilterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
