#include "ui/trading/purchase.h"

#include "ui/trading/edit_dialog.h"

namespace kova::ui {

void PurchaseMixin::register_operations(App& app) {
    app_ = &app;
}

InvoiceEditDialog* PurchaseMixin::_open_nhap_edit_popup(const QString& ma_hd) {
    return open_invoice_edit_dialog(*app_, InvoiceKind::Purchase, ma_hd);
}

}  // namespace kova::ui
