/*
 * Builds one large store in a temporary HOME, with products, customers and a year of sales with
 * their cash and debt rows, then times posting work against it: saving a sale, a bare commit,
 * barcode lookups, a scan into a cart, a later payment and a delete. shop() builds the store on
 * its first call and points HOME back at it on every call, so each benchmark starts with it. Write
 * benchmarks make their input with the clock paused and time only the core call; the rows they add
 * stay, so the store grows as the run goes on. Every generator uses a fixed seed, so each run
 * builds the same data and carts.
 */
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "goals.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/trading/cart.h"
#include "core/trading/postings.h"

namespace {

// Sizes of the generated store; SALES × LINES_PER_SALE gives 400,000 sale lines.
constexpr int PRODUCTS = 20000;
constexpr int CUSTOMERS = 2000;
constexpr int SALES = 100000;
constexpr int LINES_PER_SALE = 4;

// The literal "893" followed by i zero-padded to ten digits, e.g. i = 42 gives 8930000000042; the
// stored barcodes and the lookups both go through it.
QString barcode_of(int i) { return QString("893%1").arg(i, 10, 10, QLatin1Char('0')); }

// The big shop: 20,000 products with barcodes, 2,000 customers and a year of sales with their
// cash entries and debts. Built once per run in its own HOME.
struct BigShop {
    // Deleted with its files when destroyed; the instance is a function-local static, so that
    // happens only at program exit.
    QTemporaryDir home;
    BigShop() {
        use();
        kova::ensure_data_dirs();
        kova::init_database();
        auto db = kova::get_db();
        // All generated rows go into one transaction, committed once at the end.
        kova::sql::Transaction tx(db);
        {
            kova::sql::Statement p(db, "INSERT INTO san_pham (ma_sp, ten_sp, gia_nhap, gia_ban, ton_kho, thue_vat, ma_vach) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
            for (int i = 1; i <= PRODUCTS; ++i) {
                p.reset();
                kova::bind_text(p, 1, QString("SP%1").arg(i, 5, 10, QLatin1Char('0')));
                kova::bind_text(p, 2, QString("Sản phẩm số %1").arg(i));
                p.bind(3, 1000.0 * (i % 300 + 1));
                p.bind(4, 1300.0 * (i % 300 + 1));
                // A large stock leaves room for all the sales the benchmarks post.
                p.bind(5, 1000000000);
                p.bind(6, (i % 4) * 2.5 + (i % 4 == 3 ? 2.5 : 0));  // 0, 2.5, 5, 10
                kova::bind_text(p, 7, barcode_of(i));
                p.exec();
            }
            kova::sql::Statement c(db, "INSERT INTO khach_hang (ten_kh, sdt) VALUES (?, ?)");
            for (int i = 1; i <= CUSTOMERS; ++i) {
                c.reset();
                kova::bind_text(c, 1, QString("Khách %1").arg(i));
                kova::bind_text(c, 2, QString("09%1").arg(i, 8, 10, QLatin1Char('0')));
                c.exec();
            }
        }
        // Fixed seed, so customers and line products come out the same on every run.
        std::mt19937 rng(7);
        kova::sql::Statement h(db, "INSERT INTO hoa_don_xuat (ma_hd, kh_id, tong_tien, tien_thue, da_thanh_toan, ngay_ban) "
                                "VALUES (?, ?, ?, ?, ?, ?)");
        kova::sql::Statement l(db, "INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) "
                                "VALUES (?, ?, ?, ?, ?)");
        kova::sql::Statement cash(db, "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) "
                                   "VALUES ('thu', ?, ?, 'ban_hang', ?)");
        kova::sql::Statement debt(db, "INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, "
                                   "ngay_phat_sinh) VALUES ('khach_hang', ?, ?, 0, 'chua_tra', ?, ?)");
        const QDate first(2024, 1, 1);
        for (int s = 1; s <= SALES; ++s) {
            // Spreads sales evenly over the year: s = 1 gives day 0 and s = 100,000 gives 99,999 ×
            // 365 / 100,000 = 364, the last day.
            const int day = (s - 1) * 365 / SALES;
            const QString date = first.addDays(day).toString("yyyy-MM-dd");
            // Not unique on its own: for s = 1 on the first day it is HDX-2024-01-01-0002, and the
            // same number recurs every 300 sales, hence the suffix bound below.
            const QString ma = QString("HDX-%1-%2").arg(date).arg(s % 300 + 1, 4, 10, QLatin1Char('0'));
            // 0 to 2,000; 0 stores the invoice with a NULL customer.
            const int kh = static_cast<int>(rng() % (CUSTOMERS + 1));
            double total = 0;
            h.reset();
            kova::bind_text(h, 1, ma + QString("-%1").arg(s));  // unique
            if (kh) h.bind(2, kh);
            else h.bind(2);
            // Totals start at zero and are written after the lines, since the total is the sum of
            // randomly chosen line prices.
            h.bind(3, 0.0);
            h.bind(4, 0.0);
            h.bind(5, 0.0);
            kova::bind_text(h, 6, date + " 10:00:00");
            h.exec();
            // The invoice just inserted, which every line of this sale points to.
            const int64_t id = db.getLastInsertRowid();
            for (int k = 0; k < LINES_PER_SALE; ++k) {
                const int sp = static_cast<int>(rng() % PRODUCTS) + 1;
                // Follows the product's selling price formula above, so lines match the catalogue.
                const double price = 1300.0 * (sp % 300 + 1);
                l.reset();
                l.bind(1, id);
                l.bind(2, sp);
                l.bind(3, 2);
                l.bind(4, price);
                l.bind(5, 2 * price);
                l.exec();
                total += 2 * price;
            }
            db.exec("UPDATE hoa_don_xuat SET tong_tien = " + std::to_string(total) + " WHERE id = " + std::to_string(id));
            // Four sales in five (s not a multiple of 5) become a cash receipt; each fifth becomes
            // a customer debt for its full total.
            if (s % 5) {
                cash.reset();
                cash.bind(1, total);
                kova::bind_text(cash, 2, date);
                // The note carries the invoice code, which is how the later payment and delete
                // benchmarks find these rows.
                kova::bind_text(cash, 3, "Bán hàng " + ma + " - Khách");
                cash.exec();
            } else {
                debt.reset();
                debt.bind(1, kh);
                debt.bind(2, total);
                kova::bind_text(debt, 3, "HĐ " + ma);
                kova::bind_text(debt, 4, date);
                debt.exec();
            }
        }
        tx.commit();
    }
    // Benchmarks of other files may point HOME elsewhere; every benchmark here points it back.
    void use() { qputenv("HOME", home.path().toUtf8()); }
};

// The store is built on the first call only; use() runs on every call because other files may
// point HOME elsewhere.
BigShop& shop() {
    static BigShop s;
    s.use();
    return s;
}

// Thirty random products with quantities cycling 1, 2, 3 and each product's catalogue selling
// price.
kova::Cart thirty_lines(std::mt19937& rng) {
    kova::Cart cart;
    for (int k = 0; k < 30; ++k) {
        const int sp = static_cast<int>(rng() % PRODUCTS) + 1;
        cart.push_back(kova::make_cart_line(sp, QString("SP%1").arg(sp, 5, 10, QLatin1Char('0')), "Sản phẩm", 1 + k % 3,
                                            1300.0 * (sp % 300 + 1), 10));
    }
    return cart;
}

// Saving a 30-line sale with a part payment: invoice, lines, stock, cash entry and debt.
void BM_SaveSale30Lines(benchmark::State& state) {
    shop();
    std::mt19937 rng(11);
    for (auto _ : state) {
        // The cart and customer are prepared with the clock paused; only save_sale is timed.
        state.PauseTiming();
        kova::SaleInput in;
        in.cart = thirty_lines(rng);
        in.customer = kova::parse_partner_choice("15: Khách 15");
        in.discount_pct = 5;
        in.paid = 100000;
        state.ResumeTiming();
        benchmark::DoNotOptimize(kova::save_sale(in));
    }
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_SaveSale30Lines)->Unit(benchmark::kMillisecond);

// The floor under any posting: the thread's connection and one committed one-row change, synced
// to disk (synchronous FULL).
void BM_CommitOneWrite(benchmark::State& state) {
    shop();
    int n = 0;
    for (auto _ : state) {
        auto db = kova::get_db();
        // IMMEDIATE takes the write lock when the transaction begins, as a posting would.
        kova::sql::Transaction tx(db, kova::sql::TransactionBehavior::IMMEDIATE);
        kova::sql::Statement up(db, "UPDATE san_pham SET ton_kho = ? WHERE id = 1");
        // Alternates between 1,000,000,001 and 1,000,000,000 (n = 1, then n = 2), so every update
        // changes the stored value.
        up.bind(1, 1000000000 + (++n % 2));
        up.exec();
        tx.commit();
    }
}
BENCHMARK(BM_CommitOneWrite)->Unit(benchmark::kMillisecond);

// The barcode lookup alone, for products spread over the catalogue (the last one included).
void BM_FindByBarcode(benchmark::State& state) {
    shop();
    int i = 0;
    for (auto _ : state) {
        // Steps down the catalogue by 997 modulo PRODUCTS: i = 0 gives 20,000 (the last product),
        // i = 1 gives 19,003, i = 2 gives 18,006, always within 1 to 20,000.
        const int n = PRODUCTS - (i++ * 997) % PRODUCTS;
        benchmark::DoNotOptimize(kova::find_product_by_barcode(barcode_of(n)));
    }
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_FindByBarcode)->Unit(benchmark::kMillisecond);

// A whole scan as the sales dialog runs it: barcode lookup, read by code, add to the cart.
void BM_ScanIntoCart(benchmark::State& state) {
    shop();
    int i = 0;
    kova::Cart cart;
    for (auto _ : state) {
        const int n = PRODUCTS - (i++ * 997) % PRODUCTS;
        const kova::CartProduct found = kova::product_for_barcode(barcode_of(n));
        // The product is read again by the code found, as the sales dialog does after a scan.
        const kova::CartProduct p = kova::product_for_code(found.ma_sp);
        kova::add_to_sales_cart(cart, p, 1, p.gia_ban);
        // Emptied once it passes 30 lines, so the cart does not grow over the run.
        if (cart.size() > 30) cart.clear();
    }
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_ScanIntoCart)->Unit(benchmark::kMillisecond);

// A later payment on a big store (the debt is found by its note).
void BM_PayLater(benchmark::State& state) {
    shop();
    std::mt19937 rng(13);
    for (auto _ : state) {
        state.PauseTiming();
        kova::SaleInput in;
        in.cart = thirty_lines(rng);
        // The sale is saved with no payment set, with the clock paused; only the later payment of
        // 1000 on it is timed.
        const kova::SaveResult r = kova::save_sale(in);
        state.ResumeTiming();
        benchmark::DoNotOptimize(kova::pay_later(kova::InvoiceKind::Sales, r.id, 1000));
    }
}
BENCHMARK(BM_PayLater)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Deleting a sale: its debt and cash rows are found by their notes among a year of entries.
void BM_DeleteSale(benchmark::State& state) {
    shop();
    std::mt19937 rng(17);
    for (auto _ : state) {
        state.PauseTiming();
        kova::SaleInput in;
        in.cart = thirty_lines(rng);
        // Each deleted sale is a fresh 30-line one saved with 1000 paid.
        in.paid = 1000;
        const kova::SaveResult r = kova::save_sale(in);
        state.ResumeTiming();
        benchmark::DoNotOptimize(kova::delete_invoices(kova::InvoiceKind::Sales, {r.id}));
    }
}
BENCHMARK(BM_DeleteSale)->Unit(benchmark::kMillisecond);

}  // namespace
