#pragma once
#include <QWidget>
#include <map>
#include <optional>

#include "core/trading/pay_method.h"
#include "core/trading/vietqr.h"

class QLabel;
class QPushButton;

namespace kova::ui {

// How the customer pays in a payment dialog: one method, or (at the counter) a split.
enum class PayMode { Cash, Transfer, Wallet, Split };

// A row of buttons choosing the mode, one checked at a time: "💵 Tiền mặt (F2)",
// "🏦 Chuyển khoản (F3)", "📱 Ví điện tử (F4)" and, with the split, "➗ Chia nhiều PT (F5)".
// Cash is chosen at first. The keys choose as a click does (take_key, for the dialog's key hook).
class MethodPicker : public QWidget {
    Q_OBJECT
public:
    MethodPicker(QWidget* parent, bool with_split);
    PayMode mode() const { return mode_; }
    void set_mode(PayMode mode);
    // Chooses the mode of an F-key; false for any other key.
    bool take_key(int key);
    QPushButton* button(PayMode mode) const;
    // The method of a single mode (Split: cash).
    PayMethod method() const;

signals:
    void changed(PayMode mode);

private:
    std::map<PayMode, QPushButton*> buttons_;
    PayMode mode_ = PayMode::Cash;
};

// The shop's VietQR code for a transfer, or a hint why there is none. The receiving account is
// read from the shop profile once, when the panel is made.
class TransferQr : public QWidget {
    Q_OBJECT
public:
    explicit TransferQr(QWidget* parent);
    // Shows the code for `amount` with `note`; a hint without an account or an amount above 0.
    void show_for(double amount, const QString& note);
    QLabel* image() const { return image_; }
    QLabel* caption() const { return caption_; }
    const QString& payload() const { return payload_; }  // '' while no code shows
    bool has_account() const { return account_.has_value(); }

private:
    std::optional<BankAccount> account_;
    QLabel* image_ = nullptr;
    QLabel* caption_ = nullptr;
    QString payload_;
};

}  // namespace kova::ui
