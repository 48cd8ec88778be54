/*
 * Shows one report at a time as a table, a row of figure cards and a bar chart. Each report method
 * takes a StatReport from the core and passes it to show_report. show_report swaps in a new table
 * model with that report's columns, fills it, sets the cards and gives the canvas a chart
 * generator. Preset reports also write their date range into the from/to fields, while the
 * best-seller report reads those fields as they stand, so it follows the last preset or the user's
 * own dates.
 */
#include "ui/reports/statistics_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

#include "core/common/clock.h"
#include "ui/masterdata/page_parts.h"
#include "ui/reports/charts.h"
#include "ui/shell/app.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

namespace {

// A heading that names an amount or a quantity is right-aligned; the first column is centred.
Qt::Alignment column_alignment(int column, const QString& heading) {
    // Lower-casing lets a heading written "SL" match "sl"; a heading with none of the words is
    // left-aligned.
    if (column == 0) return Qt::AlignCenter;
    const QString h = heading.toLower();
    for (const char* word : {"tiền", "giá", "sl", "lượng"})
        if (h.contains(QString::fromUtf8(word))) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QFrame* framed(QWidget* parent, const QString& name, const char* border) {
    // The object name is the style sheet selector, so the border stays on this frame and not on
    // frames inside it.
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }")
                         .arg(name, color_hex("white"), color_hex(QString::fromLatin1(border))));
    return f;
}

}  // namespace

StatisticsPage::StatisticsPage(App& app)
    : QWidget(app.page_frame(QStringLiteral("thongke"))), app_(app), built_on_(kova::today()) {
    setObjectName("thongke_page");
    QVBoxLayout* column = fill_frame_with_page(this, QStringLiteral("📈 THỐNG KÊ - BÁO CÁO"));

    auto* filter = new QFrame(this);
    filter->setObjectName("tk_filter");
    filter->setStyleSheet(QStringLiteral("QFrame#tk_filter { background: %1; }").arg(color_hex("bg_card")));
    auto* bar = new QHBoxLayout(filter);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(6);
    // These defaults do not last: the constructor ends with revenue("today"), which writes today's
    // range into both fields.
    from_ = new DatePicker(filter, iso_date(built_on_.addDays(-30)), kDefaultDateFormat, 10, FONT_TABLE());
    add_captioned(bar, filter, QStringLiteral("📅 Từ:"), from_);
    to_ = new DatePicker(filter, iso_date(built_on_), kDefaultDateFormat, 10, FONT_TABLE());
    add_captioned(bar, filter, QStringLiteral("Đến:"), to_);
    // No quick-date buttons here: the period buttons below are the quick dates, and each shows its
    // period in these fields.
    bar->addStretch(1);
    column->addWidget(filter);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    const struct {
        const char *text, *preset, *color;
        int width;
    } reports[] = {{"📅 Hôm nay", "today", "primary", 14},   {"📆 7 ngày", "7days", "info", 12},
                   {"📊 30 ngày", "30days", "success", 12},  {"📅 Tháng này", "this_month", "warning", 14},
                   {"🗓️ Tháng trước", "last_month", "danger", 14}};
    for (const auto& r : reports)
        buttons->addWidget(make_btn(this, QString::fromUtf8(r.text), [this, p = QString::fromLatin1(r.preset)] { revenue(p); },
                                    QString::fromLatin1(r.color), r.width));
    buttons->addWidget(make_btn(this, QStringLiteral("🏆 Top bán chạy"), [this] { best_sellers(); }, "teal", 16));
    buttons->addWidget(make_btn(this, QStringLiteral("📊 P&L Tháng"), [this] { month_profit(); }, "gold", 14));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("📤 Xuất CSV"), [this] { export_csv(); }, "pink", 14));
    column->addLayout(buttons);

    auto* card_row = new QHBoxLayout();
    card_row->setSpacing(10);
    for (size_t i = 0; i < cards_.size(); ++i) {
        StatCard& c = cards_[i];
        c.frame = framed(this, QStringLiteral("tk_card_%1").arg(i), "border");
        // The Ignored horizontal policy lets the equal stretch decide each card's width, so a long
        // value does not widen its card.
        c.frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* col = new QVBoxLayout(c.frame);
        col->setContentsMargins(12, 8, 12, 8);
        c.title = make_label(c.frame, QString(), FONT_SMALL(), color_hex("text_muted"));
        c.value = new FigureLabel(QString(), c.frame);
        c.value->setFont(make_font(16, true));
        c.value->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color_hex("primary")));
        c.sub = make_label(c.frame, QString(), FONT_SMALL(), color_hex("text_light"));
        for (QLabel* l : {c.title, static_cast<QLabel*>(c.value), c.sub}) col->addWidget(l);
        card_row->addWidget(c.frame, 1);
    }
    column->addLayout(card_row);

    auto* body = new QHBoxLayout();
    body->setSpacing(10);
    // A single blank column until the first report; setup_columns replaces the model for every
    // report.
    Table tree = make_tree(this, {QString()}, {100}, Qt::AlignCenter, QStringLiteral("Báo cáo"));
    view_ = tree.view;
    view_->setObjectName("tk_tree");
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    model_ = tree.model;
    body->addWidget(tree.container, 3);
    QFrame* panel = framed(this, QStringLiteral("tk_chart_panel"), "border");
    auto* panel_column = new QVBoxLayout(panel);
    panel_column->setContentsMargins(8, 8, 8, 8);
    panel_column->addWidget(make_label(panel, QStringLiteral("📊 Biểu đồ"), FONT_SUBTITLE(), color_hex("text")));
    canvas_ = new ChartCanvas(panel);
    canvas_->setObjectName("tk_canvas");
    canvas_->setAccessibleName(QStringLiteral("Biểu đồ"));
    // The height is fixed, so bar_chart always gets 250 px of height and only the width follows
    // the panel.
    canvas_->setFixedHeight(250);
    panel_column->addWidget(canvas_);
    panel_column->addStretch(1);
    body->addWidget(panel, 2);
    column->addLayout(body, 1);

    revenue(QStringLiteral("today"));
}

void StatisticsPage::setup_columns(const QStringList& headings, const std::vector<int>& widths) {
    // A fresh model for each report, carrying that report's headings and per-column alignment.
    auto* model = new TableModel(headings, view_);
    for (int c = 0; c < int(headings.size()); ++c) model->set_column_alignment(c, column_alignment(c, headings[c]));
    QItemSelectionModel* old_selection = view_->selectionModel();
    view_->setModel(model);
    delete old_selection;  // setModel leaves the old one to its caller
    // The old model is deleted only after the view has switched to the new one, so the view never
    // refers to a freed model.
    delete model_;
    model_ = model;
    view_->horizontalHeader()->setMinimumSectionSize(30);
    view_->set_base_widths(widths);
}

void StatisticsPage::set_cards(const std::vector<ReportCard>& cards) {
    for (size_t i = 0; i < cards_.size(); ++i) {
        const StatCard& c = cards_[i];
        // Cards beyond the report's count are hidden; a report with two cards hides every card
        // after the second.
        c.frame->setVisible(i < cards.size());
        if (i >= cards.size()) continue;
        set_live_text(c.title, cards[i].title);
        set_live_text(c.value, cards[i].value);
        set_live_text(c.sub, cards[i].sub);
    }
}

void StatisticsPage::show_report(const StatReport& report) {
    setup_columns(report.headings, report.widths);
    // setup_columns must run first because the builder belongs to the new model_; the rows appear
    // only on commit().
    TableModel::Builder b = model_->builder(qsizetype(report.rows.size()));
    for (size_t i = 0; i < report.rows.size(); ++i) b.add(TableRow{report.rows[i], {stripe_tag(int(i))}, {}});
    b.commit();
    set_cards(report.cards);
    // The chart data is copied into the generator, so the chart redraws at any size until the next
    // report.
    canvas_->set_drawing([chart = report.chart](QSize size) { return bar_chart(chart, size); });
    app_.set_status(report.status, color_hex("success"));
}

void StatisticsPage::show_range(const DayRange& range) {
    from_->set_text(iso_date(range.from));
    to_->set_text(iso_date(range.to));
}

void StatisticsPage::revenue(const QString& preset) {
    const QDate today = kova::today();
    // The range is written before the report is shown, so the fields match the period of the
    // report on screen.
    show_range(report_range(preset, today).days);
    show_report(revenue_report(preset, today));
}

// Reads the date fields as text, whether the user left them that way or the last preset wrote
// them.
void StatisticsPage::best_sellers() { show_report(best_seller_report(from_->text(), to_->text(), kova::today())); }

void StatisticsPage::month_profit() {
    const QDate today = kova::today();
    // Shows this month's range, which matches the monthly profit report.
    show_range(report_range(QStringLiteral("this_month"), today).days);
    show_report(month_profit_report(today));
}

void StatisticsPage::export_csv() {
    // Passes the current model with all of its columns, a file name built from today's date and a
    // warning text.
    export_shown_rows(app_, *model_, QStringLiteral("Xuất báo cáo"), report_csv_file_name(kova::today()),
                      model_->columns(), QStringLiteral("⚠️ Chưa có dữ liệu báo cáo!"));
}

}  // namespace kova::ui
