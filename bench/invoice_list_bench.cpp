#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

#include "big_shop.h"
#include "goals.h"
#include "core/auth/auth.h"
#include "core/store/db.h"
#include "core/trading/invoice_list.h"
#include "ui/shell/app.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/scripted_dialogs.h"
#include "ui/trading/invoice_list_page.h"

namespace {

using kova::bench::UseListShop;

// The filters measured: what a visit shows, a month, a month and a customer's name, a note over
// the whole year, and the unpaid-only list.
struct ListCase {
    const char* name;
    kova::InvoiceListFilter filter;
};
const std::vector<ListCase>& list_cases() {
    static const std::vector<ListCase> cases = {
        {"no filter", {}},
        {"June", {"", "2024-06-01", "2024-06-30", false}},
        {"June + 'Khách 17'", {"Khách 17", "2024-06-01", "2024-06-30", false}},
        {"year + 'gọi trước 42'", {"gọi trước 42", "", "", false}},
        {"unpaid only", {"", "", "", true}},
        {"June + unpaid", {"", "2024-06-01", "2024-06-30", true}},
    };
    return cases;
}

// The list's own statement (the one list_invoices builds), run raw on an open connection with every
// column read: the yardstick for the core query and the page.
int raw_list(const kova::InvoiceListFilter& f) {
    const kova::InvoiceListQuery query = kova::invoice_list_query(kova::InvoiceKind::Sales, f);
    auto db = kova::get_db();
    kova::sql::Statement st(db, query.sql);
    for (int i = 0; i < query.binds.size(); ++i) kova::bind_text(st, i + 1, query.binds[i]);
    return kova::bench::step_all(st);
}

void BM_InvoiceListRawSql(benchmark::State& state) {
    UseListShop use;
    const ListCase& c = list_cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    int n = 0;
    for (auto _ : state) n = raw_list(c.filter);
    state.counters["rows"] = n;
}
BENCHMARK(BM_InvoiceListRawSql)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_InvoiceListCoreQuery(benchmark::State& state) {
    UseListShop use;
    const ListCase& c = list_cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    size_t n = 0;
    for (auto _ : state) n = kova::list_invoices(kova::InvoiceKind::Sales, c.filter).size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_InvoiceListCoreQuery)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The page's reload by its operation (query, 200 rows into the table, summary, status) and, when
// `paint`, the repaint of what changed on screen as well (judged by time: see goals.h).
void page_reload(benchmark::State& state, bool paint) {
    UseListShop use;
    const ListCase& c = list_cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    kova::ui::ScopedScriptedDialogs dialogs;
    kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
    auto app = std::make_unique<kova::ui::App>();
    app->build_after_login();
    app->show();
    app->navigate_to("ban");
    auto* page = app->page_frame("ban")->findChild<kova::ui::InvoiceListPage*>();
    page->search_field()->setText(c.filter.search);
    page->from_field()->set_text(c.filter.from);
    page->to_field()->set_text(c.filter.to);
    if (page->unpaid_only() != c.filter.unpaid_only) page->toggle_unpaid();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        app->run_operation("refresh_ban_tab");
        if (paint) QCoreApplication::processEvents();
    }
    state.counters["rows"] = page->model()->row_count();
    if (kova::bench::shown_other_than_startup_warning(dialogs->calls)) state.SkipWithError("a message was shown");
    if (paint) kova::bench::set_screen_goal_ms(state, 100);
    app.reset();
    kova::CURRENT_USER().reset();
}
void BM_InvoiceListPageReload(benchmark::State& state) { page_reload(state, false); }
BENCHMARK(BM_InvoiceListPageReload)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
void BM_InvoiceListPageReloadPainted(benchmark::State& state) { page_reload(state, true); }
BENCHMARK(BM_InvoiceListPageReloadPainted)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
