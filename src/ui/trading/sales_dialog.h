#pragma once
#include <QFrame>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

#include "core/trading/cart.h"
#include "core/trading/postings.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/document_parts.h"
#include "ui/trading/trading_parts.h"

class QComboBox;
class QLabel;
class QScrollArea;

namespace kova::ui {

class App;
class AutocompleteEntry;
class PaymentDialog;

// The point-of-sale dialog's own colours (it does not follow the theme).
const std::map<QString, QString>& SALES_PALETTE();
QString sales_color(const char* key);
DocumentColors sales_document_colors();

// The sales dialog: a cart built by barcode, product code or product card, for a customer with an
// invoice discount and a note, saved unpaid ("💾 Lưu") or through the payment dialog. It is modal
// over the main window but opening it does not wait; it owns its cart and is deleted when closed.
class SalesDialog : public KeyDialog {
    Q_OBJECT
public:
    SalesDialog(App& app, QWidget* parent);

    // The operations of the dialog, by the names the rest of the program knows them.
    void _refresh_cart();
    void _add_to_cart();    // the product whose code is in the search field
    void _del_cart();       // the selected line
    void _clear_cart();
    // The line dialog of a product card (nullptr when the product is gone).
    KeyDialog* _quick_add(const QString& ma, double gia);
    void _bc_scan();
    KeyDialog* _quick_add_sp();
    void _load_kh_combo();
    KeyDialog* _quick_add_kh();
    // Saves the cart with `paid` handed over (0: unpaid); the result when it was stored. A refusal
    // has been shown by then and the cart is kept.
    std::optional<SaveResult> _save(double paid);
    PaymentDialog* _payment();

    const Cart& cart() const { return cart_; }
    QLineEdit* barcode_field() const { return barcode_; }
    AutocompleteEntry* search_field() const { return search_; }
    QtySpinBox* quantity_box() const { return qty_; }
    QComboBox* customer_combo() const { return kh_; }
    QLineEdit* discount_field() const { return discount_; }
    QLineEdit* note_field() const { return note_; }
    TreeView* cart_view() const { return panel_.tree.view; }
    TableModel* cart_model() const { return panel_.tree.model; }
    QLabel* goods_label() const { return panel_.goods; }
    QLabel* vat_label() const { return panel_.vat; }
    QLabel* total_label() const { return panel_.total; }
    const std::vector<ProductCard*>& cards() const { return cards_; }

private:
    QWidget* build_search_bar(QWidget* parent);
    QWidget* build_cart_panel(QWidget* parent);
    void status(const QString& message, const char* color_name);

    App& app_;
    Cart cart_;
    QLineEdit* barcode_ = nullptr;
    AutocompleteEntry* search_ = nullptr;
    QtySpinBox* qty_ = nullptr;
    CartPanel panel_;
    QComboBox* kh_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* note_ = nullptr;
    std::vector<ProductCard*> cards_;
};

}  // namespace kova::ui
