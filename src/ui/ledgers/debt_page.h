#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/ledgers/debts.h"
#include "ui/shell/widget_kit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace kova::ui {

class App;
class RepaymentDialog;

// One tab of the debt page: the customers' or the suppliers' debts, filtered in memory by text and
// status, with repayment, receipt, export and clean-up.
class DebtTab : public QWidget {
    Q_OBJECT
public:
    DebtTab(App& app, DebtKind kind, QWidget* parent);

    DebtKind kind() const { return kind_; }
    // Takes freshly loaded rows and applies the filter.
    void set_rows(std::vector<DebtRow> rows);
    // _debt_filter_kh / _ncc: search text and status over the loaded rows.
    void filter();
    // _debt_pay_kh / _ncc: the repayment dialog for the selected row (nullptr when none opened).
    RepaymentDialog* pay();
    // _debt_print_kh / _ncc.
    void print_receipt();
    // _debt_export_kh / _ncc.
    void export_csv();
    // _debt_cleanup_kh / _ncc.
    void cleanup();

    QLineEdit* search_field() const { return search_; }
    QComboBox* status_field() const { return status_; }
    QLabel* summary_label() const { return summary_; }
    TableView* view() const { return tree_.view; }
    TableModel* model() const { return tree_.model; }

private:
    RepaymentDialog* open_repayment(const DebtRow& debt);

    App& app_;
    DebtKind kind_;
    std::vector<DebtRow> rows_;
    QLineEdit* search_ = nullptr;
    QComboBox* status_ = nullptr;
    QLabel* summary_ = nullptr;
    Table tree_;
};

// The debt page (`debt`): "🧾 QUẢN LÝ CÔNG NỢ" with a customers' and a suppliers' tab.
class DebtPage : public QWidget {
    Q_OBJECT
public:
    explicit DebtPage(App& app);
    // refresh_debt: both lists from the store, filters applied again.
    void refresh();
    // _debt_export_current: the list of the tab shown.
    void export_current();

    DebtTab* customers() const { return customers_; }
    DebtTab* suppliers() const { return suppliers_; }
    QTabWidget* notebook() const { return notebook_; }

private:
    App& app_;
    QTabWidget* notebook_ = nullptr;
    DebtTab* customers_ = nullptr;
    DebtTab* suppliers_ = nullptr;
};

}  // namespace kova::ui
