#pragma once
#include <QByteArray>
#include <QTemporaryDir>

// The big shop the list and ledger benchmarks share: a year (2024) of 100,000 sales with 400,000
// lines, 10,000 purchases, their debts and cash entries, built once per run in its own HOME.

namespace kova::bench {

struct InvoiceListShop {
    QTemporaryDir home;
    InvoiceListShop();
};

InvoiceListShop& list_shop();

// Points HOME at the shop for one benchmark and back afterwards, so benchmarks of other files
// keep their own stores.
struct UseListShop {
    QByteArray previous = qgetenv("HOME");
    UseListShop() { qputenv("HOME", list_shop().home.path().toUtf8()); }
    ~UseListShop() { qputenv("HOME", previous); }
};

}  // namespace kova::bench
