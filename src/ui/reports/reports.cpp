/*
 * Registers each report page's named operations with App. A build operation creates the page and
 * keeps it in the mixin's QPointer member. The other names are bound through on_page to that
 * member, and each calls one method of the page.
 */
#include "ui/reports/reports.h"

#include "ui/masterdata/page_parts.h"

namespace kova::ui {

void InventoryMixin::register_operations(App& app) {
    // The lambda keeps this and a reference to app, so both the mixin and App must outlive the
    // registration.
    app.register_operation(QStringLiteral("build_inventory"), [this, &app] { page_ = new InventoryPage(app); });
    on_page(app, page_, QStringLiteral("refresh_inventory"), [](InventoryPage& p) { p.refresh(); });
    on_page(app, page_, QStringLiteral("_inv_apply_filter"), [](InventoryPage& p) { p.apply_filter(); });
    on_page(app, page_, QStringLiteral("_inv_add_to_sale"), [](InventoryPage& p) { p.add_to_sale(); });
}

void DashboardMixin::register_operations(App& app) {
    app.register_operation(QStringLiteral("build_dashboard"), [this, &app] { page_ = new DashboardPage(app); });
    on_page(app, page_, QStringLiteral("refresh_dashboard"), [](DashboardPage& p) { p.refresh(); });
    app.register_operation(QStringLiteral("_alert_low_stock"), [] { DashboardPage::alert_low_stock(); });
}

void StatisticsMixin::register_operations(App& app) {
    app.register_operation(QStringLiteral("build_thongke"), [this, &app] { page_ = new StatisticsPage(app); });
    on_page(app, page_, QStringLiteral("refresh_thongke"), [](StatisticsPage& p) { p.revenue(QStringLiteral("today")); });
    // One operation per preset; for example, "_r_doanh_thu:7days" calls revenue("7days"). Each
    // lambda carries its own QString copy of the preset.
    for (const char* preset : {"today", "7days", "30days", "this_month", "last_month"})
        on_page(app, page_, QStringLiteral("_r_doanh_thu:") + QString::fromLatin1(preset),
                [p = QString::fromLatin1(preset)](StatisticsPage& page) { page.revenue(p); });
    on_page(app, page_, QStringLiteral("_r_top_ban"), [](StatisticsPage& p) { p.best_sellers(); });
    on_page(app, page_, QStringLiteral("_r_pnl_month"), [](StatisticsPage& p) { p.month_profit(); });
    on_page(app, page_, QStringLiteral("tk_export"), [](StatisticsPage& p) { p.export_csv(); });
}

}  // namespace kova::ui
