#include "ui/trading/purchase.h"

namespace kova::ui {

void PurchaseMixin::register_operations(App& app) {
    app_ = &app;
    register_invoice_list(app, InvoiceKind::Purchase, nhap_page_);
}

}  // namespace kova::ui
