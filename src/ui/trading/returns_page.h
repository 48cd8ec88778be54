#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/trading/returns.h"
#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace kova::ui {

class DatePicker;

// The supplier return dialog: a purchase invoice's lines, each giving back what is still
// returnable (and in stock at saving).
class SupplierReturnDialog : public KeyDialog {
    Q_OBJECT
public:
    SupplierReturnDialog(App& app, QWidget* parent);
    // Loads the lines of the invoice shown in the drop-down.
    void _load();
    void _save();

    QComboBox* invoice_combo() const { return invoice_; }
    TableView* cart_view() const { return tree_.view; }
    TableModel* cart_model() const { return tree_.model; }
    const std::optional<ReturnSource>& source() const { return source_; }
    QLabel* total_label() const { return total_; }

private:
    App& app_;
    QComboBox* invoice_ = nullptr;
    Table tree_;
    QLabel* total_ = nullptr;
    std::optional<ReturnSource> source_;
};

// The customer return dialog: a sales invoice's lines with editable return quantities, the
// customer, the date, the fee and a note.
class CustomerReturnDialog : public KeyDialog {
    Q_OBJECT
public:
    CustomerReturnDialog(App& app, QWidget* parent);
    // Rebuilds the invoice drop-down from the search text (loads no lines).
    void _search();
    // Loads the lines of the invoice shown in the drop-down.
    void _load();
    // The return-quantity dialog of a cart line.
    KeyDialog* _edit_quantity(int row);
    KeyDialog* _quick_add_kh();
    void _load_kh_combo();
    void _save();
    void _refresh_cart();

    DatePicker* date_field() const { return date_; }
    QComboBox* customer_combo() const { return kh_; }
    QComboBox* invoice_combo() const { return invoice_; }
    QLineEdit* search_field() const { return search_; }
    QLineEdit* fee_field() const { return fee_; }
    QLineEdit* note_field() const { return note_; }
    QLabel* total_label() const { return total_; }
    TableView* cart_view() const { return tree_.view; }
    TableModel* cart_model() const { return tree_.model; }
    const ReturnCart& cart() const { return cart_; }
    const std::optional<ReturnSource>& source() const { return source_; }

private:
    App& app_;
    DatePicker* date_ = nullptr;
    QComboBox* kh_ = nullptr;
    QComboBox* invoice_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* fee_ = nullptr;
    QLineEdit* note_ = nullptr;
    QLabel* total_ = nullptr;
    Table tree_;
    ReturnCart cart_;
    std::optional<ReturnSource> source_;  // the invoice whose lines are in the cart
};

// One tab of the returns page: the list of one kind of note with create, view and delete.
class ReturnTab : public QWidget {
    Q_OBJECT
public:
    ReturnTab(App& app, ReturnKind kind, QWidget* parent);
    // _refresh_ret_nhap / _refresh_ret_ban
    void refresh();
    // _open_return_nhap_popup / _open_return_ban_popup
    KeyDialog* open_create();
    // _view_return_nhap / _view_return_ban
    void view();
    // _del_return_nhap / _del_return_ban
    void delete_selected();

    TableView* list_view() const { return tree_.view; }
    TableModel* list_model() const { return tree_.model; }

private:
    App& app_;
    ReturnKind kind_;
    Table tree_;
};

// The returns page (`returns`): "🔄 QUẢN LÝ TRẢ HÀNG" with the supplier and customer tabs.
class ReturnsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReturnsPage(App& app);
    ReturnTab* suppliers() const { return suppliers_; }
    ReturnTab* customers() const { return customers_; }
    QTabWidget* notebook() const { return notebook_; }

private:
    QTabWidget* notebook_ = nullptr;
    ReturnTab* suppliers_ = nullptr;
    ReturnTab* customers_ = nullptr;
};

// build_returns and the operations of both tabs; refresh_returns is the shell's.
class ReturnsMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    ReturnsPage* returns_page() const { return page_; }

private:
    QPointer<ReturnsPage> page_;
};

}  // namespace kova::ui
