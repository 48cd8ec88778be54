#pragma once
#include <QObject>
#include <QPointer>

#include "ui/reports/dashboard_page.h"
#include "ui/reports/inventory_page.h"
#include "ui/reports/statistics_page.h"
#include "ui/shell/app.h"

namespace kova::ui {

// The stock overview: build_inventory, refresh_inventory, _inv_apply_filter, _inv_add_to_sale.
class InventoryMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    InventoryPage* inventory_page() const { return page_; }

private:
    QPointer<InventoryPage> page_;
};

// The dashboard: build_dashboard, refresh_dashboard (also what every change calls) and
// _alert_low_stock.
class DashboardMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    DashboardPage* dashboard_page() const { return page_; }

private:
    QPointer<DashboardPage> page_;
};

// Statistics: build_thongke, refresh_thongke (today's revenue), the _r_… reports and tk_export.
class StatisticsMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    StatisticsPage* statistics_page() const { return page_; }

private:
    QPointer<StatisticsPage> page_;
};

}  // namespace kova::ui
