#pragma once
#include <QList>
#include <functional>
#include <optional>

#include "core/trading/postings.h"
#include "ui/trading/trading_parts.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kova::ui {

// The payment at the counter, over a sales or purchase dialog: the payable total, the amount
// handed over with quick-amount buttons, and a live line telling what is short or given back.
// Confirming closes it and runs `save` with the amount; when that stored the invoice, `saved`
// gets the result (the document dialog closes itself and shows the box there).
class PaymentDialog : public KeyDialog {
    Q_OBJECT
public:
    using SaveFn = std::function<std::optional<SaveResult>(double paid)>;
    using SavedFn = std::function<void(const SaveResult&)>;

    PaymentDialog(QWidget* parent, InvoiceKind kind, const InvoiceAmounts& amounts, double discount_pct, SaveFn save,
                  SavedFn saved);

    // Recomputes the line under the amount field from its text (a text that is no number leaves it).
    void _calc();
    // Confirms the amount typed.
    void _ok();

    double payable() const { return amounts_.payable; }
    QLineEdit* amount_field() const { return amount_; }
    QLabel* status_label() const { return status_; }
    const QList<QPushButton*>& quick_buttons() const { return quick_; }

private:
    InvoiceKind kind_;
    InvoiceAmounts amounts_;
    SaveFn save_;
    SavedFn saved_;
    QLineEdit* amount_ = nullptr;
    QLabel* status_ = nullptr;
    QList<QPushButton*> quick_;
};

}  // namespace kova::ui
