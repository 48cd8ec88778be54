#pragma once
#include <QObject>

#include "ui/shell/app.h"

namespace kova::ui {

class InvoiceEditDialog;

// The purchase family: the purchase dialog, the purchase list and its edit dialog.
class PurchaseMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    // The edit dialog of the purchase invoice with that number (nullptr, after telling the user,
    // when there is none).
    InvoiceEditDialog* _open_nhap_edit_popup(const QString& ma_hd);

private:
    App* app_ = nullptr;
};

}  // namespace kova::ui
