#pragma once
#include <QObject>
#include <QPointer>

#include "ui/shell/app.h"
#include "ui/trading/purchase_dialog.h"
#include "ui/trading/invoice_list_page.h"

namespace kova::ui {

class InvoiceEditDialog;

// The purchase family: the purchase dialog, the purchase list and its edit dialog.
class PurchaseMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    // The purchase list (page `nhap`), once built.
    InvoiceListPage* nhap_page() const { return nhap_page_; }

    // Opens the purchase dialog over the main window and returns at once; the dialog lives until closed.
    PurchaseDialog* _open_nhap_popup();
    // The purchase dialog open now, if any.
    PurchaseDialog* nhap_popup() const { return popup_; }
    // The edit dialog of the purchase invoice with that number (nullptr, after telling the user,
    // when there is none).
    InvoiceEditDialog* _open_nhap_edit_popup(const QString& ma_hd);

private:
    App* app_ = nullptr;
    QPointer<PurchaseDialog> popup_;
    QPointer<InvoiceListPage> nhap_page_;
};

}  // namespace kova::ui
