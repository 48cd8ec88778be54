#include "ui/shell/dialogs.h"
#include "ui/trading/payment_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

namespace {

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
    setFixedSize(440, sales ? 540 : 440);
    setStyleSheet(QStringLiteral("QDialog#payment_dialog { background: %1; }").arg(color_hex("bg_card")));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 14, 20, 14);
    col->setSpacing(6);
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

    const QString caption = sales ? QStringLiteral("💰 Tiền khách đưa:") : QStringLiteral("💰 Tiền thanh toán:");
    QLabel* prompt = make_label(this, caption, FONT_LABEL());
    col->addWidget(prompt, 0, Qt::AlignHCenter);
    amount_ = make_entry_styled(this, 14, make_font(18));
    link_caption(prompt, amount_);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    col->addWidget(amount_, 0, Qt::AlignHCenter);
    status_ = centered(make_label(this, QString(), make_font(13, true)));
    status_->setObjectName("payment_status");
    status_->setMinimumHeight(status_->fontMetrics().height() + 4);
    connect(amount_, &QLineEdit::textChanged, this, [this] { _calc(); });

    // Quick amounts, four to a row.
    auto* quick = new QGridLayout();
    quick->setSpacing(6);
    const QList<double> suggestions = quick_amounts(amounts.payable);
    for (int i = 0; i < suggestions.size(); ++i) {
        const double a = suggestions[i];
        const bool exact = a == amounts.payable;
        auto* b = new QPushButton(quick_amount_label(a, amounts.payable), this);
        b->setAccessibleName(b->text());
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setFont(make_font(9, true));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 6px 4px; }")
                             .arg(color_hex(exact ? "primary" : "accent"), exact ? QStringLiteral("#ffffff")
                                                                                 : color_hex("primary")));
        connect(b, &QPushButton::clicked, this, [this, a] {
            amount_->setText(whole_number_text(a));
            _calc();
        });
        quick->addWidget(b, i / 4, i % 4);
        quick_.push_back(b);
    }
    col->addLayout(quick);
    col->addSpacing(10);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("✅ XÁC NHẬN"), [this] { _ok(); }, "success", 16, make_font(12, true)));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Hủy"), [this] { close(); }, "danger", 10));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);

    if (sales) on_return = [this] { _ok(); };
}

void PaymentDialog::_calc() {
    const auto amount = parse_number(amount_->text());
    if (!amount) return;
    const QString text = payment_status_text(kind_, amounts_.payable, *amount);
    status_->setText(text);
    status_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(status_color(text)));
}

void PaymentDialog::_ok() {
    guarded([this] {
        const double amount = parse_paid_amount(amount_->text());
        close();
        // Both callbacks belong to the document dialog; this one is only hidden until the event loop
        // deletes it, so its members are still there.
        if (const auto result = save_(amount)) saved_(*result);
    });
}

}  // namespace kova::ui
