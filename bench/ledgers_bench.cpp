/*
 * Times the debt, cash book and reconciliation ledgers on the big list shop at three levels:
 * hand-written SQL on the connection, the core loaders, and the app's page refresh operations. Raw
 * and core pairs use the same ranges from RANGES and report row counts, so each pair can be
 * compared. The raw cash book repeats the page's three first-screen reads: an opening balance, the
 * range's totals, and the first 300 rows. Page benchmarks build a logged-in App, type in the
 * dates, flush pending events before timing, and mark the run with an error if an unexpected
 * dialog appears.
 */
#include <QApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <memory>

#include "big_shop.h"
#include "core/auth/auth.h"
#include "core/ledgers/cashbook.h"
#include "core/ledgers/debts.h"
#include "core/ledgers/reconciliation.h"
#include "core/store/db.h"
#include "ui/ledgers/ledgers.h"
#include "ui/shell/app.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/scripted_dialogs.h"

// The ledger pages on the big shop, each beside the SQL it stands for, run raw on an open
// connection with every column read: the debt page, the cash book for a month and for the year
// (running balance from everything before; the page's first screen), and
// reconciliation for a month.

namespace {

using kova::bench::UseListShop;

// A named date range whose from and to are ISO dates.
struct Range {
    const char* name;
    const char* from;
    const char* to;
};
// Index 0 is June and 1 the year. Benchmarks with DenseRange(0, 1) pick between them; the others
// use June only.
const Range RANGES[] = {{"June", "2024-06-01", "2024-06-30"}, {"year", "2024-01-01", "2024-12-31"}};

using kova::bench::step_all;

// Runs the customer and supplier debt queries in turn and returns their total rows; 9 is the
// number of columns each statement selects.
int raw_debts() {
    auto db = kova::get_db();
    int n = 0;
    for (const char* sql :
         {"SELECT d.id, d.doi_tac_id, d.so_tien, d.da_tra, d.ngay_phat_sinh, d.trang_thai, d.ghi_chu, p.ten_kh, p.sdt "
          "FROM cong_no d LEFT JOIN khach_hang p ON p.id = d.doi_tac_id WHERE d.loai = 'khach_hang' "
          "ORDER BY d.trang_thai, d.ngay_phat_sinh DESC",
          "SELECT d.id, d.doi_tac_id, d.so_tien, d.da_tra, d.ngay_phat_sinh, d.trang_thai, d.ghi_chu, p.ten_ncc, p.sdt "
          "FROM cong_no d LEFT JOIN nha_cung_cap p ON p.id = d.doi_tac_id WHERE d.loai = 'nha_cung_cap' "
          "ORDER BY d.trang_thai, d.ngay_phat_sinh DESC"}) {
        kova::sql::Statement st(db, sql);
        n += step_all(st, 9);
    }
    return n;
}

// What the cash page reads for its first screen: the opening balance, the range's count and
// sums, and its first rows in order.
int raw_cash_first_screen(const Range& r) {
    auto db = kova::get_db();
    // Balance before the range: thu rows add and every other loai subtracts. Rows whose ngay DATE
    // cannot read are left out, as in the range queries below. With no earlier rows, SUM gives
    // NULL.
    kova::sql::Statement open(db, "SELECT SUM(CASE WHEN loai = 'thu' THEN so_tien ELSE -so_tien END) FROM thu_chi "
                               "WHERE ngay < ? AND DATE(ngay) IS NOT NULL");
    open.bind(1, r.from);
    open.executeStep();
    // DoNotOptimize keeps the balance read from being dropped.
    benchmark::DoNotOptimize(open.getColumn(0).getDouble());
    // Makes the range half-open by moving the end to the next day, so times within the last day
    // still pass a string comparison. A to of 2024-06-30 gives 2024-07-01, and '2024-06-30 18:00'
    // sorts below it; for the year the end is 2025-01-01.
    const std::string next_day = QDate::fromString(r.to, Qt::ISODate).addDays(1).toString(Qt::ISODate).toStdString();
    // Returns the count, the thu total, and the total of every other loai. The CASE gives 0 for
    // thu, so those rows add nothing to the last sum.
    kova::sql::Statement sums(db, "SELECT COUNT(*), SUM(CASE WHEN loai = 'thu' THEN so_tien END), "
                               "SUM(CASE WHEN loai = 'thu' THEN 0 ELSE so_tien END) FROM thu_chi "
                               "WHERE ngay >= ? AND ngay < ? AND DATE(ngay) IS NOT NULL");
    sums.bind(1, r.from);
    sums.bind(2, next_day);
    step_all(sums, 3);
    // ORDER BY ngay, id breaks ties between entries at the same time. LIMIT 300 matches the 300
    // rows the core pager is asked for.
    kova::sql::Statement st(db, "SELECT id, ngay, loai, so_tien, nguon, ghi_chu FROM thu_chi "
                             "WHERE ngay >= ? AND ngay < ? AND DATE(ngay) IS NOT NULL ORDER BY ngay, id LIMIT 300");
    st.bind(1, r.from);
    st.bind(2, next_day);
    // Only this statement's row count is returned; 3 and 6 are the column counts selected.
    return step_all(st, 6);
}

// Compares DATE(ngay) with both ends inclusive, so times on the last day count and unreadable
// dates (NULL) fall out. The whole range is read, with no limit.
int raw_movements(const Range& r) {
    auto db = kova::get_db();
    kova::sql::Statement st(db, "SELECT id, ngay, loai, so_tien, nguon, ghi_chu FROM thu_chi "
                             "WHERE DATE(ngay) BETWEEN ? AND ? ORDER BY ngay, id");
    st.bind(1, r.from);
    st.bind(2, r.to);
    return step_all(st, 6);
}

void BM_DebtsRawSql(benchmark::State& state) {
    UseListShop use;
    int n = 0;
    for (auto _ : state) n = raw_debts();
    state.counters["rows"] = n;
}
BENCHMARK(BM_DebtsRawSql)->Unit(benchmark::kMillisecond);

void BM_DebtsCore(benchmark::State& state) {
    UseListShop use;
    size_t n = 0;
    for (auto _ : state) {
        const kova::DebtLists lists = kova::load_debt_lists();
        // rows is the customer and supplier lists together.
        n = lists.customers.size() + lists.suppliers.size();
    }
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_DebtsCore)->Unit(benchmark::kMillisecond);

// The page's first screen: its own SQL raw beside the pager.
void BM_CashBookFirstScreenRawSql(benchmark::State& state) {
    UseListShop use;
    const Range& r = RANGES[state.range(0)];
    state.SetLabel(r.name);
    int n = 0;
    for (auto _ : state) n = raw_cash_first_screen(r);
    state.counters["rows"] = n;
}
BENCHMARK(BM_CashBookFirstScreenRawSql)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_CashBookFirstScreenCore(benchmark::State& state) {
    UseListShop use;
    const Range& r = RANGES[state.range(0)];
    state.SetLabel(r.name);
    size_t n = 0;
    for (auto _ : state) {
        // A new pager each iteration, built with "Tất cả" and an empty fourth field, then its
        // first 300 rows.
        kova::CashPager pager({r.from, r.to, "Tất cả", ""});
        n = pager.next(300).size();
    }
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_CashBookFirstScreenCore)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_ReconciliationRawSql(benchmark::State& state) {
    UseListShop use;
    int n = 0;
    for (auto _ : state) n = raw_movements(RANGES[0]);
    state.counters["rows"] = n;
}
BENCHMARK(BM_ReconciliationRawSql)->Unit(benchmark::kMillisecond);

void BM_ReconciliationCore(benchmark::State& state) {
    UseListShop use;
    size_t n = 0;
    for (auto _ : state) {
        const auto all = kova::load_movements(RANGES[0].from, RANGES[0].to);
        // DoNotOptimize keeps the reconcile result from being discarded; rows counts the movements
        // loaded.
        benchmark::DoNotOptimize(kova::reconcile(all));
        n = all.size();
    }
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_ReconciliationCore)->Unit(benchmark::kMillisecond);

// The pages' refresh operations: query, table, summary and cards.
void page_refresh(benchmark::State& state, const QString& key, const QString& operation, const Range* range) {
    // key names the page to show and operation the refresh run each iteration. When range is
    // given, its dates go into whichever of the cash book or reconciliation page the frame holds.
    UseListShop use;
    kova::ui::ScopedScriptedDialogs dialogs;
    // The user is set before the app builds, and both are reset at the end, the app first.
    kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
    auto app = std::make_unique<kova::ui::App>();
    app->build_after_login();
    app->show();
    app->navigate_to(key);
    if (range) {
        state.SetLabel(range->name);
        auto* cash = app->page_frame(key)->findChild<kova::ui::CashBookPage*>();
        auto* recon = app->page_frame(key)->findChild<kova::ui::ReconciliationPage*>();
        kova::ui::DatePicker* from = cash ? cash->from_field() : recon->from_field();
        kova::ui::DatePicker* to = cash ? cash->to_field() : recon->to_field();
        from->set_text(range->from);
        to->set_text(range->to);
    }
    // Flushes events from navigation and the date edits so they are not counted in the first
    // iteration.
    QCoreApplication::processEvents();
    for (auto _ : state) app->run_operation(operation);
    if (kova::bench::shown_other_than_startup_warning(dialogs->calls)) state.SkipWithError("a message was shown");
    app.reset();
    kova::CURRENT_USER().reset();
}

void BM_DebtsPageRefresh(benchmark::State& state) { page_refresh(state, "debt", "refresh_debt", nullptr); }
BENCHMARK(BM_DebtsPageRefresh)->Unit(benchmark::kMillisecond);

void BM_CashBookFirstScreenPageRefresh(benchmark::State& state) {
    page_refresh(state, "cashbook", "refresh_cashbook", &RANGES[state.range(0)]);
}
BENCHMARK(BM_CashBookFirstScreenPageRefresh)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_ReconciliationPageRefresh(benchmark::State& state) {
    page_refresh(state, "reconciliation", "refresh_reconciliation", &RANGES[0]);
}
BENCHMARK(BM_ReconciliationPageRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
