#pragma once
#include <QString>

#include "core/trading/cart.h"
#include "core/trading/postings.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"

class QLabel;

namespace kova::ui {

class App;
class AutocompleteEntry;

// Corrects the lines of a stored sales or purchase invoice. The invoice row and its lines are read
// once at opening; the edit cart lives only in the dialog, and nothing reaches the store until
// "💾 LƯU" is confirmed. Sales check stock when a line is added or raised; purchases do not.
class InvoiceEditDialog : public KeyDialog {
    Q_OBJECT
public:
    InvoiceEditDialog(App& app, QWidget* parent, InvoiceKind kind, StoredInvoice invoice);

    // The operations of the dialog, by the names the rest of the program knows them.
    void _refresh();
    void _add_item();  // the product whose code is in the search field, as a new line
    void _del_line();  // the selected line
    // The "Sửa dòng" dialog of the selected line (nullptr when none is selected).
    KeyDialog* _edit_cell();
    // Asks, then replaces the stored lines. True when the invoice was stored; the dialog has
    // closed then. A refusal keeps it open with the edit cart.
    bool _save_edit();

    InvoiceKind kind() const { return kind_; }
    const StoredInvoice& invoice() const { return invoice_; }
    const Cart& cart() const { return cart_; }
    AutocompleteEntry* search_field() const { return search_; }
    QtySpinBox* quantity_box() const { return qty_; }
    QLineEdit* price_field() const { return price_; }
    TableView* line_view() const { return tree_.view; }
    TableModel* line_model() const { return tree_.model; }
    QLabel* heading_label() const { return heading_; }
    QLabel* goods_label() const { return goods_; }
    QLabel* vat_label() const { return vat_; }
    QLabel* total_label() const { return total_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_add_row(QWidget* parent);
    QWidget* build_totals(QWidget* parent);
    // After a save, or a failure that leaves nothing to go back to: close and reload the pages.
    void close_and_reload();

    App& app_;
    InvoiceKind kind_;
    StoredInvoice invoice_;
    Cart cart_;
    QLabel* heading_ = nullptr;
    AutocompleteEntry* search_ = nullptr;
    QtySpinBox* qty_ = nullptr;
    StyledEntry* price_ = nullptr;
    Table tree_;
    QLabel* goods_ = nullptr;
    QLabel* vat_ = nullptr;
    QLabel* total_ = nullptr;
};

// Opens the edit dialog of the invoice with that document number over the main window and
// returns once it is shown. No such invoice: "Lỗi" / "❌ Không tìm thấy đơn!" and nullptr.
InvoiceEditDialog* open_invoice_edit_dialog(App& app, InvoiceKind kind, const QString& ma_hd);

}  // namespace kova::ui
