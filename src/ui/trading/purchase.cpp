#include "ui/trading/purchase.h"

namespace kova::ui {

void PurchaseMixin::register_operations(App& app) {
    app_ = &app;
}

}  // namespace kova::ui
