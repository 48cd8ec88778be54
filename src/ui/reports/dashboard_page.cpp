/*
 * Builds the dashboard page inside the application's page frame and fills it from one call to
 * load_dashboard. The constructor lays out a header, a grid of eleven figure cards, a chart panel
 * holding a ChartCanvas and a panel with the re-order table. refresh() then writes every card
 * value, rebuilds the table rows and hands the canvas a week-chart generator. alert_low_stock is
 * static and touches none of these widgets; it works only from the current user's access rights.
 */
#include "ui/reports/dashboard_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/store/money.h"
#include "core/store/shop_info.h"
#include "ui/masterdata/page_parts.h"
#include "ui/ledgers/till_dialog.h"
#include "ui/reports/charts.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

namespace {

// Static text for one card: emoji, caption, the value shown before the first refresh, and a theme
// colour name.
struct CardSpec {
    const char *icon, *title, *initial, *color;
};
// In the same order as the values array in refresh(); index 10 is the overdue-debt card that
// refresh recolours.
const CardSpec CARD_SPECS[DashboardPage::CARDS] = {
    {"📦", "Tổng sản phẩm", "0", "primary"},       {"🏗️", "Giá trị tồn kho", "0 VNĐ", "info"},
    {"💰", "Doanh thu hôm nay", "0 VNĐ", "success"}, {"📈", "Lợi nhuận hôm nay", "0 VNĐ", "teal"},
    {"⚠️", "Sắp hết hàng", "0", "warning"},          {"🔴", "Đã hết hàng", "0", "danger"},
    {"📥", "Đơn nhập hôm nay", "0", "primary"},      {"📤", "Đơn bán hôm nay", "0", "success"},
    {"🧾", "Phải thu KH", "0 VNĐ", "warning"},        {"💳", "Phải trả NCC", "0 VNĐ", "danger"},
    {"⏰", "Nợ quá hạn 30+ ngày", "0 VNĐ", "danger"},
};

// A white panel with a 1 px border_light frame: header row (icon and title), separator, body.
QFrame* make_panel(QWidget* parent, const QString& name, const QString& icon, const QString& title,
                   const QString& title_color, QVBoxLayout** body) {
    auto* panel = new QFrame(parent);
    // The object name is used as the style sheet selector, so the border applies to this panel
    // only and not to the separator or other frames inside it.
    panel->setObjectName(name);
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }")
                             .arg(name, color_hex("white"), color_hex("border_light")));
    auto* column = new QVBoxLayout(panel);
    // A 1 px margin keeps the children off the frame's border so that the border stays visible.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(12, 8, 12, 8);
    header->addWidget(make_label(panel, icon, make_font(16), color_hex(title_color)));
    header->addWidget(make_label(panel, title, FONT_SUBTITLE(), color_hex(title_color)));
    header->addStretch(1);
    column->addLayout(header);
    auto* separator = new QFrame(panel);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color_hex("border_light")));
    column->addWidget(separator);
    *body = column;
    return panel;
}

}  // namespace

// The page is a child of the frame App reserves for "dashboard"; the layout set on that frame
// below makes the page fill it without margins.
DashboardPage::DashboardPage(App& app) : QWidget(app.page_frame(QStringLiteral("dashboard"))), app_(app) {
    setObjectName("dashboard_page");
    auto* outer = new QVBoxLayout(parentWidget());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    const auto shop = get_shop_info();
    auto* header = new QHBoxLayout();
    // The shop name is shown only when the shop info has that key; otherwise the title is just the
    // icon.
    header->addWidget(make_title(this, QStringLiteral("🏪 ") + (shop.count("ten_cua_hang") ? shop.at("ten_cua_hang") : QString())));
    header->addStretch(1);
    header->addWidget(make_btn(this, QStringLiteral("🔒 Chốt ca"), [this] { open_till_dialog(app_); }, "warning", 11,
                               make_font(10, true)));
    header->addWidget(make_btn(this, QStringLiteral("🔄 Làm mới"), [this] { refresh(); }, "primary", 12, make_font(10, true)));
    // The date is read once here, so the label keeps the day the page was built on.
    header->addWidget(make_label(this, dashboard_date_text(kova::today()), FONT_LABEL(), color_hex("text_light")));
    column->addLayout(header);

    auto* cards = new QWidget(this);
    auto* grid = new QGridLayout(cards);
    grid->setContentsMargins(0, 0, 0, 0);
    // Cards fill four per row, with i / 4 as the row and i % 4 as the column, so the eleven cards
    // sit in rows of 4, 4 and 3, and the overdue card is at row 2, column 2.
    for (int i = 0; i < CARDS; ++i) {
        const CardSpec& s = CARD_SPECS[i];
        cards_[size_t(i)] = make_card(grid, QString::fromUtf8(s.icon), QString::fromUtf8(s.title),
                                      QString::fromUtf8(s.initial), QString::fromLatin1(s.color), i / 4, i % 4);
    }
    column->addWidget(cards);

    auto* panels = new QHBoxLayout();
    panels->setSpacing(10);
    QVBoxLayout* chart_body = nullptr;
    QFrame* chart = make_panel(this, QStringLiteral("dash_chart_panel"), QStringLiteral("📊"),
                               QStringLiteral("Doanh thu 7 ngày gần nhất"), QStringLiteral("text"), &chart_body);
    canvas_ = new ChartCanvas(chart);
    canvas_->setObjectName("dash_canvas");
    canvas_->setAccessibleName(QStringLiteral("Doanh thu 7 ngày gần nhất"));
    // At least the usual 220 px; on a taller screen the chart takes the panel's height.
    canvas_->setMinimumHeight(220);
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    chart_body->addWidget(canvas_, 1);
    panels->addWidget(chart, 3);

    QVBoxLayout* list_body = nullptr;
    QFrame* list = make_panel(this, QStringLiteral("dash_reorder_panel"), QStringLiteral("⚠️"),
                              QStringLiteral("Sản phẩm cần nhập hàng"), QStringLiteral("warning"), &list_body);
    // Narrow enough for the panel beside the chart in a 1,400-px window, headings whole.
    tree_ = make_tree(list, {"Mã SP", "Tên sản phẩm", "Tồn kho", "Tối thiểu", "Trạng thái"}, {60, 125, 70, 75, 85},
                      Qt::AlignCenter, QStringLiteral("Sản phẩm cần nhập hàng"));
    tree_.view->setObjectName("dash_tree");
    // Eight rows where the screen is short, more where it has room.
    tree_.view->setMinimumHeight(tree_.view->horizontalHeader()->height() + 8 * 34 + 4);
    list_body->addWidget(tree_.container, 1);
    panels->addWidget(list, 2);
    column->addLayout(panels, 1);
}

void DashboardPage::refresh() {
    const DashboardFigures f = load_dashboard(kova::today());
    // Indexed like CARD_SPECS; counts are plain numbers and money goes through format_money.
    const QString values[CARDS] = {
        QString::number(f.products),      format_money(f.stock_value),     format_money(f.revenue_today),
        format_money(f.profit_today),     QString::number(f.running_low),  QString::number(f.out_of_stock),
        QString::number(f.purchases_today), QString::number(f.sales_today), format_money(f.receivables),
        format_money(f.payables),         format_money(f.overdue_30),
    };
    for (int i = 0; i < CARDS; ++i) cards_[size_t(i)]->set_value(values[i]);
    // An overdue amount above zero turns that value warning-coloured; zero shows it in the success
    // colour.
    cards_[10]->value_label()->setStyleSheet(
        QStringLiteral("color: %1;").arg(color_hex(f.overdue_30 > 0 ? "warning" : "success")));

    // The builder is sized for the whole list, and the rows appear only on commit(); out-of-stock
    // rows take TAG_HETHANG and the rest TAG_SAPHET, each with the stripe for its position.
    TableModel::Builder b = tree_.model->builder(qsizetype(f.reorder.size()));
    for (size_t i = 0; i < f.reorder.size(); ++i) {
        const ReorderRow& r = f.reorder[i];
        b.add({r.ma_sp, r.ten_sp, QString::number(r.ton_kho), QString::number(r.ton_toi_thieu), r.status_text()},
              {r.out() ? TAG_HETHANG : TAG_SAPHET, stripe_tag(int(i))});
    }
    b.commit();

    // The week data is copied into the generator, so the chart outlives f and is redrawn at any
    // size until the next refresh.
    canvas_->set_drawing([week = f.week](QSize size) { return week_chart(week, size); });
    app_.set_status(QStringLiteral("✅ Dashboard đã được làm mới"), color_hex("success"));
}

void DashboardPage::alert_low_stock() {
    const auto& user = CURRENT_USER();
    // Stock alerts are requested when the user can open either the inventory or the product page;
    // debt alerts need the debt page.
    const bool stock = can_access(user, QStringLiteral("inventory")) || can_access(user, QStringLiteral("sanpham"));
    const QStringList lines = startup_alert_lines(kova::today(), stock, can_access(user, QStringLiteral("debt")));
    // No dialog appears when there is nothing to warn about.
    if (!lines.isEmpty()) dialogs().warning(QStringLiteral("⚠️ Cảnh báo"), startup_alert_text(lines));
}

}  // namespace kova::ui
