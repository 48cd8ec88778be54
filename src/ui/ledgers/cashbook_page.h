#pragma once
#include <QDate>
#include <QWidget>

#include "core/ledgers/cashbook.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kova::ui {

class App;
class DatePicker;

// The add / edit dialog of one cash entry: type, date, amount, how it was paid (the payment
// dialogs' method buttons and keys F2–F4, cash at first), source and note. Saving goes
// through core; a refusal is shown over the dialog, which stays open; on success it closes and
// `saved` runs.
class CashEntryDialog : public KeyDialog {
    Q_OBJECT
public:
    using SavedFn = std::function<void(const CashSaved&)>;
    // No id: a new entry. With one: `initial` holds the stored entry.
    CashEntryDialog(QWidget* parent, std::optional<qint64> id, const CashEntryInput& initial, SavedFn saved);
    void _save();

    QComboBox* type_field() const { return type_; }
    QLineEdit* date_field() const { return date_; }
    QLineEdit* amount_field() const { return amount_; }
    QComboBox* source_field() const { return source_; }
    QLineEdit* note_field() const { return note_; }
    MethodPicker* method_picker() const { return method_; }

private:
    std::optional<qint64> id_;
    SavedFn saved_;
    QComboBox* type_ = nullptr;
    QLineEdit* date_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QComboBox* source_ = nullptr;
    QLineEdit* note_ = nullptr;
    MethodPicker* method_ = nullptr;
};

// The cash book (`cashbook`): entries of a date range with a running balance, three cards, and
// entries added, corrected, deleted and printed by hand.
class CashBookPage : public QWidget {
    Q_OBJECT
public:
    explicit CashBookPage(App& app);

    // refresh_cashbook.
    void refresh();
    void apply_preset(const QDate& from);
    // _cb_add / _cb_edit: the dialog (nullptr when none opened).
    CashEntryDialog* add();
    CashEntryDialog* edit();
    // _cb_delete.
    void delete_selected();
    // _cb_export.
    void export_csv();
    // _cb_print_receipt.
    void print_receipt();

    DatePicker* from_field() const { return from_; }
    DatePicker* to_field() const { return to_; }
    QLineEdit* search_field() const { return search_; }
    QComboBox* type_field() const { return type_; }
    QLabel* summary_label() const { return summary_; }
    Card* in_card() const { return in_card_; }
    Card* out_card() const { return out_card_; }
    Card* balance_card() const { return balance_card_; }
    TableView* view() const { return tree_.view; }
    TableModel* model() const { return tree_.model; }

protected:
    // The Delete key on the table deletes the selected entry.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void after_change(const QString& status, const char* color);

    App& app_;
    QDate built_on_;  // presets count from the day the page was built
    DatePicker* from_ = nullptr;
    DatePicker* to_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* type_ = nullptr;
    QLabel* summary_ = nullptr;
    Card* in_card_ = nullptr;
    Card* out_card_ = nullptr;
    Card* balance_card_ = nullptr;
    Table tree_;
};

}  // namespace kova::ui
