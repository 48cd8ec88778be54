#pragma once
#include <QObject>

#include "ui/shell/app.h"

namespace kova::ui {

// The purchase family: the purchase dialog, the purchase list and its edit dialog.
class PurchaseMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

private:
    App* app_ = nullptr;
};

}  // namespace kova::ui
