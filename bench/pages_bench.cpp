/*
 * Pairs seven pages, each a key with the window operation that refreshes it, with the SQL that
 * refresh issues, so the page benchmark and its raw counterpart can be set side by side.
 * BM_PageRefresh opens the real window on a page and times only its refresh operation, while
 * BM_PageRefreshRawSql prepares and steps the same statements on a bare connection. Both pick
 * their case from page_cases by the benchmark argument, so the DenseRange bounds must match the
 * table's seven entries. BM_InvoiceEditDialogOpen times opening one stored sale in the edit
 * dialog, with closing and deletion excluded from the timing.
 */
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

#include "big_shop.h"
#include "goals.h"
#include "core/auth/auth.h"
#include "core/store/db.h"
#include "core/trading/invoice_list.h"
#include "ui/shell/app.h"
#include "ui/shell/scripted_dialogs.h"
#include "ui/trading/edit_dialog.h"

// The pages whose refresh no other file measures, each refreshed by its own operation on the big
// shop, beside the statements that refresh runs (written out as the core runs them) run raw.

namespace {

using kova::bench::UseListShop;

// One statement as a refresh runs it: the SQL text and its text values, bound in order to ?1, ?2
// and so on.
struct Statement {
    std::string sql;
    QStringList binds;
};

// One page: key is both the label and the page to open, operation is the name passed to
// run_operation, and statements builds that refresh's SQL when called.
struct PageCase {
    const char* key;
    const char* operation;
    bool settings_sub;  // a page under "⚙️ Hệ Thống"
    // Called once per raw run, before timing, so any SQL built by the core is built outside the
    // loop.
    std::function<std::vector<Statement>()> statements;
};

// Built on first call and kept for the whole run; the order is fixed because benchmark arguments 0
// to 6 index it.
const std::vector<PageCase>& page_cases() {
    static const std::vector<PageCase> cases = {
        {"khachhang", "load_kh", false,
         [] {
             return std::vector<Statement>{
                 {"SELECT ten_loai FROM loai_kh ORDER BY ten_loai", {}},
                 {"SELECT id, ten_kh, sdt, ma_so_thue, email, dia_chi, loai_kh, diem_tich_luy, ghi_chu FROM khach_hang "
                  "ORDER BY ten_kh, id",
                  {}}};
         }},
        {"nhap", "refresh_nhap_tab", false,
         [] {
             // The purchase list's SQL and binds come from the core's own builder with an empty
             // filter, so the raw run issues exactly what the page issues.
             const kova::InvoiceListQuery q = kova::invoice_list_query(kova::InvoiceKind::Purchase, {});
             return std::vector<Statement>{{q.sql, q.binds}};
         }},
        {"returns", "refresh_returns", false,
         [] {
             return std::vector<Statement>{
                 {"SELECT r.id, r.ma_pt, COALESCE(r.ngay_tra, ''), COALESCE(p.ten_ncc, '?'), "
                  "(SELECT COALESCE(SUM(so_luong), 0) FROM chi_tiet_tra_nhap WHERE pt_nhap_id = r.id), "
                  "r.tong_tien, COALESCE(r.ghi_chu, '') FROM phieu_tra_nhap r "
                  "LEFT JOIN nha_cung_cap p ON p.id = r.ncc_id ORDER BY r.id DESC LIMIT 100",
                  {}},
                 {"SELECT r.id, r.ma_pt, COALESCE(r.ngay_tra, ''), COALESCE(r.kh_ten, ''), "
                  "(SELECT COALESCE(SUM(so_luong), 0) FROM chi_tiet_tra_ban WHERE pt_ban_id = r.id), "
                  "r.tong_tien, r.phi_tra_hang, COALESCE(r.ghi_chu, '') FROM phieu_tra_ban r "
                  "ORDER BY r.id DESC LIMIT 100",
                  {}}};
         }},
        {"quotation", "refresh_quotation", false,
         [] {
             // The quotation lines are read for the newest 100 quotations, then the headers of
             // those same 100.
             return std::vector<Statement>{
                 {"SELECT bg_id, sp_id, COALESCE(ma_sp, ''), COALESCE(ten_sp, ''), so_luong, don_gia, vat_pct "
                  "FROM chi_tiet_bg WHERE bg_id IN (SELECT id FROM bao_gia WHERE 1 ORDER BY id DESC LIMIT 100) "
                  "ORDER BY bg_id, id",
                  {}},
                 {"SELECT id, ma_bg, COALESCE(ngay_lap, ''), COALESCE(NULLIF(kh_ten, ''), 'Khách lẻ'), giam_gia, "
                  "COALESCE(ngay_het_han, ''), COALESCE(trang_thai, '') FROM bao_gia WHERE 1 ORDER BY id DESC LIMIT 100",
                  {}}};
         }},
        {"ncc", "load_ncc", true,
         [] {
             return std::vector<Statement>{
                 {"SELECT id, ten_ncc, sdt, ma_so_thue, email, dia_chi, ghi_chu FROM nha_cung_cap "
                  "ORDER BY ten_ncc, id",
                  {}}};
         }},
        {"categories", "load_categories", true,
         [] {
             return std::vector<Statement>{
                 {"SELECT d.id, d.ten_danh_muc, d.thue_vat, COALESCE(c.n, 0), d.ghi_chu FROM danh_muc d "
                  "LEFT JOIN (SELECT danh_muc, COUNT(*) AS n FROM san_pham GROUP BY danh_muc) c "
                  "ON c.danh_muc = d.ten_danh_muc ORDER BY d.ten_danh_muc",
                  {}}};
         }},
        {"customer_types", "load_customer_types", true,
         [] {
             return std::vector<Statement>{
                 {"SELECT l.id, l.ten_loai, l.gia_ap_dung, l.ghi_chu, COALESCE(c.n, 0) FROM loai_kh l "
                  "LEFT JOIN (SELECT loai_kh, COUNT(*) AS n FROM khach_hang GROUP BY loai_kh) c "
                  "ON c.loai_kh = l.ten_loai ORDER BY l.ten_loai",
                  {}}};
         }},
    };
    return cases;
}

// The main window on the big shop, logged in as the administrator, the start-up warning recorded.
struct Window {
    // Declared first, so it is constructed before the app is built and destroyed only after
    // everything else.
    UseListShop use;
    kova::ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<kova::ui::App> app;
    Window() {
        kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
        app = std::make_unique<kova::ui::App>();
        app->build_after_login();
        app->show();
        QCoreApplication::processEvents();
    }
    // The body runs before members are destroyed, so the app goes while CURRENT_USER still holds
    // the administrator.
    ~Window() {
        app.reset();
        kova::CURRENT_USER().reset();
    }
};

void BM_PageRefresh(benchmark::State& state) {
    const PageCase& c = page_cases()[size_t(state.range(0))];
    state.SetLabel(c.key);
    Window w;
    // Pages flagged settings_sub are opened through the settings menu instead of navigate_to.
    if (c.settings_sub) w.app->on_settings_sub_click(c.key);
    else w.app->navigate_to(c.key);
    // Pending events are delivered so the page is built and painted before timing starts.
    QCoreApplication::processEvents();
    for (auto _ : state) w.app->run_operation(c.operation);
    // Any message besides the start-up warning means the refresh reported a problem, so the timing
    // is thrown away.
    if (kova::bench::shown_other_than_startup_warning(w.dialogs->calls)) state.SkipWithError("a message was shown");
}
BENCHMARK(BM_PageRefresh)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_PageRefreshRawSql(benchmark::State& state) {
    const PageCase& c = page_cases()[size_t(state.range(0))];
    state.SetLabel(c.key);
    UseListShop use;
    // Statements are built once, so each iteration only prepares, binds and steps them.
    const std::vector<Statement> statements = c.statements();
    int rows = 0;
    for (auto _ : state) {
        auto db = kova::get_db();
        // Reset each iteration, so the counter is one refresh's rows summed over its statements,
        // such as up to 100 + 100 for the returns page.
        rows = 0;
        for (const Statement& s : statements) {
            kova::sql::Statement st(db, s.sql);
            // Statement parameters count from 1, hence i + 1.
            for (int i = 0; i < s.binds.size(); ++i) kova::bind_text(st, i + 1, s.binds[i]);
            rows += kova::bench::step_all(st);
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PageRefreshRawSql)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Opening a sale of four lines for editing ("✏ Sửa" on the sales list).
void BM_InvoiceEditDialogOpen(benchmark::State& state) {
    Window w;
    // The sale's code is read once, by row id 5000, before timing starts.
    const QString ma_hd = [] {
        auto db = kova::get_db();
        return QString::fromStdString(db.execAndGet("SELECT ma_hd FROM hoa_don_xuat WHERE id = 5000").getString());
    }();
    for (auto _ : state) {
        // Only the open is timed; the check, the close and the deletion happen with the clock
        // paused.
        kova::ui::InvoiceEditDialog* d = kova::ui::open_invoice_edit_dialog(*w.app, kova::InvoiceKind::Sales, ma_hd);
        state.PauseTiming();
        if (!d) {
            state.SkipWithError("the sale did not open");
            break;
        }
        d->close();
        // Delivers pending deferred deletes so a dialog scheduled for deletion is gone before the
        // next open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (kova::bench::shown_other_than_startup_warning(w.dialogs->calls)) state.SkipWithError("a message was shown");
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_InvoiceEditDialogOpen)->Unit(benchmark::kMillisecond);

}  // namespace
