#pragma once
#include <optional>
#include <vector>

#include "core/trading/cart.h"
#include "core/trading/postings.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/document_parts.h"
#include "ui/trading/trading_parts.h"

class QComboBox;
class QLabel;

namespace kova::ui {

class App;
class AutocompleteEntry;
class PaymentDialog;

// The purchase dialog: goods received from a supplier, each line at the price typed or proposed by
// a product card, saved unpaid ("💾 Lưu") or through the payment dialog. The twin of the sales
// dialog in the theme's colours; no stock limit, no discount, and a supplier is required. Modal over
// the main window, opening it does not wait; it owns its cart and is deleted when closed.
class PurchaseDialog : public KeyDialog {
    Q_OBJECT
public:
    PurchaseDialog(App& app, QWidget* parent);

    // The operations of the dialog, by the names the rest of the program knows them.
    void _load_ncc_combo();
    KeyDialog* _quick_add_ncc();
    KeyDialog* _quick_add_sp_nhap();
    // The line dialog of a product card (nullptr when the product is gone).
    KeyDialog* _quick_add(const QString& ma, double gia_nhap);
    void _add_to_cart();  // the product whose code is in the search field, at the typed price
    void _del_cart();     // the selected line
    void _clear_cart();
    void _refresh_cart();
    // Saves the cart with `paid` handed over (0: unpaid); the result when it was stored. A refusal
    // has been shown by then and the cart is kept.
    std::optional<SaveResult> _save(double paid);
    PaymentDialog* _payment();

    const Cart& cart() const { return cart_; }
    QComboBox* supplier_combo() const { return ncc_; }
    QLineEdit* note_field() const { return note_; }
    AutocompleteEntry* search_field() const { return search_; }
    QtySpinBox* quantity_box() const { return qty_; }
    QLineEdit* price_field() const { return price_; }
    TreeView* cart_view() const { return panel_.tree.view; }
    TableModel* cart_model() const { return panel_.tree.model; }
    QLabel* goods_label() const { return panel_.goods; }
    QLabel* vat_label() const { return panel_.vat; }
    QLabel* total_label() const { return panel_.total; }
    const std::vector<ProductCard*>& cards() const { return cards_; }

private:
    QWidget* build_supplier_row(QWidget* parent);
    QWidget* build_add_bar(QWidget* parent);
    void status(const QString& message, const char* color_name);

    App& app_;
    Cart cart_;
    QComboBox* ncc_ = nullptr;
    QLineEdit* note_ = nullptr;
    AutocompleteEntry* search_ = nullptr;
    QtySpinBox* qty_ = nullptr;
    QLineEdit* price_ = nullptr;
    CartPanel panel_;
    std::vector<ProductCard*> cards_;
};

}  // namespace kova::ui
