#include "ui/shell/app.h"

namespace kova::ui {

// Page families join here as they are built; the shell finds their operations by name.
std::vector<std::unique_ptr<FeatureUnit>> make_feature_units() {
    std::vector<std::unique_ptr<FeatureUnit>> units;
    return units;
}

}  // namespace kova::ui
