#pragma once
#include <QObject>
#include <QPointer>

#include "ui/shell/app.h"
#include "ui/trading/invoice_list_page.h"

namespace kova::ui {

// The purchase family: the purchase dialog, the purchase list and its edit dialog.
class PurchaseMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    // The purchase list (page `nhap`), once built.
    InvoiceListPage* nhap_page() const { return nhap_page_; }

private:
    App* app_ = nullptr;
    QPointer<InvoiceListPage> nhap_page_;
};

}  // namespace kova::ui
