#pragma once
#include <functional>

#include "core/trading/postings.h"
#include "ui/trading/trading_parts.h"

class QLabel;
class QLineEdit;

namespace kova::ui {

// A payment towards a stored invoice, opened from its list: what is owed as the store has it
// now, the amount to pay (the remainder proposed) and a live line telling what is left after it.
// Confirming pays through the postings; on success it closes and `paid` runs with the result. A
// refusal or a store failure is shown and the dialog stays open.
class LaterPaymentDialog : public KeyDialog {
    Q_OBJECT
public:
    using PaidFn = std::function<void(const LaterPaymentResult&)>;

    LaterPaymentDialog(QWidget* parent, InvoiceKind kind, const LaterPaymentInfo& info, PaidFn paid);

    // Recomputes the line under the amount field (a text that is no number leaves it).
    void _calc();
    // Pays the amount typed.
    void _confirm();

    const LaterPaymentInfo& info() const { return info_; }
    QLineEdit* amount_field() const { return amount_; }
    QLabel* status_label() const { return status_; }

private:
    InvoiceKind kind_;
    LaterPaymentInfo info_;
    PaidFn paid_;
    QLineEdit* amount_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace kova::ui
