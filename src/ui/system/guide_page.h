#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "ui/shell/app.h"

namespace kova::ui {

// One card of the built-in manual.
struct GuideSection {
    QString title;
    QStringList lines;
};
// The manual's eleven sections, in order.
const std::vector<GuideSection>& GUIDE_SECTIONS();

// The read-only user guide page.
class GuideMixin : public FeatureUnit {
public:
    void register_operations(App& app) override;
    void build_guide();

private:
    App* app_ = nullptr;
};

}  // namespace kova::ui
