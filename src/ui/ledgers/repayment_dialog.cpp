#include "ui/ledgers/repayment_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

RepaymentDialog::RepaymentDialog(QWidget* parent, DebtKind kind, qint64 debt_id, const QString& name, double remaining,
                                 BookedFn booked, std::function<void()> gone)
    : KeyDialog(parent, repayment_texts(kind, name, remaining).title, QStringLiteral("repayment_dialog")),
      kind_(kind),
      debt_id_(debt_id),
      name_(name),
      remaining_(remaining),
      booked_(std::move(booked)),
      gone_(std::move(gone)) {
    const RepaymentTexts t = repayment_texts(kind, name, remaining);
    setFixedSize(420, 350);
    setStyleSheet(QStringLiteral("QDialog#repayment_dialog { background: %1; }").arg(color_hex("bg_card")));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 12, 20, 12);
    col->setSpacing(4);
    const auto centered = [&](QLabel* l) {
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
        return l;
    };
    centered(make_label(this, t.heading, FONT_TITLE(), color_hex(t.heading_color)));
    centered(make_label(this, t.partner, FONT_LABEL()));
    centered(make_label(this, t.remaining, make_font(13, true), color_hex("danger")));
    col->addSpacing(6);

    amount_ = make_entry_styled(this, 14, make_font(16));
    col->addWidget(link_caption(make_label(this, t.amount_label, FONT_LABEL()), amount_), 0, Qt::AlignHCenter);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount_->setText(t.initial_amount);
    col->addWidget(amount_, 0, Qt::AlignHCenter);
    hint_ = centered(make_label(this, *repayment_hint(kind, remaining, t.initial_amount), FONT_SMALL(),
                                color_hex("text_light")));
    hint_->setObjectName("repayment_hint");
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

void RepaymentDialog::_calc() {
    if (const auto hint = repayment_hint(kind_, remaining_, amount_->text())) set_live_text(hint_, *hint);
}

void RepaymentDialog::_confirm() {
    guarded([this] {
        RepaymentResult result;
        try {
            result = repay_debt(kind_, debt_id_, name_, amount_->text());
        } catch (const UserError& e) {
            // A debt deleted meanwhile: nothing here can book it any more.
            if (e.text() == QStringLiteral("❌ Không tìm thấy khoản nợ!")) {
                const auto gone = gone_;
                close();
                if (gone) gone();
            }
            throw;
        }
        const BookedFn booked = booked_;  // close() hands this dialog to the event loop for deletion
        close();
        if (booked) booked(result);
    });
}

}  // namespace kova::ui
