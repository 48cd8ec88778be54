#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "core/store/sql.h"

// The big shop the page, list and ledger benchmarks share: 20,000 products in twelve categories,
// 2,000 customers, 200 suppliers, a year (2024) of 100,000 sales with 400,000 lines, 10,000
// purchases, their debts and cash entries, 3,333 customer returns, 200 returns to suppliers and
// 5,000 quotations. Generated once and kept beside the benchmark program (keyed by the
// generator's version); every run works on a fresh copy in its own HOME, so a benchmark that
// writes never changes what the next run measures.

namespace kova::bench {

// The administrator's password in every copy, for benchmarks that log in.
inline constexpr const char* BIG_SHOP_PASSWORD = "matkhau-bench";

// The generated store file, made on first use: <kova_bench's folder>/big_shop_v<N>.db, or under
// KOVA_BENCH_CACHE when that names a folder.
QString big_shop_file();

// A copy of the big shop in a fresh HOME (with `extra_products` more products, SPX000001…,
// priced and stocked like the others).
struct ShopCopy {
    QTemporaryDir home;
    explicit ShopCopy(int extra_products = 0);
};

// Steps through a raw statement reading every column as its stored type (numbers as numbers, as
// the pages read them): the floor a page's own reading is compared with. Reads the first `columns`
// (all when negative). Returns the rows.
int step_all(sql::Statement& st, int columns = -1);

// True when a page showed a message other than the start-up warning, which the big shop's
// out-of-stock products and old debts bring 500 ms after a window is built.
template <typename Calls>
bool shown_other_than_startup_warning(const Calls& calls) {
    for (const auto& c : calls)
        if (c.title != QStringLiteral("⚠️ Cảnh báo")) return true;
    return false;
}

using InvoiceListShop = ShopCopy;
InvoiceListShop& list_shop();

// Points HOME at a shop for one benchmark and back afterwards, so benchmarks of other files
// keep their own stores.
struct UseHome {
    QByteArray previous = qgetenv("HOME");
    explicit UseHome(const QString& home) { qputenv("HOME", home.toUtf8()); }
    ~UseHome() { qputenv("HOME", previous); }
};
struct UseListShop : UseHome {
    UseListShop() : UseHome(list_shop().home.path()) {}
};

}  // namespace kova::bench
