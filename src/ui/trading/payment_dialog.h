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

class MethodPicker;
class TransferQr;

// The payment at the counter, over a sales or purchase dialog: the payable total, how the money
// comes (cash by default; transfer, e-wallet or a split, by click or F2–F5), the amounts with
// quick-amount buttons for the cash, and a live line telling what is short or given back (only
// cash is given back). A sale paid by transfer shows the shop's VietQR code for the transfer
// amount, with the number the sale will be saved under as its note. Confirming closes it and runs
// `save` with what was handed over; when that stored the invoice, `saved` gets the result (the
// document dialog closes itself and shows the box there).
class PaymentDialog : public KeyDialog {
    Q_OBJECT
public:
    using SaveFn = std::function<std::optional<SaveResult>(const Tender& paid)>;
    using SavedFn = std::function<void(const SaveResult&)>;

    PaymentDialog(QWidget* parent, InvoiceKind kind, const InvoiceAmounts& amounts, double discount_pct, SaveFn save,
                  SavedFn saved);

    // Recomputes the line under the amount field from its text (a text that is no number leaves it).
    void _calc();
    // Confirms the amount typed.
    void _ok();

    double payable() const { return amounts_.payable; }
    // The cash handed over ("💰 Tiền khách đưa:"); hidden while a single other method is chosen.
    QLineEdit* amount_field() const { return amount_; }
    QLineEdit* transfer_field() const { return transfer_; }
    QLineEdit* wallet_field() const { return wallet_; }
    MethodPicker* method_picker() const { return picker_; }
    TransferQr* transfer_qr() const { return qr_; }
    QLabel* status_label() const { return status_; }
    const QList<QPushButton*>& quick_buttons() const { return quick_; }

private:
    // Shows the fields of the chosen mode; a single method other than cash proposes the payable total.
    void apply_mode();
    // The amounts typed in the fields shown; nothing while one is not a number.
    std::optional<Tender> typed(bool refuse) const;
    void resize_to_content();

    InvoiceKind kind_;
    InvoiceAmounts amounts_;
    SaveFn save_;
    SavedFn saved_;
    QLineEdit* amount_ = nullptr;
    QLineEdit* transfer_ = nullptr;
    QLineEdit* wallet_ = nullptr;
    QWidget* cash_rows_ = nullptr;
    QWidget* transfer_row_ = nullptr;
    QWidget* wallet_row_ = nullptr;
    QWidget* quick_box_ = nullptr;
    QLabel* status_ = nullptr;
    QList<QPushButton*> quick_;
    MethodPicker* picker_ = nullptr;
    TransferQr* qr_ = nullptr;
    QString qr_note_;
};

}  // namespace kova::ui
