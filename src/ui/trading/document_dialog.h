#pragma once
#include <optional>
#include <vector>

#include "core/trading/cart.h"
#include "core/trading/postings.h"
#include "ui/trading/document_parts.h"
#include "ui/trading/trading_parts.h"

class QGroupBox;
class QLabel;
class QLineEdit;

namespace kova::ui {

class App;
class AutocompleteEntry;
class PaymentDialog;

// What the sales and purchase dialogs share: a cart with its panel, the product cards, the line
// and quick-add product dialogs, and what follows a save or a payment. It is modal over the main
// window but opening it does not wait; it owns its cart and is deleted when closed.
class DocumentDialog : public KeyDialog {
    Q_OBJECT
public:
    virtual void _add_to_cart() = 0;  // the product whose code is in the search field
    void _refresh_cart();
    void _del_cart();  // the selected line
    void _clear_cart();
    // Saves the cart with `paid` handed over, by method (nothing: unpaid); the result when it was stored. A refusal
    // has been shown by then and the cart is kept.
    virtual std::optional<SaveResult> _save(const Tender& paid) = 0;
    PaymentDialog* _payment();

    const Cart& cart() const { return cart_; }
    AutocompleteEntry* search_field() const { return search_; }
    QtySpinBox* quantity_box() const { return qty_; }
    QLineEdit* note_field() const { return note_; }
    TableView* cart_view() const { return panel_.tree.view; }
    TableModel* cart_model() const { return panel_.tree.model; }
    QLabel* goods_label() const { return panel_.goods; }
    QLabel* vat_label() const { return panel_.vat; }
    QLabel* total_label() const { return panel_.total; }
    const std::vector<ProductCard*>& cards() const { return cards_; }

protected:
    // `prefix` names the dialog ("{prefix}_popup") and its parts ("ban", "nhap").
    DocumentDialog(App& app, QWidget* parent, InvoiceKind kind, const QString& title, const QString& prefix);

    // The add bar's product search: suggestions by code or name; Return adds the code the field
    // holds, never the highlighted suggestion. Named after its caption.
    AutocompleteEntry* build_search(QWidget* bar, const QString& caption, int width_chars, const QFont& font);
    // The card grid showing each product's `price`; a click opens the line dialog at that price.
    QGroupBox* build_cards(QWidget* parent, const DocumentColors& colors, double CartProduct::*price);
    // The cart panel; `remove_keys` in its table remove the selected line.
    QFrame* build_cart(QWidget* parent, const DocumentColors& colors, const QString& caption,
                       const std::vector<int>& widths, std::vector<int> remove_keys);
    // The line dialog of a product card (nullptr when the product is gone); its line merges into
    // the cart as the add bar's would, at the price typed there.
    KeyDialog* open_card_line(const QString& ma, double price);
    // The quick-add product dialog; the new product enters the cart once, at its `price`.
    KeyDialog* open_quick_product(double QuickProduct::*price);
    // The invoice discount typed (a refusal when it is unreadable); purchases have none.
    virtual double discount_pct() const { return 0; }
    // After a stored save: the cart and the note are emptied (partner and discount stay), the status
    // names the invoice, and the list `list_refresh` and the dashboard are reloaded.
    void after_save(const SaveResult& result, const QString& list_refresh);
    void status(const QString& message, const char* color_name);

    App& app_;
    const InvoiceKind kind_;
    const QString prefix_;
    Cart cart_;
    AutocompleteEntry* search_ = nullptr;
    QtySpinBox* qty_ = nullptr;
    QLineEdit* note_ = nullptr;
    CartPanel panel_;
    std::vector<ProductCard*> cards_;
};

}  // namespace kova::ui
