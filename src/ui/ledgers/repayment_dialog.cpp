/*
 * A repayment dialog built on AmountDialog: the constructor lays out the texts from
 * repayment_texts, live_line passes the typed amount to repayment_hint, and _confirm books the
 * repayment through repay_debt and hands either the result or the loss of the debt to the caller's
 * callbacks.
 */
#include "ui/ledgers/repayment_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

RepaymentDialog::RepaymentDialog(QWidget* parent, DebtKind kind, qint64 debt_id, const QString& name, double remaining,
                                 BookedFn booked, std::function<void()> gone)
    : AmountDialog(parent, repayment_texts(kind, name, remaining).title, QStringLiteral("repayment_dialog")),
      kind_(kind),
      debt_id_(debt_id),
      name_(name),
      remaining_(remaining),
      booked_(std::move(booked)),
      gone_(std::move(gone)) {
    // repayment_texts is called a second time because the base constructor already needed its
    // title before this body ran.
    const RepaymentTexts t = repayment_texts(kind, name, remaining);
    add_line(t.heading, FONT_TITLE(), color_hex(t.heading_color));
    add_line(t.partner, FONT_LABEL());
    add_line(t.remaining, make_font(13, true), color_hex("danger"));
    add_methods();
    add_amount(t.amount_label, t.initial_amount, t.first_hint);
    status_label()->setObjectName("repayment_hint");
}

std::optional<QString> RepaymentDialog::live_line(const QString& typed) const {
    return repayment_hint(kind_, remaining_, typed);
}

void RepaymentDialog::_confirm() {
    guarded([this] {
        RepaymentResult result;
        try {
            result = repay_debt(kind_, debt_id_, name_, amount_field()->text(), method());
        } catch (const UserError& e) {
            // A debt deleted meanwhile: nothing here can book it any more.
            if (e.text() == QStringLiteral("❌ Không tìm thấy khoản nợ!")) {
                // gone_ is copied before close(), just as booked_ is below.
                const auto gone = gone_;
                close();
                if (gone) gone();
            }
            // Rethrown in both cases so the refusal reaches guarded; only the not-found case has
            // closed the dialog.
            throw;
        }
        const BookedFn booked = booked_;  // close() hands this dialog to the event loop for deletion
        close();
        if (booked) booked(result);
    });
}

}  // namespace kova::ui
