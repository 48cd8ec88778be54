#pragma once
#include <QObject>
#include <QPointer>

#include "ui/shell/app.h"
#include "ui/trading/invoice_list_page.h"
#include "ui/trading/sales_dialog.h"

namespace kova::ui {

class InvoiceEditDialog;

// Opens the sales dialog over the main window and returns at once; the dialog lives until closed.
SalesDialog* open_sales_dialog(App& app);
// The same with a product already in the cart (the inventory page's double-click).
SalesDialog* open_sales_dialog_with(App& app, const QString& ma_sp);

// The sales family: the point-of-sale dialog and the sales list.
class SalesMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    // open_sales_dialog, remembered as ban_popup().
    SalesDialog* _open_ban_popup();
    // The edit dialog of the sales invoice with that number (nullptr, after telling the user,
    // when there is none).
    InvoiceEditDialog* _open_ban_edit_popup(const QString& ma_hd);
    // The sales dialog last opened from the sales page, while it is open.
    SalesDialog* ban_popup() const { return popup_; }
    // The sales list (page `ban`), once built.
    InvoiceListPage* ban_page() const { return ban_page_; }

private:
    // Builds a sales dialog out of sight, paints it into an image and throws it away.
    void warm_up();

    App* app_ = nullptr;
    QPointer<SalesDialog> popup_;
    QPointer<InvoiceListPage> ban_page_;
};

}  // namespace kova::ui
