#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "core/trading/stock_count.h"
#include "ui/trading/trading_parts.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kova::ui {

class App;
class TableView;

// The count sheet's rows; the "Thực tế" column is typed into, every other one only shows.
class CountSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CountSheetModel(QObject* parent = nullptr);
    static constexpr int COUNTED_COLUMN = 4;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A typed count: refused text is shown to the user and leaves the row as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    const std::vector<CountLine>& lines() const { return lines_; }
    std::vector<CountLine>& lines() { return lines_; }
    void set_lines(std::vector<CountLine> lines);
    // After the lines were changed in place.
    void lines_changed();

signals:
    void counts_changed();

private:
    std::vector<CountLine> lines_;
};

// "📋 Kiểm kho": a count sheet filled with every product, one category or by scanning, the
// quantities found typed in, the differences and their value at purchase price, and the posting.
class StockCountDialog : public KeyDialog {
    Q_OBJECT
public:
    StockCountDialog(App& app, QWidget* parent);

    void load_all();
    void load_category();
    // Scans the code in the barcode field (Return in it does the same).
    void scan();
    void clear_sheet();
    // Asks, then posts the sheet; a sheet whose stock moved meanwhile gets the stock stored now.
    void _save();

    CountSheetModel* model() const { return model_; }
    TableView* view() const { return view_; }
    QComboBox* category_field() const { return category_; }
    QLineEdit* barcode_field() const { return barcode_; }
    QLineEdit* reason_field() const { return reason_; }
    QLabel* summary_label() const { return summary_; }

private:
    void update_summary();

    App& app_;
    CountSheetModel* model_ = nullptr;
    TableView* view_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QLabel* summary_ = nullptr;
};

// Opens the count dialog over the main window for a user with the `inventory` permission; others
// are told they may not count stock and nothing opens.
StockCountDialog* open_stock_count_dialog(App& app);

}  // namespace kova::ui
