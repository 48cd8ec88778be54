#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/trading/cart.h"
#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kova::ui {

class AutocompleteEntry;
class InvoiceDialog;

// The quotation dialog: a customer, an expiry, a discount, a note and a cart of offered lines.
class QuotationDialog : public KeyDialog {
    Q_OBJECT
public:
    QuotationDialog(App& app, QWidget* parent);
    // The add row's line (nothing when its fields do not parse).
    void _add();
    // The selected cart line.
    void _del_line();
    void _save_bg();
    void _refresh_cart();
    // The total lines: goods, discount and VAT as the invoice shows them, then what the offer charges.
    void _refresh_totals();

    QComboBox* customer_combo() const { return kh_; }
    QLineEdit* expiry_field() const { return expiry_; }
    QLineEdit* discount_field() const { return discount_; }
    QLineEdit* note_field() const { return note_; }
    AutocompleteEntry* product_field() const { return product_; }
    QtySpinBox* quantity_box() const { return qty_; }
    QLineEdit* price_field() const { return price_; }
    QLabel* total_label() const { return total_; }
    TableView* cart_view() const { return tree_.view; }
    TableModel* cart_model() const { return tree_.model; }
    const Cart& cart() const { return cart_; }

private:
    App& app_;
    QComboBox* kh_ = nullptr;
    QLineEdit* expiry_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* note_ = nullptr;
    AutocompleteEntry* product_ = nullptr;
    QtySpinBox* qty_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLabel* total_ = nullptr;
    Table tree_;
    Cart cart_;
};

// The quotation page (`quotation`): "📋 BÁO GIÁ" with the list and its actions.
class QuotationPage : public QWidget {
    Q_OBJECT
public:
    explicit QuotationPage(App& app);
    void _bg_refresh();
    QuotationDialog* _open_bg_popup();
    // The print preview of the selected quotation (nullptr without one).
    InvoiceDialog* _bg_view();
    void _bg_to_sale();
    void _bg_delete();

    TableView* list_view() const { return tree_.view; }
    TableModel* list_model() const { return tree_.model; }

private:
    std::optional<QString> selected_number() const;

    App& app_;
    Table tree_;
};

class QuotationMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    QuotationPage* quotation_page() const { return page_; }

private:
    QPointer<QuotationPage> page_;
};

}  // namespace kova::ui
