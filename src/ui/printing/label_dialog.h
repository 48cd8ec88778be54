#pragma once
#include <QDialog>
#include <vector>

#include "core/printing/labels.h"

class QComboBox;
class QTableWidget;

namespace kova::ui {

class App;

// "🏷️ In tem nhãn": the products with a count of labels each (changeable), the label size and how
// many across the roll; "🖨️ In tem" prints them on the label printer in the background.
class LabelDialog : public QDialog {
    Q_OBJECT
public:
    LabelDialog(App& app, const std::vector<LabelItem>& items);

    QTableWidget* table() const { return table_; }
    QComboBox* size_combo() const { return size_; }
    QComboBox* across_combo() const { return across_; }
    // The items with the counts as typed now.
    std::vector<LabelItem> items() const;
    void _print();

private:
    App& app_;
    std::vector<LabelItem> items_;
    QTableWidget* table_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* across_ = nullptr;
};

// Opens the dialog for the items; with none, says so ("Chưa chọn") and opens nothing.
LabelDialog* open_label_dialog(App& app, const std::vector<LabelItem>& items);

}  // namespace kova::ui
