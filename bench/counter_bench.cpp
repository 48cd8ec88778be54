#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

#include "admin_window.h"
#include "big_shop.h"
#include "goals.h"
#include "core/auth/auth.h"
#include "core/ledgers/debts.h"
#include "core/store/db.h"
#include "core/trading/cart.h"
#include "core/trading/postings.h"
#include "ui/shell/app.h"
#include "ui/shell/scripted_dialogs.h"
#include "ui/trading/payment_dialog.h"
#include "ui/trading/sales_dialog.h"

// What the cashier does at the counter, on the big shop of each era: none of it may grow with the
// years of history behind it (set_steady_goal), and each stays under 50 ms.

namespace {

using namespace kova::bench;

// A copy of its own (what is saved here must not change what the pages measure), every product
// given a barcode, as a shop that scans has.
struct CounterShop : ShopCopy {
    int products = 0;
    CounterShop() {
        UseHome use(home.path());
        auto db = kova::get_db();
        db.exec("UPDATE san_pham SET ma_vach = printf('893%010d', id)");
        products = db.execAndGet("SELECT MAX(id) FROM san_pham").getInt();
    }
};

struct UseCounterShop : UseHome {
    CounterShop& shop = for_this_era<CounterShop>();
    UseCounterShop() : UseHome(for_this_era<CounterShop>().home.path()) {}
};

QString barcode_of(int id) { return QStringLiteral("893%1").arg(id, 10, 10, QLatin1Char('0')); }

// A product in stock: the big shop's every fiftieth is out of stock or running low.
int in_stock(int id) { return id % 50 ? id : id - 1; }

// Products spread over the whole catalogue, so the lookups do not all hit the same pages.
int product_of(const CounterShop& shop, int k) { return in_stock(1 + int(qint64(k) * 7919 % shop.products)); }

// A sale of 30 lines of products from the whole catalogue to customer 15, `paid` of it paid.
kova::SaleInput sale_of(const CounterShop& shop, std::mt19937& rng, double paid) {
    kova::SaleInput in;
    for (int k = 0; k < 30; ++k) {
        const int id = in_stock(int(rng() % unsigned(shop.products)) + 1);
        const kova::CartProduct p = kova::product_for_code(QStringLiteral("SP%1").arg(id, 5, 10, QLatin1Char('0')));
        in.cart.push_back(kova::make_cart_line(p.id, p.ma_sp, p.ten_sp, 1 + k % 3, p.gia_ban, p.thue_vat));
    }
    in.customer = kova::parse_partner_choice("15: Khách 15");
    in.paid = paid;
    return in;
}

// The main window on the counter shop.
struct Window {
    UseCounterShop use;
    AdminWindow window;
    kova::ui::ScopedScriptedDialogs& dialogs = window.dialogs;
    std::unique_ptr<kova::ui::App>& app = window.app;
    kova::ui::SalesDialog* open_sales() {
        app->run_operation("_open_ban_popup");
        kova::ui::SalesDialog* found = nullptr;
        for (auto* d : app->findChildren<kova::ui::SalesDialog*>("ban_popup"))
            if (d->isVisible()) found = d;
        return found;
    }
};

// Return as the scanner sends it.
void scan(kova::ui::SalesDialog* d, int product) {
    d->barcode_field()->setText(barcode_of(product));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(d->barcode_field(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(d->barcode_field(), &release);
}

void counter_goals(benchmark::State& state) {
    set_goal_ms(state, 50);
    set_steady_goal(state);
    state.SetLabel(era_name(era()));
}

// A scan through the sales dialog into a cart of about 30 lines: barcode lookup, a new line, the
// table and totals redrawn.
void BM_CounterScanIntoCart(benchmark::State& state) {
    Window w;
    kova::ui::SalesDialog* d = w.open_sales();
    int i = 0;
    for (auto _ : state) {
        if (i % 30 == 0) {
            state.PauseTiming();
            d->_clear_cart();
            state.ResumeTiming();
        }
        scan(d, product_of(w.use.shop, i++));
    }
    if (!w.dialogs->calls.empty() && shown_other_than_startup_warning(w.dialogs->calls))
        state.SkipWithError("a scan was refused");
    d->close();
    counter_goals(state);
}
BENCHMARK(BM_CounterScanIntoCart)->Unit(benchmark::kMillisecond);

void BM_CounterSalesDialogOpen(benchmark::State& state) {
    Window w;
    time_openings(state, [&w] { return w.open_sales(); }, "the sales dialog did not open");
    counter_goals(state);
}
BENCHMARK(BM_CounterSalesDialogOpen)->Unit(benchmark::kMillisecond);

// "💵 Thanh Toán" on a sale of five lines to a customer.
void BM_CounterPaymentDialogOpen(benchmark::State& state) {
    Window w;
    kova::ui::SalesDialog* d = w.open_sales();
    d->customer_combo()->setCurrentIndex(3);
    for (int i = 1; i <= 5; ++i) scan(d, product_of(w.use.shop, i * 977));
    for (auto _ : state) {
        kova::ui::PaymentDialog* pay = d->_payment();
        state.PauseTiming();
        pay->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (d->cart().size() != 5 || shown_other_than_startup_warning(w.dialogs->calls))
        state.SkipWithError("the sale was not as meant");
    d->close();
    counter_goals(state);
}
BENCHMARK(BM_CounterPaymentDialogOpen)->Unit(benchmark::kMillisecond);

// Saving a 30-line sale to a customer with a part payment: invoice, lines, stock, cash entry, debt.
void BM_CounterSaveSale30Lines(benchmark::State& state) {
    UseCounterShop use;
    std::mt19937 rng(11);
    for (auto _ : state) {
        state.PauseTiming();
        const kova::SaleInput in = sale_of(use.shop, rng, 100000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(kova::save_sale(in));
    }
    counter_goals(state);
}
BENCHMARK(BM_CounterSaveSale30Lines)->Unit(benchmark::kMillisecond);

// Times `pay` on a new unpaid 30-line sale to the customer each time (saved untimed).
template <typename Pay>
void pay_on_new_sale(benchmark::State& state, unsigned seed, Pay pay) {
    UseCounterShop use;
    std::mt19937 rng(seed);
    for (auto _ : state) {
        state.PauseTiming();
        const kova::SaveResult r = kova::save_sale(sale_of(use.shop, rng, 0));
        state.ResumeTiming();
        pay(r);
    }
    counter_goals(state);
}

// A later payment on a sale of the customer.
void BM_CounterPayLater(benchmark::State& state) {
    pay_on_new_sale(state, 13, [](const kova::SaveResult& r) {
        benchmark::DoNotOptimize(kova::pay_later(kova::InvoiceKind::Sales, r.id, 1000));
    });
}
BENCHMARK(BM_CounterPayLater)->Unit(benchmark::kMillisecond);

// A repayment from the debts page: the debt as stored now, then the booking.
void BM_CounterRepayment(benchmark::State& state) {
    pay_on_new_sale(state, 17, [&state](const kova::SaveResult& r) {
        state.PauseTiming();
        qint64 debt = 0;
        {
            auto db = kova::get_db();
            kova::sql::Statement st(db, "SELECT id FROM cong_no WHERE ghi_chu = ?");
            kova::bind_text(st, 1, QStringLiteral("HĐ ") + r.ma_hd);
            if (st.executeStep()) debt = st.getColumn(0).getInt64();
        }
        state.ResumeTiming();
        const kova::DebtRow row = kova::debt_to_repay(kova::DebtKind::Customer, debt);
        benchmark::DoNotOptimize(kova::repay_debt(kova::DebtKind::Customer, debt, row.ten, QStringLiteral("1000")));
    });
}
BENCHMARK(BM_CounterRepayment)->Unit(benchmark::kMillisecond);

}  // namespace
