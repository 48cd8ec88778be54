#pragma once
#include <QDate>
#include <QWidget>
#include <array>

#include "core/reports/statistics.h"
#include "ui/shell/figure_label.h"
#include "ui/shell/widget_kit.h"

class QFrame;
class QLabel;

namespace kova::ui {

class App;
class ChartCanvas;
class DatePicker;

// One summary card of the statistics page: title, value and a sub-line.
struct StatCard {
    QFrame* frame = nullptr;
    QLabel* title = nullptr;
    FigureLabel* value = nullptr;  // never cut: shrinks or shortens
    QLabel* sub = nullptr;
};

// The statistics sub-page (`thongke`): revenue by day for five periods, the best sellers of the
// typed range and the month's gross profit, in one table with four cards and a bar chart.
class StatisticsPage : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPage(App& app);

    // _r_doanh_thu: 'today', '7days', '30days', 'this_month', 'last_month'; the date fields take its period.
    void revenue(const QString& preset);
    // _r_top_ban: the range of the two date fields.
    void best_sellers();
    // _r_pnl_month; the date fields take the month so far.
    void month_profit();
    // tk_export: the shown table as CSV.
    void export_csv();

    DatePicker* from_field() const { return from_; }
    DatePicker* to_field() const { return to_; }
    const StatCard& card(int i) const { return cards_[size_t(i)]; }
    TableView* view() const { return view_; }
    TableModel* model() const { return model_; }
    ChartCanvas* canvas() const { return canvas_; }

private:
    // The date fields always show the period of the report on screen.
    void show_range(const DayRange& range);
    void show_report(const StatReport& report);
    // _setup_columns: a fresh table model with these columns.
    void setup_columns(const QStringList& headings, const std::vector<int>& widths);
    void set_cards(const std::vector<ReportCard>& cards);

    App& app_;
    QDate built_on_;
    DatePicker* from_ = nullptr;
    DatePicker* to_ = nullptr;
    std::array<StatCard, 4> cards_{};
    TableView* view_ = nullptr;
    TableModel* model_ = nullptr;
    ChartCanvas* canvas_ = nullptr;
};

}  // namespace kova::ui
