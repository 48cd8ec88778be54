#include "ui/trading/sales.h"

#include "ui/trading/edit_dialog.h"
#include "ui/trading/sales_dialog.h"

namespace kova::ui {

void SalesMixin::register_operations(App& app) {
    app_ = &app;
    app.register_operation(QStringLiteral("_open_ban_popup"), [this] { _open_ban_popup(); });
    register_invoice_list(app, InvoiceKind::Sales, ban_page_,
                          [this](const QString& ma_hd) { _open_ban_edit_popup(ma_hd); });
}

SalesDialog* open_sales_dialog(App& app) {
    auto* dlg = new SalesDialog(app, &app);
    dlg->show();
    dlg->activateWindow();
    dlg->barcode_field()->setFocus(Qt::OtherFocusReason);
    return dlg;
}

SalesDialog* open_sales_dialog_with(App& app, const QString& ma_sp) {
    SalesDialog* dlg = open_sales_dialog(app);
    dlg->take_product(ma_sp);
    return dlg;
}

SalesDialog* SalesMixin::_open_ban_popup() {
    popup_ = open_sales_dialog(*app_);
    return popup_;
}

InvoiceEditDialog* SalesMixin::_open_ban_edit_popup(const QString& ma_hd) {
    return open_invoice_edit_dialog(*app_, InvoiceKind::Sales, ma_hd);
}

}  // namespace kova::ui
