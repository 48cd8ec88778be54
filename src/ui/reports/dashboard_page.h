#pragma once
#include <QWidget>
#include <array>

#include "core/reports/dashboard.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

class App;
class ChartCanvas;

// The dashboard (`dashboard`): eleven figures of the day and of the business, the seven-day
// revenue chart and the products to re-order. Reads only.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(App& app);

    // refresh_dashboard: every figure, the re-order list and the chart from one connection.
    void refresh();
    // _alert_low_stock: the start-up warning, limited to what the user may open. It needs no
    // page, so it is shown also when the dashboard has not been built.
    static void alert_low_stock();

    // In grid order: products, stock value, revenue today, profit today, running low, out of
    // stock, purchases today, sales today, receivables, payables, debts over 30 days.
    static constexpr int CARDS = 11;
    Card* card(int i) const { return cards_[size_t(i)]; }
    ChartCanvas* canvas() const { return canvas_; }
    TableView* reorder_view() const { return tree_.view; }

private:
    App& app_;
    std::array<Card*, CARDS> cards_{};
    ChartCanvas* canvas_ = nullptr;
    Table tree_;
};

}  // namespace kova::ui
