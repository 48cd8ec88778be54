#include "ui/shell/dialogs.h"
#include "ui/trading/later_payment_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/store/money.h"
#include "core/trading/payment.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

LaterPaymentDialog::LaterPaymentDialog(QWidget* parent, InvoiceKind kind, const LaterPaymentInfo& info, PaidFn paid)
    : KeyDialog(parent, QStringLiteral("💵 Thanh toán - ") + info.ma_hd, QStringLiteral("later_payment_dialog")),
      kind_(kind),
      info_(info),
      paid_(std::move(paid)) {
    setFixedSize(420, 350);
    setStyleSheet(QStringLiteral("QDialog#later_payment_dialog { background: %1; }").arg(color_hex("bg_card")));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 12, 20, 12);
    col->setSpacing(4);
    const auto centered = [&](QLabel* l) {
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
        return l;
    };
    centered(make_label(this, QStringLiteral("💵 THANH TOÁN"), FONT_TITLE(),
                        color_hex(kind == InvoiceKind::Sales ? "success" : "primary")));
    centered(make_label(this, QStringLiteral("Đơn: ") + info.ma_hd, FONT_LABEL()));
    centered(make_label(this, QStringLiteral("Tổng tiền: ") + format_money(info.total), FONT_LABEL()))
        ->setObjectName("later_total");
    centered(make_label(this, QStringLiteral("Đã trả: ") + format_money(info.paid), FONT_LABEL()))
        ->setObjectName("later_paid");
    centered(make_label(this, QStringLiteral("Còn nợ: ") + format_money(info.remaining), make_font(13, true),
                        color_hex("danger")))
        ->setObjectName("later_remaining");
    col->addSpacing(6);

    const QString caption = QStringLiteral("💰 Số tiền thanh toán:");
    QLabel* prompt = make_label(this, caption, FONT_LABEL());
    col->addWidget(prompt, 0, Qt::AlignHCenter);
    amount_ = make_entry_styled(this, 14, make_font(16));
    link_caption(prompt, amount_);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount_->setText(whole_number_text(info.remaining));
    col->addWidget(amount_, 0, Qt::AlignHCenter);
    status_ = centered(make_label(this, QStringLiteral("Sau TT: còn nợ ") + format_money(0), FONT_SMALL(),
                                  color_hex("text_light")));
    status_->setObjectName("later_status");
    connect(amount_, &QLineEdit::textChanged, this, [this] { _calc(); });
    col->addSpacing(8);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("✅ Xác nhận"), [this] { _confirm(); }, "success", 14,
                                make_font(11, true)));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Hủy"), [this] { close(); }, "danger", 10));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);

    on_return = [this] { _confirm(); };
}

void LaterPaymentDialog::_calc() {
    const auto amount = parse_number(amount_->text());
    if (!amount) return;
    status_->setText(later_payment_status_text(info_.remaining, *amount));
}

void LaterPaymentDialog::_confirm() {
    guarded([this] {
        const double amount = parse_later_amount(amount_->text());
        const LaterPaymentResult result = pay_later(kind_, info_.id, amount);
        const PaidFn paid = paid_;  // close() hands this dialog to the event loop for deletion
        close();
        if (paid) paid(result);
    });
}

}  // namespace kova::ui
