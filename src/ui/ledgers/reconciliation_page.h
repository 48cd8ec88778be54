#pragma once
#include <QDate>
#include <QWidget>
#include <vector>

#include "core/ledgers/reconciliation.h"
#include "ui/shell/widget_kit.h"

class QComboBox;

namespace kova::ui {

class App;
class DatePicker;

// The reconciliation page (`reconciliation`): money in and out of a date range by payment method,
// from the cash book and the invoice payment records, with totals per method. Reads only.
class ReconciliationPage : public QWidget {
    Q_OBJECT
public:
    explicit ReconciliationPage(App& app);

    // refresh_reconciliation.
    void refresh();
    void apply_preset(const QDate& from);
    // _ds_export.
    void export_csv();

    // The merged list of the last load, before the method filter.
    const std::vector<Movement>& loaded() const { return all_; }
    DatePicker* from_field() const { return from_; }
    DatePicker* to_field() const { return to_; }
    QComboBox* method_field() const { return method_; }
    Card* in_card() const { return in_card_; }
    Card* out_card() const { return out_card_; }
    Card* difference_card() const { return diff_card_; }
    Card* cash_card() const { return cash_card_; }
    Card* bank_card() const { return bank_card_; }
    Card* wallet_card() const { return wallet_card_; }
    TableView* view() const { return tree_.view; }
    TableModel* model() const { return tree_.model; }

private:
    App& app_;
    QDate built_on_;
    std::vector<Movement> all_;
    DatePicker* from_ = nullptr;
    DatePicker* to_ = nullptr;
    QComboBox* method_ = nullptr;
    Card* in_card_ = nullptr;
    Card* out_card_ = nullptr;
    Card* diff_card_ = nullptr;
    Card* cash_card_ = nullptr;
    Card* bank_card_ = nullptr;
    Card* wallet_card_ = nullptr;
    Table tree_;
};

}  // namespace kova::ui
