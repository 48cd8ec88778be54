/*
 * Shows and confirms a payment towards a stored invoice on top of AmountDialog. The constructor
 * lays out the owed amounts, the method buttons and the amount field, prefilled with the
 * remainder. live_line turns each typed text into the line telling what is left. _confirm parses
 * the amount, posts it through pay_later, closes, and only then hands the result to the callback.
 * Anything that throws before close() skips the closing.
 */
#include "ui/shell/dialogs.h"
#include "ui/trading/later_payment_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include "core/store/money.h"
#include "core/trading/payment.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

LaterPaymentDialog::LaterPaymentDialog(QWidget* parent, InvoiceKind kind, const LaterPaymentInfo& info, PaidFn paid)
    : AmountDialog(parent, QStringLiteral("💵 Thanh toán - ") + info.ma_hd, QStringLiteral("later_payment_dialog")),
      kind_(kind),
      info_(info),
      paid_(std::move(paid)) {
    add_line(QStringLiteral("💵 THANH TOÁN"), FONT_TITLE(), color_hex(kind == InvoiceKind::Sales ? "success" : "primary"));
    add_line(QStringLiteral("Đơn: ") + info.ma_hd, FONT_LABEL());
    add_line(QStringLiteral("Tổng tiền: ") + format_money(info.total), FONT_LABEL())->setObjectName("later_total");
    add_line(QStringLiteral("Đã trả: ") + format_money(info.paid), FONT_LABEL())->setObjectName("later_paid");
    add_line(QStringLiteral("Còn nợ: ") + format_money(info.remaining), make_font(13, true), color_hex("danger"))
        ->setObjectName("later_remaining");
    // A customer who pays by transfer scans the code; the note names the invoice.
    add_methods(kind == InvoiceKind::Sales ? info.ma_hd : QString());
    // The field starts at the whole remainder, so the first live line reads nothing left owed.
    add_amount(QStringLiteral("💰 Số tiền thanh toán:"), whole_number_text(info.remaining),
               QStringLiteral("Sau TT: còn nợ ") + format_money(0));
    status_label()->setObjectName("later_status");
}

std::optional<QString> LaterPaymentDialog::live_line(const QString& typed) const {
    const auto amount = parse_number(typed);
    if (!amount) return std::nullopt;
    return later_payment_status_text(info_.remaining, *amount);
}

void LaterPaymentDialog::_confirm() {
    guarded([this] {
        const double amount = parse_later_amount(amount_field()->text());
        const LaterPaymentResult result = pay_later(kind_, info_.id, amount, method());
        const PaidFn paid = paid_;  // close() hands this dialog to the event loop for deletion
        close();
        // The local copy is called, not the member, so nothing of the closed dialog is touched
        // here.
        if (paid) paid(result);
    });
}

}  // namespace kova::ui
