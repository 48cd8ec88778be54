#pragma once
#include <QPointer>
#include <vector>

#include "core/ledgers/till.h"
#include "ui/shell/table_view.h"
#include "ui/trading/trading_parts.h"

class QLabel;
class QLineEdit;

namespace kova::ui {

class App;

// "🔒 Chốt ca": the shift's expected cash, the count (typed, or by note), the difference as it
// is typed, and the past closings. Closing records the count, prints the shift report through the
// browser and shows the next shift at once.
class TillDialog : public KeyDialog {
    Q_OBJECT
public:
    TillDialog(App& app, QWidget* parent);

    // Re-reads the shift and the past closings; the typed count is cleared.
    void reload();
    // Records the closing, prints its report, then reload().
    void _confirm();
    // Prints the selected past closing again.
    void _reprint();

    const TillShift& shift() const { return shift_; }
    QLabel* expected_label() const { return expected_; }
    QLabel* difference_label() const { return difference_; }
    QLineEdit* counted_field() const { return counted_; }
    QLineEdit* note_field() const { return note_; }
    // The pieces field of each note, in till_note_values() order.
    const std::vector<QLineEdit*>& piece_fields() const { return pieces_; }
    TableView* history_view() const { return history_.view; }
    TableModel* history_model() const { return history_.model; }

private:
    void notes_changed();
    void update_difference();
    QStringList piece_texts() const;

    App& app_;
    TillShift shift_;
    std::vector<TillClosing> closings_;
    QLabel *since_ = nullptr, *opening_ = nullptr, *cash_in_ = nullptr, *cash_out_ = nullptr, *expected_ = nullptr;
    QLabel *note_total_ = nullptr, *difference_ = nullptr;
    QLineEdit *counted_ = nullptr, *note_ = nullptr;
    std::vector<QLineEdit*> pieces_;
    Table history_;
};

// Opens the till dialog over the main window, for a user with the `ban` permission; others are
// told they may not close the till and nothing opens.
TillDialog* open_till_dialog(App& app);

}  // namespace kova::ui
