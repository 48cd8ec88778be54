/*
 * Runs the shift-closing dialog. reload() reads the current shift and the past closings into
 * shift_ and closings_ and resets the inputs. The counted amount is typed or filled in from the
 * per-note pieces, and each change of it recomputes the difference against shift_.expected().
 * _confirm() sends the shift as shown, together with the count, to close_till, then reloads, sets
 * the status, prints the report and confirms; _reprint() prints a chosen past closing.
 * open_till_dialog checks the user's access before building anything.
 */
#include "ui/ledgers/till_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/common/clock.h"
#include "core/store/money.h"
#include "core/store/shop_info.h"
#include "core/trading/cart.h"
#include "core/trading/payment.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

namespace {

// Adds one caption/value row: the caption in column 0 and an empty right-aligned value label in
// column 1, returned so reload() can fill it.
QLabel* add_figure(QGridLayout* grid, QWidget* parent, int row, const QString& caption, const QFont& font,
                   const QString& color = {}) {
    grid->addWidget(make_form_label(parent, caption), row, 0);
    QLabel* value = make_label(parent, QString(), font, color);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace

TillDialog::TillDialog(App& app, QWidget* parent)
    : KeyDialog(parent, QStringLiteral("🔒 Chốt ca"), QStringLiteral("till_dialog")), app_(app) {
    fit_window(this, QSize(880, 680));  // the list of closings whole, without a scroll bar
    setStyleSheet(QStringLiteral("QDialog#till_dialog { background: %1; }").arg(color_hex("bg_card")));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 12, 18, 12);
    col->setSpacing(6);
    QLabel* title = make_label(this, QStringLiteral("🔒 CHỐT CA"), FONT_TITLE(), color_hex("primary"));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);

    auto* top = new QHBoxLayout();
    top->setSpacing(16);
    // The shift as the cash book has it.
    auto* figures = new QGridLayout();
    figures->setVerticalSpacing(4);
    since_ = add_figure(figures, this, 0, QStringLiteral("Ca bắt đầu:"), FONT_LABEL());
    opening_ = add_figure(figures, this, 1, QStringLiteral("Tiền đầu ca:"), FONT_LABEL());
    cash_in_ = add_figure(figures, this, 2, QStringLiteral("📥 Thu trong ca:"), FONT_LABEL(), color_hex("success"));
    cash_out_ = add_figure(figures, this, 3, QStringLiteral("📤 Chi trong ca:"), FONT_LABEL(), color_hex("danger"));
    expected_ = add_figure(figures, this, 4, QStringLiteral("💰 Tiền dự kiến:"), make_font(14, true), color_hex("primary"));
    expected_->setObjectName("till_expected");
    figures->addWidget(make_form_label(this, QStringLiteral("💵 Tiền thực đếm:")), 5, 0);
    counted_ = make_amount_entry(this, 14, make_font(13));
    counted_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The caption was just placed at row 5, column 0; it is fetched back here to link it to the
    // field.
    link_caption(qobject_cast<QLabel*>(figures->itemAtPosition(5, 0)->widget()), counted_);
    figures->addWidget(counted_, 5, 1);
    difference_ = add_figure(figures, this, 6, QStringLiteral("Chênh lệch:"), make_font(13, true));
    difference_->setObjectName("till_difference");
    figures->addWidget(make_form_label(this, QStringLiteral("📝 Ghi chú:")), 7, 0);
    note_ = make_entry_styled(this, 22);
    link_caption(qobject_cast<QLabel*>(figures->itemAtPosition(7, 0)->widget()), note_);
    figures->addWidget(note_, 7, 1);
    // An empty stretching row below keeps the figures packed at the top when the notes column is
    // taller.
    figures->setRowStretch(8, 1);
    top->addLayout(figures, 3);

    // The count by note: pieces per note, their total fills the counted amount.
    auto* notes = new QGridLayout();
    notes->setVerticalSpacing(2);
    notes->addWidget(make_label(this, QStringLiteral("🧮 Đếm theo mệnh giá"), FONT_SUBTITLE(), color_hex("text")), 0, 0, 1, 2);
    int row = 1;
    for (int value : till_note_values()) {
        QLabel* caption = make_form_label(this, format_money(value).chopped(4) + QStringLiteral(" ×"));
        auto* field = make_entry_styled(this, 6);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        link_caption(caption, field);
        // textEdited fires only on user edits, so the clearing in reload() and the restoring in
        // _confirm() do not recompute the notes and overwrite the counted amount.
        connect(field, &QLineEdit::textEdited, this, [this] { notes_changed(); });
        notes->addWidget(caption, row, 0);
        notes->addWidget(field, row, 1);
        // pieces_ follows till_note_values() order, which is also the order of piece_texts().
        pieces_.push_back(field);
        ++row;
    }
    note_total_ = make_label(this, QString(), FONT_LABEL(), color_hex("text_light"));
    note_total_->setObjectName("till_note_total");
    notes->addWidget(note_total_, row, 0, 1, 2);
    top->addLayout(notes, 2);
    col->addLayout(top);
    // Unlike textEdited, textChanged also fires on setText and clear, so a count filled from the
    // notes or cleared by reload() refreshes the difference.
    connect(counted_, &QLineEdit::textChanged, this, [this] { update_difference(); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("🔒 Chốt ca & In"), [this] { _confirm(); }, "success", 16,
                                make_font(11, true)));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Đóng"), [this] { close(); }, "danger", 10));
    buttons->addStretch(1);
    col->addLayout(buttons);

    auto* history_bar = new QHBoxLayout();
    history_bar->addWidget(make_label(this, QStringLiteral("📜 Lịch sử chốt ca"), FONT_SUBTITLE(), color_hex("text")));
    history_bar->addStretch(1);
    history_bar->addWidget(make_btn(this, QStringLiteral("🖨️ In lại"), [this] { _reprint(); }, "info", 10));
    col->addLayout(history_bar);
    history_ = make_tree(this, closing_headings(), {40, 130, 100, 90, 90, 90, 95, 95, 130}, Qt::AlignCenter,
                         QStringLiteral("Lịch sử chốt ca"));
    history_.view->setObjectName("till_history");
    history_.view->set_empty_text(QStringLiteral("Chưa có lần chốt ca nào. Đếm tiền trong két, nhập \"💵 Tiền thực đếm\" "
                                                 "rồi bấm \"🔒 Chốt ca & In\"."));
    history_.model->tag_configure(QStringLiteral("danger"), {}, color("danger"));
    col->addWidget(history_.container, 1);

    // No Return shortcut: a closing cannot be undone, so only the button records it.
    reload();
}

void TillDialog::reload() {
    shift_ = current_shift();
    closings_ = list_closings();
    // An empty previous_at means no closing has been recorded yet, shown as "Đầu sổ".
    set_live_text(since_, shift_.previous_at.isEmpty() ? QStringLiteral("Đầu sổ") : shift_.previous_at);
    set_live_text(opening_, format_money(shift_.opening));
    set_live_text(cash_in_, format_money(shift_.cash_in));
    set_live_text(cash_out_, format_money(shift_.cash_out));
    set_live_text(expected_, format_money(shift_.expected()));
    for (QLineEdit* f : pieces_) f->clear();
    counted_->clear();
    note_->clear();
    set_live_text(note_total_, QString());
    // Called directly because clearing an already empty field emits no textChanged.
    update_difference();

    TableModel::Builder b = history_.model->builder(qsizetype(closings_.size()));
    int i = 0;
    for (const TillClosing& c : closings_) {
        QStringList tags{QString::fromLatin1(stripe_tag(i++))};
        // A closing whose difference is not zero after round_dong is drawn in the danger color.
        if (round_dong(c.difference) != 0) tags << QStringLiteral("danger");
        b.add(TableRow{closing_row_texts(c), tags, QVariant(c.id)});
    }
    b.commit();
}

QStringList TillDialog::piece_texts() const {
    QStringList texts;
    for (const QLineEdit* f : pieces_) texts << f->text();
    return texts;
}

void TillDialog::notes_changed() {
    try {
        const NoteCount count = note_count_from_texts(piece_texts());
        // With no pieces entered, the counted field is cleared too, even if an amount had been
        // typed there.
        if (count.empty()) {
            set_live_text(note_total_, QString());
            counted_->clear();
            return;
        }
        const double total = note_count_total(count);
        set_live_text(note_total_, QStringLiteral("Tổng đếm: ") + format_money(total));
        counted_->setText(whole_number_text(total));
    } catch (const UserError& e) {
        // A bad piece entry is reported in the total line, and the counted amount keeps its
        // previous text.
        set_live_text(note_total_, e.text());
    }
}

void TillDialog::update_difference() {
    const auto counted = parse_number(counted_->text());
    // A blank or unparsable count shows no difference at all.
    if (!counted || counted_->text().trimmed().isEmpty()) {
        set_live_text(difference_, QString());
        return;
    }
    // Example: expected 1,500,000 and counted 1,480,000 give d = -20,000, shown in danger; a count
    // equal to the expected amount gives 0, shown in success.
    const double d = round_dong(*counted) - shift_.expected();
    set_live_text(difference_, difference_text(d));
    difference_->setStyleSheet(QStringLiteral("color: %1;").arg(color_hex(round_dong(d) == 0 ? "success" : "danger")));
}

void TillDialog::_confirm() {
    guarded([this] {
        TillClosingInput in;
        // The shift as displayed goes with the count, so close_till works against the figures the
        // user saw.
        in.seen = shift_;
        in.counted_text = counted_->text();
        in.notes = note_count_from_texts(piece_texts());
        in.note = note_->text();
        TillClosing c;
        try {
            c = close_till(CURRENT_USER(), in);
        } catch (const UserError& e) {
            // The figures shown no longer hold: show the new ones, keep what was counted.
            if (e.title() == u"Cảnh báo") {
                // reload() clears every input, so the typed count, note and pieces are saved first
                // and written back afterwards; pieces.value() yields an empty string for a missing
                // index.
                const QString counted = counted_->text(), note = note_->text();
                const QStringList pieces = piece_texts();
                reload();
                for (size_t i = 0; i < pieces_.size(); ++i) pieces_[i]->setText(pieces.value(qsizetype(i)));
                counted_->setText(counted);
                note_->setText(note);
            }
            throw;
        }
        // Reloading first shows the next shift. If the browser cannot open the report, the thrown
        // error skips the success message, although the closing is already recorded.
        reload();
        app_.set_status(QStringLiteral("🔒 Đã chốt ca: chênh lệch ") + difference_text(c.difference),
                        color_hex(round_dong(c.difference) == 0 ? "success" : "warning"));
        open_printable_page(shift_report_html(c, get_shop_info(), kova::now()));
        dialogs().info(QStringLiteral("✅ Thành công"), closing_message(c));
    });
}

void TillDialog::_reprint() {
    guarded([this] {
        const std::optional<int> row = history_.view->selected_row();
        if (!row) {
            dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn một lần chốt ca để in lại!"));
            return;
        }
        // The selected row indexes closings_ directly, because reload() adds the history rows in
        // closings_ order.
        open_printable_page(shift_report_html(closings_.at(size_t(*row)), get_shop_info(), kova::now()));
    });
}

TillDialog* open_till_dialog(App& app) {
    TillDialog* dlg = nullptr;
    guarded([&] {
        // For a user without access this throws, so no dialog is built and nullptr is returned.
        require_till_access(CURRENT_USER());
        dlg = new TillDialog(app, &app);
        dlg->show();
        dlg->activateWindow();
        // Focus starts on the counted field, so the count can be typed at once.
        dlg->counted_field()->setFocus(Qt::OtherFocusReason);
    });
    return dlg;
}

}  // namespace kova::ui
