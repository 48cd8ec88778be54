#pragma once
#include <functional>

#include "core/ledgers/debts.h"
#include "ui/trading/trading_parts.h"

class QLabel;
class QLineEdit;

namespace kova::ui {

// A repayment of one debt, opened from the debt page: what is still owed, how it is paid (cash,
// transfer or e-wallet), the amount (the rest proposed) and a live hint of what is left or what change to hand back. Confirming books it
// through core; on success it closes and `booked` runs with the result. A refusal is shown and the
// dialog stays open, except for a debt that no longer exists: it closes and `gone` runs.
class RepaymentDialog : public AmountDialog {
    Q_OBJECT
public:
    using BookedFn = std::function<void(const RepaymentResult&)>;
    RepaymentDialog(QWidget* parent, DebtKind kind, qint64 debt_id, const QString& name, double remaining,
                    BookedFn booked, std::function<void()> gone = {});

    std::optional<QString> live_line(const QString& typed) const override;
    void _confirm() override;

    QLabel* hint_label() const { return status_label(); }

private:
    DebtKind kind_;
    qint64 debt_id_;
    QString name_;
    double remaining_;
    BookedFn booked_;
    std::function<void()> gone_;
};

}  // namespace kova::ui
