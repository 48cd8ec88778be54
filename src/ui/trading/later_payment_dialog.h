#pragma once
#include <functional>

#include "core/trading/postings.h"
#include "ui/trading/trading_parts.h"

class QLabel;
class QLineEdit;

namespace kova::ui {

// A payment towards a stored invoice, opened from its list: what is owed as the store has it
// now, how it is paid (cash, transfer with the shop's VietQR code for a sale, or e-wallet), the
// amount to pay (the remainder proposed) and a live line telling what is left after it.
// Confirming pays through the postings; on success it closes and `paid` runs with the result. A
// refusal or a store failure is shown and the dialog stays open.
class LaterPaymentDialog : public AmountDialog {
    Q_OBJECT
public:
    using PaidFn = std::function<void(const LaterPaymentResult&)>;

    LaterPaymentDialog(QWidget* parent, InvoiceKind kind, const LaterPaymentInfo& info, PaidFn paid);

    // "Sau TT: …" for a typed number; a text that is no number leaves the line.
    std::optional<QString> live_line(const QString& typed) const override;
    // Pays the amount typed.
    void _confirm() override;

    const LaterPaymentInfo& info() const { return info_; }

private:
    InvoiceKind kind_;
    LaterPaymentInfo info_;
    PaidFn paid_;
};

}  // namespace kova::ui
