/*
 * Wires the purchase feature into the app; register_operations must run first, because it stores
 * the App that both open methods dereference.
 */
#include "ui/trading/purchase.h"

#include "ui/shell/autocomplete.h"
#include "ui/trading/edit_dialog.h"

namespace kova::ui {

void PurchaseMixin::register_operations(App& app) {
    app_ = &app;
    app.register_operation(QStringLiteral("_open_nhap_popup"), [this] { _open_nhap_popup(); });
    register_invoice_list(app, InvoiceKind::Purchase, nhap_page_,
                          [this](const QString& ma_hd) { _open_nhap_edit_popup(ma_hd); });
}

PurchaseDialog* PurchaseMixin::_open_nhap_popup() {
    auto* dlg = new PurchaseDialog(*app_, app_);
    // As a QPointer, popup_ reads null once the dialog object is destroyed, so nhap_popup() never
    // returns a dangling pointer.
    popup_ = dlg;
    dlg->show();
    dlg->activateWindow();
    dlg->search_field()->focus_set();
    return dlg;
}

InvoiceEditDialog* PurchaseMixin::_open_nhap_edit_popup(const QString& ma_hd) {
    return open_invoice_edit_dialog(*app_, InvoiceKind::Purchase, ma_hd);
}

}  // namespace kova::ui
