#pragma once
#include <QWidget>
#include <map>
#include <optional>

#include "core/trading/pay_method.h"
#include "core/trading/vietqr.h"

class QButtonGroup;
class QLabel;
class QPushButton;

namespace kova::ui {

// How the customer pays in a payment dialog: one method, or (at the counter) a split.
enum class PayMode { Cash, Transfer, Wallet, Split };

// The mode that chooses a single method.
PayMode pay_mode_of(PayMethod method);

// A row of buttons choosing the mode: "💵 Tiền mặt (F2)", "🏦 Chuyển khoản (F3)",
// "📱 Ví điện tử (F4)" and, with the split, "➗ Chia nhiều PT (F5)". They are one exclusive group
// and the checked button is the mode, so whatever checks a button (a click, a key through
// take_key, a screen reader's press or toggle) chooses it; the checked one cannot be unchecked.
// Cash is chosen at first.
class MethodPicker : public QWidget {
    Q_OBJECT
public:
    MethodPicker(QWidget* parent, bool with_split);
    PayMode mode() const;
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
    QButtonGroup* group_ = nullptr;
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
