#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

#include "admin_window.h"
#include "goals.h"
#include "core/auth/auth.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/printing/print_documents.h"
#include "ui/printing/print_jobs.h"
#include "ui/shell/app.h"
#include "ui/shell/scripted_dialogs.h"
#include "ui/trading/payment_dialog.h"
#include "ui/trading/purchase_dialog.h"
#include "ui/trading/sales.h"
#include "ui/trading/sales_dialog.h"

namespace {

constexpr int PRODUCTS = 20000;
constexpr int CUSTOMERS = 2000;

// A shop of 20,000 products, each with a barcode and plenty in stock, and 2,000 customers, in its
// own HOME; built once.
struct Shop {
    QTemporaryDir home;
    Shop() {
        use();
        kova::ensure_data_dirs();
        kova::init_database();
        auto db = kova::get_db();
        kova::sql::Transaction tx(db);
        kova::sql::Statement sp(db, "INSERT INTO san_pham (ma_sp, ten_sp, gia_ban, gia_si, ton_kho, thue_vat, ma_vach) "
                                 "VALUES (?, ?, ?, ?, 1000000, ?, ?)");
        for (int i = 1; i <= PRODUCTS; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "SP%05d", i);
            sp.reset();
            sp.bind(1, code);
            sp.bind(2, "Hàng mẫu số " + std::to_string(i * 7919 % PRODUCTS));
            sp.bind(3, 1000.0 * (i % 97 + 1));
            sp.bind(4, 900.0 * (i % 97 + 1));
            sp.bind(5, double((i % 4) * 5));
            sp.bind(6, barcode(i));
            sp.exec();
        }
        kova::sql::Statement kh(db, "INSERT INTO khach_hang (ten_kh, loai_kh) VALUES (?, ?)");
        for (int i = 1; i <= CUSTOMERS; ++i) {
            kh.reset();
            kh.bind(1, "Khách " + std::to_string(i));
            kh.bind(2, i % 3 ? "Khách lẻ" : "Khách sỉ");
            kh.exec();
        }
        tx.commit();
    }
    static std::string barcode(int i) { return "893" + std::to_string(1000000 + i); }
    // Benchmarks of other files point HOME at their own stores; every benchmark here points it back.
    void use() { qputenv("HOME", home.path().toUtf8()); }
};

// The shop, with HOME pointed at it: a benchmark of another file may have pointed it elsewhere.
Shop& shop() {
    static Shop s;
    s.use();
    return s;
}

// The main window logged in, messages recorded instead of shown.
struct Window {
    kova::ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<kova::ui::App> app;
    Window() {
        shop();
        kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
        app = std::make_unique<kova::ui::App>();
        app->build_after_login();
        app->show();
        QCoreApplication::processEvents();
    }
    kova::ui::SalesDialog* open() {
        app->run_operation("_open_ban_popup");
        kova::ui::SalesDialog* found = nullptr;
        for (auto* d : app->findChildren<kova::ui::SalesDialog*>("ban_popup"))
            if (d->isVisible()) found = d;
        return found;
    }
};

// Return as the scanner sends it.
void press_return(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &release);
}

// One scan through the dialog: Return in the barcode field, product found, priced for a wholesale
// customer, put into a cart of about `range(0)` lines and the cart table and totals redrawn. With
// `range(1)` = 1 every scan is a product not yet in the cart (a new line); with 0 it is one already
// there (its quantity goes up).
void BM_SalesDialogScan(benchmark::State& state) {
    Window w;
    kova::ui::SalesDialog* d = w.open();
    d->customer_combo()->setCurrentIndex(3);  // a "Khách sỉ" customer: the tier lookup runs too
    const int lines = int(state.range(0));
    const bool new_lines = state.range(1) != 0;
    const auto scan = [&](int product) {
        d->barcode_field()->setText(QString::fromStdString(Shop::barcode(product)));
        press_return(d->barcode_field());
    };
    // Products spread over the catalogue, so the lookups do not all hit the same pages.
    const auto product_of = [&](int k) { return 1 + int(qint64(k) * 7919 % PRODUCTS); };
    const auto fill = [&] {
        d->_clear_cart();
        for (int k = 0; k < lines; ++k) scan(product_of(k));
    };
    fill();
    // New lines come from the products after the cart's first ones; the cart is refilled (not
    // timed) once it has grown by ten, so it stays near its size.
    int i = 0, added = 0;
    for (auto _ : state) {
        if (new_lines) {
            if (added == 10) {
                state.PauseTiming();
                fill();
                added = 0;
                state.ResumeTiming();
            }
            scan(product_of(lines + (i++ % (PRODUCTS - lines))));
            ++added;
        } else {
            scan(product_of(i++ % lines));
        }
    }
    state.counters["cart_lines"] = double(d->cart().size());
    if (!w.dialogs->calls.empty()) state.SkipWithError("a scan was refused");
    d->close();
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_SalesDialogScan)
    ->ArgNames({"lines", "new"})
    ->Args({1, 1})
    ->Args({30, 1})
    ->Args({30, 0})
    ->Unit(benchmark::kMillisecond);

// Opening the dialog: the 60 cards and the customer list of 2,000.
void BM_SalesDialogOpen(benchmark::State& state) {
    Window w;
    kova::bench::time_openings(state, [&w] { return w.open(); }, "the sales dialog did not open");
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_SalesDialogOpen)->Unit(benchmark::kMillisecond);

// Opening the purchase dialog: its cards and the supplier list.
void BM_PurchaseDialogOpen(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.app->run_operation("_open_nhap_popup");
        state.PauseTiming();
        kova::ui::PurchaseDialog* found = nullptr;
        for (auto* d : w.app->findChildren<kova::ui::PurchaseDialog*>("nhap_popup"))
            if (d->isVisible()) found = d;
        if (!found) {
            state.SkipWithError("the purchase dialog did not open");
            break;
        }
        found->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_PurchaseDialogOpen)->Unit(benchmark::kMillisecond);

// "💵 Thanh Toán" on a sale of five lines: the payment dialog with its amounts and method buttons.
void BM_PaymentDialogOpen(benchmark::State& state) {
    Window w;
    kova::ui::SalesDialog* d = w.open();
    for (int i = 1; i <= 5; ++i) {
        d->barcode_field()->setText(QString::fromStdString(Shop::barcode(i * 977)));
        press_return(d->barcode_field());
    }
    for (auto _ : state) {
        kova::ui::PaymentDialog* pay = d->_payment();
        state.PauseTiming();
        pay->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (d->cart().size() != 5 || !w.dialogs->calls.empty()) state.SkipWithError("the sale was not as meant");
    d->close();
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_PaymentDialogOpen)->Unit(benchmark::kMillisecond);

// Opening the next sales dialog while the last receipt prints in the background: rendered, turned
// into dots and written to an ESC/POS port (here a file) on the printing thread.
void BM_SalesDialogOpenWhilePrinting(benchmark::State& state) {
    Window w;
    QTemporaryDir dir;
    kova::PrintSettings settings;
    settings.receipt.raw_port = dir.filePath(QStringLiteral("lp0"));
    QFile port(settings.receipt.raw_port);
    if (!port.open(QIODevice::WriteOnly)) state.SkipWithError("no port file");
    const kova::PrintRequest receipt = kova::test_page_request(kova::PrintRole::Receipt, settings);
    auto& queue = kova::ui::PrintQueue::instance();
    int printed = 0, overlapped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (queue.pending() == 0) queue.submit(receipt, [&](const kova::ui::PrintOutcome& o) { printed += o.ok; });
        state.ResumeTiming();
        kova::ui::SalesDialog* d = w.open();
        state.PauseTiming();
        overlapped += queue.pending() > 0;
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();  // the outcomes come back to this thread
        state.ResumeTiming();
    }
    while (queue.pending() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    state.counters["receipts"] = printed;
    state.counters["opened_while_printing"] = overlapped;
    if (printed == 0) state.SkipWithError("no receipt printed");
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_SalesDialogOpenWhilePrinting)->Unit(benchmark::kMillisecond);

}  // namespace
