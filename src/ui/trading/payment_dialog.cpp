/*
 * Lays out and drives the checkout payment dialog for a sale or a purchase. The constructor builds
 * the amounts, a MethodPicker with split, a cash field, hidden transfer and wallet rows, quick
 * cash buttons and, for sales only, a TransferQr. A change of mode runs apply_mode, which shows
 * that mode's rows and refills them; every edit runs _calc, which reads the visible fields through
 * typed(false) and rewrites the status line. _ok reads them again through typed(true), checks them
 * with calc_payment, closes, and only then calls save and, on a result, saved.
 */
#include "ui/shell/dialogs.h"
#include "ui/trading/payment_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/pay_parts.h"

namespace kova::ui {

namespace {

// The colour follows the leading sign of the status text: a warning sign gives danger, a check
// mark gives success, and anything else gives primary.
QString status_color(const QString& text) {
    if (text.startsWith(QStringLiteral("⚠️"))) return color_hex("danger");
    if (text.startsWith(QStringLiteral("✅"))) return color_hex("success");
    return color_hex("primary");
}

}  // namespace

PaymentDialog::PaymentDialog(QWidget* parent, InvoiceKind kind, const InvoiceAmounts& amounts, double discount_pct,
                             SaveFn save, SavedFn saved)
    : KeyDialog(parent, QStringLiteral("💵 Thanh toán"), QStringLiteral("payment_dialog")),
      kind_(kind),
      amounts_(amounts),
      save_(std::move(save)),
      saved_(std::move(saved)) {
    const bool sales = kind == InvoiceKind::Sales;
    // These base heights match the ones in resize_to_content, which goes back to them in cash
    // mode.
    setFixedSize(440, sales ? 540 : 440);
    setStyleSheet(QStringLiteral("QDialog#payment_dialog { background: %1; }").arg(color_hex("bg_card")));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 14, 20, 14);
    col->setSpacing(6);
    // This lambda captures col by reference, so it is only usable while the constructor runs.
    const auto centered = [&](QLabel* l) {
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
        return l;
    };
    if (sales) {
        centered(make_label(this, QStringLiteral("💵 THANH TOÁN"), FONT_TITLE(), color_hex("success")));
        centered(make_label(this, format_money(amounts.payable), make_font(28, true), color_hex("danger")))
            ->setObjectName("payment_total");
        const QString discount = sales_discount_line(discount_pct, amounts);
        if (!discount.isEmpty()) centered(make_label(this, discount, FONT_SMALL(), color_hex("text_muted")));
        const QString vat = sales_vat_line(amounts);
        if (!vat.isEmpty()) centered(make_label(this, vat, FONT_SMALL(), color_hex("warning")));
    } else {
        centered(make_label(this, purchase_heading(amounts), make_font(22, true), color_hex("primary")))
            ->setObjectName("payment_total");
        const QString vat = purchase_vat_line(amounts);
        if (!vat.isEmpty()) centered(make_label(this, vat, FONT_SMALL(), color_hex("text_muted")));
    }
    col->addSpacing(6);

    picker_ = new MethodPicker(this, true);
    col->addWidget(picker_, 0, Qt::AlignHCenter);

    cash_rows_ = new QWidget(this);
    auto* cash_col = new QVBoxLayout(cash_rows_);
    cash_col->setContentsMargins(0, 0, 0, 0);
    const QString caption = sales ? QStringLiteral("💰 Tiền khách đưa:") : QStringLiteral("💰 Tiền thanh toán:");
    QLabel* prompt = make_label(cash_rows_, caption, FONT_LABEL());
    cash_col->addWidget(prompt, 0, Qt::AlignHCenter);
    amount_ = make_amount_entry(cash_rows_, 14, make_font(18));
    link_caption(prompt, amount_);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cash_col->addWidget(amount_, 0, Qt::AlignHCenter);
    col->addWidget(cash_rows_);

    // The other methods, one row each: caption and amount.
    const auto method_row = [&](const QString& text, QLineEdit*& field, const char* name) {
        auto* row = new QWidget(this);
        row->setObjectName(name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* label = make_label(row, text, FONT_LABEL());
        line->addStretch(1);
        line->addWidget(label);
        field = make_amount_entry(row, 12, make_font(14));
        link_caption(label, field);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(field);
        line->addStretch(1);
        connect(field, &QLineEdit::textChanged, this, [this] { _calc(); });
        col->addWidget(row);
        // Rows start hidden. The picker starts on cash without emitting changed, so apply_mode
        // first runs on a real mode change.
        row->hide();
        return row;
    };
    transfer_row_ = method_row(QStringLiteral("🏦 Chuyển khoản:"), transfer_, "transfer_row");
    wallet_row_ = method_row(QStringLiteral("📱 Ví điện tử:"), wallet_, "wallet_row");

    status_ = centered(make_label(this, QString(), make_font(13, true)));
    status_->setObjectName("payment_status");
    status_->setMinimumHeight(status_->fontMetrics().height() + 4);
    connect(amount_, &QLineEdit::textChanged, this, [this] { _calc(); });

    // Quick amounts of cash, four to a row.
    quick_box_ = new QWidget(this);
    auto* quick = new QGridLayout(quick_box_);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(6);
    const QList<double> suggestions = quick_amounts(amounts.payable);
    for (int i = 0; i < suggestions.size(); ++i) {
        const double a = suggestions[i];
        // The button equal to the payable is drawn filled in primary; the others are drawn light.
        const bool exact = a == amounts.payable;
        auto* b = new QPushButton(quick_amount_label(a, amounts.payable), quick_box_);
        b->setAccessibleName(b->text());
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setFont(make_font(8, true));  // four to a row, each with its " VNĐ"
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 6px 2px; }")
                             .arg(color_hex(exact ? "primary" : "accent"), exact ? QStringLiteral("#ffffff")
                                                                                 : color_hex("primary")));
        // The amount is captured by value. _calc is called directly because setText emits no
        // textChanged when the field already holds that text.
        connect(b, &QPushButton::clicked, this, [this, a] {
            amount_->setText(whole_number_text(a));
            _calc();
        });
        quick->addWidget(b, i / 4, i % 4);
        quick_.push_back(b);
    }
    col->addWidget(quick_box_);
    if (sales) {
        qr_ = new TransferQr(this);
        col->addWidget(qr_, 0, Qt::AlignHCenter);
        qr_->hide();
    }
    col->addSpacing(10);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("✅ XÁC NHẬN"), [this] { _ok(); }, "success", 16, make_font(12, true)));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Hủy"), [this] { close(); }, "danger", 10));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);

    connect(picker_, &MethodPicker::changed, this, [this] { apply_mode(); });
    on_key = [this](int key) { return picker_->take_key(key); };
    // Only a sale confirms on Return; a purchase needs the button.
    if (sales) on_return = [this] { _ok(); };
}

void PaymentDialog::apply_mode() {
    const PayMode mode = picker_->mode();
    // Split shows all three fields; each single mode shows only its own.
    const bool cash = mode == PayMode::Cash || mode == PayMode::Split;
    const bool transfer = mode == PayMode::Transfer || mode == PayMode::Split;
    const bool wallet = mode == PayMode::Wallet || mode == PayMode::Split;
    // A hidden field never carries an amount into the payment.
    const auto show = [](QWidget* row, QLineEdit* field, bool on, const QString& text) {
        row->setVisible(on);
        // Turning a row off always empties its field. Turning it on sets text only when some is
        // given: the cash field gets a null QString and keeps what was typed. Transfer and wallet
        // get the full payable, or under Split an empty but non-null string that clears them.
        if (!on || !text.isNull()) field->setText(on ? text : QString());
    };
    const QString full = mode == PayMode::Split ? QStringLiteral("") : whole_number_text(amounts_.payable);
    show(cash_rows_, amount_, cash, QString());
    show(transfer_row_, transfer_, transfer, full);
    show(wallet_row_, wallet_, wallet, full);
    quick_box_->setVisible(cash);
    if (qr_) qr_->setVisible(transfer);
    // The keyboard goes to the field of a single transfer or wallet method; cash and split focus
    // the cash field.
    QLineEdit* focus = mode == PayMode::Transfer ? transfer_ : mode == PayMode::Wallet ? wallet_ : amount_;
    focus->setFocus(Qt::OtherFocusReason);
    _calc();
    resize_to_content();
}

void PaymentDialog::resize_to_content() {
    const int base = kind_ == InvoiceKind::Sales ? 540 : 440;
    // Activating first makes sizeHint count the rows just shown or hidden.
    layout()->activate();
    // Cash keeps the base height. Other modes grow to the layout's wanted height but never shrink
    // below the base.
    setFixedSize(440, picker_->mode() == PayMode::Cash ? base : std::max(base, layout()->sizeHint().height()));
}

// With refuse, every visible field goes through parse_paid_amount and a Tender is always returned,
// which _ok relies on when it dereferences the result. Without refuse, an empty field counts as
// nothing, and any other unreadable text returns nullopt so _calc keeps the previous status line.
std::optional<Tender> PaymentDialog::typed(bool refuse) const {
    Tender t;
    for (const PayMethod m : PAY_METHODS) {
        const QLineEdit* field = m == PayMethod::Transfer ? transfer_ : m == PayMethod::Wallet ? wallet_ : amount_;
        const QWidget* row = m == PayMethod::Transfer ? transfer_row_ : m == PayMethod::Wallet ? wallet_row_ : cash_rows_;
        // isHidden tells whether apply_mode hid the row even before the dialog itself is on
        // screen, where isVisible would be false for every row.
        if (row->isHidden()) continue;
        if (refuse) {
            t.of(m) = parse_paid_amount(field->text());
            continue;
        }
        // An empty field hands over nothing: the line says so rather than keep an older verdict.
        if (field->text().trimmed().isEmpty()) continue;
        const auto v = parse_number(field->text());
        if (!v) return std::nullopt;
        t.of(m) = *v;
    }
    return t;
}

void PaymentDialog::_calc() {
    // isVisibleTo asks whether the panel shows within the dialog, which also holds before the
    // dialog is shown.
    if (qr_ && qr_->isVisibleTo(this)) {
        // The next invoice number is fetched once and kept as the transfer note. A failed fetch
        // leaves the note empty, so the next edit tries again.
        if (qr_note_.isEmpty()) {
            try {
                qr_note_ = next_invoice_number(kind_);
            } catch (const std::exception&) {
                // A store busy for a moment: the code goes without a note rather than stop the typing.
            }
        }
        // An empty or unreadable transfer field counts as 0, which shows the hint instead of a
        // code.
        qr_->show_for(parse_number(transfer_->text()).value_or(0), qr_note_);
        resize_to_content();
    }
    const auto handed = typed(false);
    if (!handed) return;
    const QString text = payment_status_text(kind_, amounts_.payable, handed->total());
    status_->setText(text);
    status_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(status_color(text)));
}

void PaymentDialog::_ok() {
    guarded([this] {
        const Tender paid = *typed(true);
        calc_payment(amounts_.payable, paid);  // refuses what cannot be taken before the dialog goes
        // Saving may ask a question, whose event loop may delete this closed dialog: nothing of it
        // is used after close().
        const SaveFn save = save_;
        const SavedFn saved = saved_;
        close();
        // saved runs only when save returns a result; either way the dialog is already closed.
        if (const auto result = save(paid)) saved(*result);
    });
}

}  // namespace kova::ui
