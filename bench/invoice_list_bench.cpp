#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

#include "big_shop.h"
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

// The statement the list stands for, written plainly (DATE() on every row, the plain unpaid
// test) and stepped through with every column read: the yardstick.
int raw_list(const kova::InvoiceListFilter& f) {
    QString q = "SELECT h.id, h.ma_hd, h.ngay_ban, COALESCE(k.ten_kh, 'Khách lẻ'), COALESCE(h.tong_tien, 0), "
                "COALESCE(h.tien_thue, 0), COALESCE(h.thue_vat, 0), COALESCE(h.da_thanh_toan, 0), COALESCE(h.ghi_chu, '') "
                "FROM hoa_don_xuat h LEFT JOIN khach_hang k ON k.id = h.kh_id WHERE 1";
    QStringList binds;
    if (!f.search.isEmpty()) {
        binds << "%" + f.search + "%";
        q += " AND (h.ma_hd LIKE ?1 OR k.ten_kh LIKE ?1 OR h.ghi_chu LIKE ?1)";
    }
    if (!f.from.isEmpty()) {
        binds << f.from;
        q += QString(" AND DATE(h.ngay_ban) >= ?%1").arg(binds.size());
    }
    if (!f.to.isEmpty()) {
        binds << f.to;
        q += QString(" AND DATE(h.ngay_ban) <= ?%1").arg(binds.size());
    }
    if (f.unpaid_only)
        q += " AND COALESCE(h.tong_tien, 0) + COALESCE(h.tien_thue, 0) - COALESCE(h.da_thanh_toan, 0) > 0";
    q += " ORDER BY h.id DESC LIMIT 200";
    auto db = kova::get_db();
    SQLite::Statement st(db, q.toStdString());
    for (int i = 0; i < binds.size(); ++i) kova::bind_text(st, i + 1, binds[i]);
    int n = 0;
    while (st.executeStep()) {
        for (int c = 0; c < 9; ++c) benchmark::DoNotOptimize(st.getColumn(c).getText());
        ++n;
    }
    return n;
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
// `paint`, the repaint of what changed on screen as well.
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
    if (!dialogs->calls.empty()) state.SkipWithError("a message was shown");
    app.reset();
    kova::CURRENT_USER().reset();
}
void BM_InvoiceListPageReload(benchmark::State& state) { page_reload(state, false); }
BENCHMARK(BM_InvoiceListPageReload)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
void BM_InvoiceListPageReloadPainted(benchmark::State& state) { page_reload(state, true); }
BENCHMARK(BM_InvoiceListPageReloadPainted)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
