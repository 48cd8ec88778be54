/*
 * Builds and runs the reconciliation page: a bar with the date range, period presets and a
 * payment-method filter, three total cards, three per-method cards and a movement table. refresh()
 * loads every movement in the range into all_, filters it by the chosen method, fills the table,
 * then reconciles only the shown rows to set the cards and the status line. Presets go through
 * refresh(), and the export writes the table's shown rows.
 */
#include "ui/ledgers/reconciliation_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/clock.h"
#include "core/ledgers/cashbook.h"
#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

namespace {

// Sets a card's value and recolors its value label, for cards whose color is chosen at refresh
// time.
void set_card(Card* card, const QString& text, const QString& color) {
    card->set_value(text);
    card->value_label()->setStyleSheet(QStringLiteral("color: %1;").arg(color));
}

}  // namespace

ReconciliationPage::ReconciliationPage(App& app)
    : QWidget(app.page_frame(QStringLiteral("reconciliation"))), app_(app), built_on_(kova::today()) {
    setObjectName("reconciliation_page");
    QVBoxLayout* column = fill_frame_with_page(this, QStringLiteral("🔍 ĐỐI SOÁT THU CHI"));

    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    const auto caption = [&](const QString& text, QWidget* field) { add_captioned(bar, this, text, field); };
    // The range starts on the first of the build month: a page built on the 15th covers the 1st to
    // the 15th.
    from_ = new DatePicker(this, iso_date(QDate(built_on_.year(), built_on_.month(), 1)), kDefaultDateFormat, 10);
    caption(QStringLiteral("📅 Từ:"), from_);
    to_ = new DatePicker(this, iso_date(built_on_), kDefaultDateFormat, 10);
    caption(QStringLiteral("Đến:"), to_);
    for (const CashPreset& p : cash_presets(built_on_))
        add_preset_button(bar, this, p.label, [this, from = p.from] { apply_preset(from); });
    method_ = make_readonly_combo(this, QStringLiteral("Phương thức:"), method_choices(), 14);
    caption(QStringLiteral("Phương thức:"), method_);
    // A method change refreshes at once; the call is wrapped in guarded, as the export is.
    connect(method_, &QComboBox::currentTextChanged, this, [this] { guarded([this] { refresh(); }); });
    bar->addStretch(1);
    bar->addWidget(make_btn(this, QStringLiteral("🔄 Đối soát"), [this] { refresh(); }, "success", 12,
                            make_font(10, true)));
    column->addLayout(bar);

    auto* totals = new QWidget(this);
    auto* totals_grid = new QGridLayout(totals);
    totals_grid->setContentsMargins(0, 0, 0, 0);
    in_card_ = make_card(totals_grid, QStringLiteral("📥"), QStringLiteral("Tổng thu"), format_money(0), "success", 0, 0);
    out_card_ = make_card(totals_grid, QStringLiteral("📤"), QStringLiteral("Tổng chi"), format_money(0), "danger", 0, 1);
    diff_card_ = make_card(totals_grid, QStringLiteral("⚖️"), QStringLiteral("Chênh lệch"), format_money(0), "primary", 0, 2);
    column->addWidget(totals);

    column->addWidget(make_label(this, QStringLiteral("📊 Theo phương thức:"), FONT_SUBTITLE(), color_hex("text")));
    auto* methods = new QWidget(this);
    auto* methods_grid = new QGridLayout(methods);
    methods_grid->setContentsMargins(0, 0, 0, 0);
    cash_card_ = make_card(methods_grid, QStringLiteral("💵"), QStringLiteral("Tiền mặt"), format_money(0), "teal", 0, 0);
    bank_card_ = make_card(methods_grid, QStringLiteral("🏦"), QStringLiteral("Chuyển khoản"), format_money(0), "info", 0, 1);
    wallet_card_ = make_card(methods_grid, QStringLiteral("📱"), QStringLiteral("Ví điện tử"), format_money(0), "gold", 0, 2);
    column->addWidget(methods);

    column->addWidget(make_label(this, QStringLiteral("📋 Chi tiết giao dịch:"), FONT_SUBTITLE(), color_hex("text")));
    tree_ = make_tree(this, movement_headings(), {40, 100, 60, 130, 120, 100, 240}, Qt::AlignCenter,
                      QStringLiteral("Chi tiết giao dịch"));
    tree_.view->setObjectName("reconciliation_tree");
    // These tags color incoming rows green and outgoing rows red; refresh() assigns them per row.
    tree_.model->tag_configure(QStringLiteral("thu"), {}, QColor(color_hex("success")));
    tree_.model->tag_configure(QStringLiteral("chi"), {}, QColor(color_hex("danger")));
    column->addWidget(tree_.container, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("📤 Xuất CSV"), [this] { export_csv(); }, "info", 12));
    column->addLayout(buttons);

    // Publishes the date fields and the table to the app under these names.
    app_.set_field("ds_from_var", from_);
    app_.set_field("ds_to_var", to_);
    app_.set_field("reconciliation_tree", tree_.view);
}

void ReconciliationPage::refresh() {
    // all_ keeps the unfiltered load for loaded(); only the filtered list is shown and totalled.
    all_ = load_movements(from_->text(), to_->text());
    const std::vector<Movement> shown = filter_movements(all_, method_->currentText());
    TableModel::Builder b = tree_.model->builder(qsizetype(shown.size()));
    // Each row gets a stripe tag from its index and "thu" or "chi" by direction, with the movement
    // id stored as the row's data.
    for (size_t i = 0; i < shown.size(); ++i)
        b.add(TableRow{movement_row_texts(shown[i]),
                       {QString::fromLatin1(stripe_tag(int(i))), shown[i].is_in() ? "thu" : "chi"},
                       QVariant(shown[i].id)});
    b.commit();

    // Totals come from the shown rows, so with a method chosen, the cards and the status line
    // describe that method only.
    const Reconciliation r = reconcile(shown);
    in_card_->set_value(format_money(r.total.in));
    out_card_->set_value(format_money(r.total.out));
    // Only the difference card recolors by sign: zero or above is success, below zero is danger.
    // The in and out cards keep the style set when they were made.
    set_card(diff_card_, format_money(r.total.net()), color_hex(r.total.net() >= 0 ? "success" : "danger"));
    // The card's title names the method; the value is the figure alone.
    set_card(cash_card_, format_money(r.cash.net()), color_hex("teal"));
    set_card(bank_card_, format_money(r.bank.net()), color_hex("info"));
    set_card(wallet_card_, format_money(r.wallet.net()), color_hex("gold"));
    app_.set_status(reconciliation_status(r), color_hex("success"));
}

void ReconciliationPage::apply_preset(const QDate& from) {
    // The preset supplies the start; the end is always built_on_, and the page then reloads.
    from_->set_text(iso_date(from));
    to_->set_text(iso_date(built_on_));
    refresh();
}

void ReconciliationPage::export_csv() {
    guarded([this] {
        // The file name carries kova::today(), unlike the range, which is anchored to built_on_.
        export_shown_rows(app_, *tree_.model, QStringLiteral("Xuất đối soát"),
                          reconciliation_csv_file_name(kova::today()), movement_headings(),
                          QStringLiteral("⚠️ Chưa có dữ liệu!"));
    });
}

}  // namespace kova::ui
