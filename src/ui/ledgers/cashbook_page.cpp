/*
 * Implements the cash book page and its add/edit dialog. The page reads its date range, type and
 * search text into a CashFilter, loads matching entries into the table one page at a time through
 * a CashPager, and fills the three cards and the summary from the pager's totals. Adding or
 * editing opens a CashEntryDialog whose saved callback runs after_change, which asks the shell to
 * run refresh_cashbook and refresh_dashboard and then sets the status line. The constructor
 * registers the date, search and table widgets with the App under fixed names.
 */
#include "ui/ledgers/cashbook_page.h"

#include <memory>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/clock.h"
#include "core/store/money.h"
#include "core/store/shop_info.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/pay_parts.h"

namespace kova::ui {

// ---------------------------------------------------------------- entry dialog

CashEntryDialog::CashEntryDialog(QWidget* parent, std::optional<qint64> id, const CashEntryInput& initial, SavedFn saved)
    : KeyDialog(parent, id ? QStringLiteral("✏️ Sửa giao dịch") : QStringLiteral("➕ Thêm giao dịch"),
                QStringLiteral("cash_entry_dialog")),
      id_(id),
      saved_(std::move(saved)) {
    setFixedSize(440, 400);
    // The selector matches only a QDialog named cash_entry_dialog, the name given to the KeyDialog
    // base above, so child widgets keep their own backgrounds.
    setStyleSheet(QStringLiteral("QDialog#cash_entry_dialog { background: %1; }").arg(color_hex("bg_card")));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 12, 20, 12);
    col->setSpacing(6);
    // The heading uses the warning colour when editing and the primary colour when adding.
    QLabel* heading = make_label(this, id ? QStringLiteral("✏️ SỬA GIAO DỊCH") : QStringLiteral("➕ THÊM GIAO DỊCH THU/CHI"),
                                 FONT_TITLE(), color_hex(id ? "warning" : "primary"));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    // pair lays out one caption and its field on the current grid row and then advances row, which
    // it captures by reference; any widget placed without pair must advance row itself, as the
    // method picker below does.
    const auto pair = [&](const QString& caption, QWidget* field) {
        grid->addWidget(link_caption(make_form_label(this, caption), field), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    type_ = make_readonly_combo(this, QStringLiteral("Loại:"), {QStringLiteral("thu"), QStringLiteral("chi")}, 18);
    // Only an exact "chi" starts as expense; an empty or unknown stored type shows as "thu".
    type_->setCurrentText(initial.loai == u"chi" ? QStringLiteral("chi") : QStringLiteral("thu"));
    pair(QStringLiteral("Loại:"), type_);
    date_ = make_entry_styled(this, 20);
    date_->setText(initial.ngay);
    pair(QStringLiteral("Ngày:"), date_);
    amount_ = make_amount_entry(this, 20);
    amount_->setText(initial.amount_text);
    pair(QStringLiteral("Số tiền:"), amount_);
    method_ = new MethodPicker(this, false);
    method_->set_mode(pay_mode_of(initial.method));
    // The method picker is placed by hand, without link_caption, and row++ keeps the following
    // pair calls on fresh rows.
    grid->addWidget(make_form_label(this, QStringLiteral("Phương thức:")), row, 0);
    grid->addWidget(method_, row++, 1);
    // Key presses reaching the dialog are offered to the method picker first; its take_key result
    // tells whether the key was used.
    on_key = [this](int key) { return method_->take_key(key); };
    source_ = new QComboBox(this);
    // Editable so a source outside cash_source_choices can be typed, and setCurrentText below
    // still shows a stored source missing from the list.
    source_->setEditable(true);
    source_->setFont(FONT_LABEL());
    source_->addItems(cash_source_choices());
    source_->setCurrentText(initial.nguon);
    pair(QStringLiteral("Nguồn:"), source_);
    note_ = make_entry_styled(this, 20);
    note_->setText(initial.ghi_chu);
    pair(QStringLiteral("Ghi chú:"), note_);
    col->addLayout(grid);
    col->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("✅ Lưu"), [this] { _save(); }, "success", 12));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Hủy"), [this] { close(); }, "danger", 10));
    buttons->addStretch(1);
    col->addLayout(buttons);
    // Return in the dialog saves exactly as the save button does.
    on_return = [this] { _save(); };
}

// Every field is passed as raw text and checked by core: update_cash_entry when an id was given,
// add_cash_entry otherwise. If core throws, guarded catches it before close(), so the dialog stays
// open with the user's input.
void CashEntryDialog::_save() {
    guarded([this] {
        const CashEntryInput in{type_->currentText(), date_->text(), amount_->text(), source_->currentText(),
                                note_->text(), method_->method()};
        const CashSaved saved = id_ ? update_cash_entry(*id_, in) : add_cash_entry(in);
        // The callback is copied before close() so it still exists if closing destroys the dialog
        // and its members.
        const SavedFn done = saved_;
        close();
        if (done) done(saved);
    });
}

// ---------------------------------------------------------------- page

CashBookPage::CashBookPage(App& app)
    : QWidget(app.page_frame(QStringLiteral("cashbook"))), app_(app), built_on_(kova::today()) {
    setObjectName("cashbook_page");
    QVBoxLayout* column = fill_frame_with_page(this, QStringLiteral("💰 SỔ QUỸ"));

    auto* cards = new QWidget(this);
    auto* card_grid = new QGridLayout(cards);
    card_grid->setContentsMargins(0, 0, 0, 0);
    in_card_ = make_card(card_grid, QStringLiteral("📥"), QStringLiteral("Tổng thu"), format_money(0), "success", 0, 0);
    out_card_ = make_card(card_grid, QStringLiteral("📤"), QStringLiteral("Tổng chi"), format_money(0), "danger", 0, 1);
    balance_card_ = make_card(card_grid, QStringLiteral("💰"), QStringLiteral("Số dư"), format_money(0), "primary", 0, 2);
    column->addWidget(cards);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    const auto caption = [&](const QString& text, QWidget* field) { add_captioned(bar, this, text, field); };
    // The default range is the 30 days before the build day up to that day: built on the 31st of a
    // 31-day month, it runs from the 1st.
    from_ = new DatePicker(this, iso_date(built_on_.addDays(-30)), kDefaultDateFormat, 10);
    caption(QStringLiteral("📅 Từ:"), from_);
    to_ = new DatePicker(this, iso_date(built_on_), kDefaultDateFormat, 10);
    caption(QStringLiteral("Đến:"), to_);
    bar->addWidget(make_btn(this, QStringLiteral("🔍 Lọc"), [this] { refresh(); }, "primary", 8));
    // Each preset button captures its own start date by value; the range end always comes from
    // built_on_, not from the current day.
    for (const CashPreset& p : cash_presets(built_on_))
        add_preset_button(bar, this, p.label, [this, from = p.from] { apply_preset(from); });
    bar->addStretch(1);
    bar->addWidget(make_btn(this, QStringLiteral("➕ Thêm giao dịch"), [this] { add(); }, "success", 14, make_font(10, true)));
    column->addLayout(bar);
    // The text filters get a row of their own: on one row with the dates the bar is wider than a
    // laptop screen and squeezes the add button's text.
    auto* filters = new QHBoxLayout();
    filters->setSpacing(6);
    search_ = make_entry_styled(this, 18);
    add_captioned(filters, this, QStringLiteral("🔍 Tìm:"), search_);
    type_ = make_readonly_combo(this, QStringLiteral("Loại:"), cash_type_choices(), 10);
    add_captioned(filters, this, QStringLiteral("Loại:"), type_);
    filters->addStretch(1);
    column->addLayout(filters);
    // Typing a search or changing the type reloads at once; guarded keeps a failing query from
    // escaping the signal handler.
    connect(search_, &QLineEdit::textChanged, this, [this] { guarded([this] { refresh(); }); });
    connect(type_, &QComboBox::currentTextChanged, this, [this] { guarded([this] { refresh(); }); });

    summary_ = make_label(this, QString(), make_font(10, true), color_hex("text"));
    summary_->setObjectName("cashbook_summary");
    column->addWidget(summary_);

    tree_ = make_tree(this, cash_headings(), {40, 100, 60, 130, 100, 220, 130}, Qt::AlignCenter, QStringLiteral("Sổ quỹ"));
    tree_.view->setObjectName("cashbook_tree");
    // Rows tagged thu are drawn in the success colour and chi in the danger colour; refresh gives
    // each row one of these two tags.
    tree_.model->tag_configure(QStringLiteral("thu"), {}, QColor(color_hex("success")));
    tree_.model->tag_configure(QStringLiteral("chi"), {}, QColor(color_hex("danger")));
    connect(tree_.view, &QAbstractItemView::doubleClicked, this, [this] { edit(); });
    // Routes key presses on the table to eventFilter, where Delete is turned into delete_selected.
    tree_.view->installEventFilter(this);
    column->addWidget(tree_.container, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addWidget(make_btn(this, QStringLiteral("✏️ Sửa"), [this] { edit(); }, "warning", 10));
    buttons->addWidget(make_btn(this, QStringLiteral("🗑️ Xóa"), [this] { delete_selected(); }, "danger", 10));
    buttons->addWidget(make_btn(this, QStringLiteral("🧾 In phiếu"), [this] { print_receipt(); }, "primary", 12));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("📤 Xuất CSV"), [this] { export_csv(); }, "info", 12));
    column->addLayout(buttons);

    // The App keeps these widgets under fixed names; code that looks them up by name depends on
    // these exact strings.
    app_.set_field("cb_from_var", from_);
    app_.set_field("cb_to_var", to_);
    app_.set_field("cb_search", search_);
    app_.set_field("cashbook_tree", tree_.view);
}

// Only Delete on the table is consumed, returning true so the table does not also handle it; every
// other event goes on to QWidget's handling.
bool CashBookPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_.view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        delete_selected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// Rows fetched per page: the first batch fills the table at once, and later batches come only when
// the model asks for more.
constexpr int CASH_PAGE_ROWS = 300;
}

// A year of entries is read a page at a time as the list scrolls; the cards and the summary come
// from the sums, so they are whole at once.
void CashBookPage::refresh() {
    // A new pager is made on each refresh, with the filter read once here, so changed filters take
    // effect only through the next refresh.
    auto pager = std::make_shared<CashPager>(
        CashFilter{from_->text(), to_->text(), type_->currentText(), search_->text()});
    // shown counts rows across all pages, so stripes keep alternating over page boundaries: the
    // second page's first row gets position 300. It is shared by pointer so the lambda can keep
    // using it after refresh returns.
    auto shown = std::make_shared<int>(0);
    auto page_rows = [pager, shown] {
        std::vector<TableRow> out;
        std::vector<CashRow> rows;
        // If reading a page fails, rows stays empty and that page adds nothing, so the table model
        // is never handed an exception.
        guarded([&] { rows = pager->next(CASH_PAGE_ROWS); });
        out.reserve(rows.size());
        for (const CashRow& r : rows)
            out.push_back(TableRow{cash_row_texts(r), {QString::fromLatin1(stripe_tag((*shown)++)), r.is_in() ? "thu" : "chi"},
                                   QVariant(r.id)});
        return out;
    };
    // The first page goes in through a builder sized for one page; set_more_rows then hands
    // page_rows to the model for the rest.
    TableModel::Builder b = tree_.model->builder(CASH_PAGE_ROWS);
    for (const TableRow& row : page_rows()) b.add(row);
    b.commit();
    tree_.model->set_more_rows(page_rows);
    // The status count is totals.count for the whole filter, which can be larger than the rows
    // loaded so far; the balance card shows totals.closing().
    const CashTotals& totals = pager->totals();
    set_live_text(summary_, cash_summary(totals));
    in_card_->set_value(format_money(totals.total_in));
    out_card_->set_value(format_money(totals.total_out));
    balance_card_->set_value(format_money(totals.closing()));
    app_.set_status(QStringLiteral("💰 Đã load sổ quỹ: %1 giao dịch").arg(totals.count), color_hex("success"));
}

// A preset changes only the start date; the end is reset to the build day, and the list then
// reloads.
void CashBookPage::apply_preset(const QDate& from) {
    from_->set_text(iso_date(from));
    to_->set_text(iso_date(built_on_));
    refresh();
}

// Both refreshes go through the shell by operation name rather than calling refresh() directly;
// the status is set last so it is the one left showing.
void CashBookPage::after_change(const QString& status, const char* color) {
    refresh_after_posting(app_, QStringLiteral("refresh_cashbook"));
    refresh_after_posting(app_, QStringLiteral("refresh_dashboard"));
    app_.set_status(status, color_hex(color));
}

// A new entry starts as income dated today, with empty amount, source and note; focus goes
// straight to the amount field.
CashEntryDialog* CashBookPage::add() {
    auto* dlg = new CashEntryDialog(&app_, std::nullopt, {QStringLiteral("thu"), kova::today_iso(), {}, {}, {}},
                                    [this](const CashSaved& s) { after_change(s.status, "success"); });
    dlg->show();
    dlg->activateWindow();
    dlg->amount_field()->setFocus(Qt::OtherFocusReason);
    return dlg;
}

// The stored entry is reloaded by id rather than taken from the row texts. If it no longer exists,
// the book is refreshed and nullptr returned with no dialog opened.
CashEntryDialog* CashBookPage::edit() {
    const auto row = tree_.view->selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn 1 giao dịch cần sửa!"));
        return nullptr;
    }
    const qint64 id = tree_.model->id(*row).toLongLong();
    CashEntryDialog* dlg = nullptr;
    guarded([&] {
        const auto stored = cash_entry(id);
        if (!stored) {
            refresh();  // gone meanwhile: show the book as it is
            return;
        }
        dlg = new CashEntryDialog(&app_, id, *stored, [this](const CashSaved& s) { after_change(s.status, "success"); });
        dlg->show();
        dlg->activateWindow();
    });
    return dlg;
}

void CashBookPage::delete_selected() {
    const auto row = tree_.view->selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn 1 giao dịch cần xóa!"));
        return;
    }
    const qint64 id = tree_.model->id(*row).toLongLong();
    // The confirmation text is built from columns 0, 5 and 3 of the selected row exactly as
    // displayed; declining returns before anything is deleted.
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"),
                              cash_delete_question(tree_.model->value(*row, 0), tree_.model->value(*row, 5),
                                                   tree_.model->value(*row, 3))))
        return;
    // after_change runs only when delete_cash_entry returns without throwing, since both are in
    // the same guarded block.
    guarded([&] {
        delete_cash_entry(id);
        after_change(QStringLiteral("🗑️ Đã xóa giao dịch"), "info");
    });
}

// Exports from the table model rather than from core, so the file holds the rows the table shows,
// named by today's date; the last argument is the warning shown when there is nothing to export.
void CashBookPage::export_csv() {
    guarded([this] {
        export_shown_rows(app_, *tree_.model, QStringLiteral("Xuất sổ quỹ"), cash_csv_file_name(kova::today()),
                          cash_headings(), QStringLiteral("⚠️ Chưa có dữ liệu!"));
    });
}

// The receipt is built from the selected row's displayed texts, the shop info and the current
// time, then opened as a printable page; the status is set only if that succeeds.
void CashBookPage::print_receipt() {
    const auto row = tree_.view->selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn 1 giao dịch!"));
        return;
    }
    const QStringList texts = tree_.model->values(*row);
    guarded([&] {
        open_printable_page(cash_receipt_html(texts, get_shop_info(), kova::now()));
        app_.set_status(QStringLiteral("🧾 Đã in phiếu thu/chi"), color_hex("info"));
    });
}

}  // namespace kova::ui
