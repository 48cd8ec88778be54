/*
 * Registers the named operations of each ledger page family. A build_ operation creates the page
 * and stores it in the family's QPointer, and every other name is wired through on_page to a call
 * on that page.
 */
#include "ui/ledgers/ledgers.h"

#include "ui/masterdata/page_parts.h"

namespace kova::ui {

void DebtMixin::register_operations(App& app) {
    // Each build replaces page_; being a QPointer, it turns null if the page widget is deleted.
    app.register_operation(QStringLiteral("build_debt"), [this, &app] { page_ = new DebtPage(app); });
    on_page(app, page_, QStringLiteral("refresh_debt"), [](DebtPage& p) { p.refresh(); });
    on_page(app, page_, QStringLiteral("_debt_export_current"), [](DebtPage& p) { p.export_current(); });
    // One pass per tab: true gives the customers' tab with the suffix "kh", false the suppliers'
    // with "ncc", so names come in pairs such as _debt_pay_kh and _debt_pay_ncc.
    for (const bool kh : {true, false}) {
        const QString k = kh ? QStringLiteral("kh") : QStringLiteral("ncc");
        // kh is captured by value, so each lambda keeps its own tab choice after the loop moves
        // on, and the tab is looked up on the page only when the operation runs.
        const auto tab = [kh](DebtPage& p) { return kh ? p.customers() : p.suppliers(); };
        on_page(app, page_, "_debt_filter_" + k, [tab](DebtPage& p) { tab(p)->filter(); });
        // The dialog pointer that pay() returns is not used here.
        on_page(app, page_, "_debt_pay_" + k, [tab](DebtPage& p) { tab(p)->pay(); });
        on_page(app, page_, "_debt_print_" + k, [tab](DebtPage& p) { tab(p)->print_receipt(); });
        on_page(app, page_, "_debt_export_" + k, [tab](DebtPage& p) { tab(p)->export_csv(); });
        on_page(app, page_, "_debt_cleanup_" + k, [tab](DebtPage& p) { tab(p)->cleanup(); });
    }
}

void CashBookMixin::register_operations(App& app) {
    app.register_operation(QStringLiteral("build_cashbook"), [this, &app] { page_ = new CashBookPage(app); });
    on_page(app, page_, QStringLiteral("refresh_cashbook"), [](CashBookPage& p) { p.refresh(); });
    on_page(app, page_, QStringLiteral("_cb_add"), [](CashBookPage& p) { p.add(); });
    on_page(app, page_, QStringLiteral("_cb_edit"), [](CashBookPage& p) { p.edit(); });
    on_page(app, page_, QStringLiteral("_cb_delete"), [](CashBookPage& p) { p.delete_selected(); });
    on_page(app, page_, QStringLiteral("_cb_export"), [](CashBookPage& p) { p.export_csv(); });
    on_page(app, page_, QStringLiteral("_cb_print_receipt"), [](CashBookPage& p) { p.print_receipt(); });
}

void ReconciliationMixin::register_operations(App& app) {
    app.register_operation(QStringLiteral("build_reconciliation"), [this, &app] { page_ = new ReconciliationPage(app); });
    on_page(app, page_, QStringLiteral("refresh_reconciliation"), [](ReconciliationPage& p) { p.refresh(); });
    on_page(app, page_, QStringLiteral("_ds_export"), [](ReconciliationPage& p) { p.export_csv(); });
}

}  // namespace kova::ui
