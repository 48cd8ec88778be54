#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/common/errors.h"
#include "core/trading/pay_method.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace kova::ui {

class App;
class MethodPicker;
class TransferQr;

// The pieces the document dialogs (sales, purchase, edit, quotation) share.

// Runs a list or dashboard refresh after a posting; only the page in view reports on the status
// line (App::StatusHold). A failure (or a missing operation) only prints "[WARN] refresh {operation} failed: {error}".
void refresh_after_posting(App& app, const QString& operation);

// A modal dialog over `parent` that does not block its caller: shown with show(), deleted when
// closed. Return (also from a field, which lets it pass) runs on_return when set; Escape closes
// unless escape_closes is false; any other key goes to on_key first, which says whether it took it.
class KeyDialog : public QDialog {
    Q_OBJECT
public:
    KeyDialog(QWidget* parent, const QString& title, const QString& object_name);
    std::function<void()> on_return;
    std::function<bool(int key)> on_key;
    bool escape_closes = true;
    // What closing would throw away, as a question ("Đóng và bỏ …?"); empty when nothing would be
    // lost. Closing then asks first and "Không" keeps the dialog open as it is.
    std::function<QString()> close_question;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// A dialog that takes one amount (420×350): centred lines on top, the amount with its caption,
// a live line under it that live_line() recomputes at every change, "✅ Xác nhận" and "❌ Hủy";
// Return confirms. Subclasses add their lines, then the amount, in their constructor.
class AmountDialog : public KeyDialog {
    Q_OBJECT
public:
    QLineEdit* amount_field() const { return amount_; }
    QLabel* status_label() const { return status_; }
    // What the line under the amount reads for the typed text; nothing leaves it as it is.
    virtual std::optional<QString> live_line(const QString& typed) const = 0;
    virtual void _confirm() = 0;
    // Recomputes the line under the amount (and the transfer code while it shows).
    void _calc();
    // How the amount is paid: cash unless add_methods() offered a choice.
    PayMethod method() const;
    MethodPicker* method_picker() const { return picker_; }
    TransferQr* transfer_qr() const { return qr_; }

protected:
    AmountDialog(QWidget* parent, const QString& title, const QString& object_name);
    QLabel* add_line(const QString& text, const QFont& font, const QString& color = {});
    // Any widget between the lines and the amount, or (after add_amount) under the live line.
    void add_widget(QWidget* w);
    // Before add_amount: the choice of cash, transfer or e-wallet (F2–F4). With a note, choosing
    // transfer shows the shop's VietQR code for the amount with that note under the live line.
    void add_methods(const QString& qr_note = {});
    void add_amount(const QString& caption, const QString& initial, const QString& first_line);
    // Grows the dialog to what it shows now, never below 420×350.
    void fit_height();

private:
    QVBoxLayout* col_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* status_ = nullptr;
    int buttons_at_ = -1;  // where the spacing before the buttons starts in col_
    MethodPicker* picker_ = nullptr;
    TransferQr* qr_ = nullptr;
    QString qr_note_;
};

// A plain label in a given font and colour ("#rrggbb"; empty keeps the inherited one).
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QString& color = {});

}  // namespace kova::ui
