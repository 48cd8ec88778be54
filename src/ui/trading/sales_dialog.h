#pragma once
#include <map>
#include <optional>

#include "ui/trading/document_dialog.h"

class QComboBox;

namespace kova::ui {

// The point-of-sale dialog's own colours (it does not follow the theme).
const std::map<QString, QString>& SALES_PALETTE();
QString sales_color(const char* key);
DocumentColors sales_document_colors();

// The sales dialog: a cart built by barcode, product code or product card, for a customer with an
// invoice discount and a note, saved unpaid ("💾 Lưu") or through the payment dialog.
class SalesDialog : public DocumentDialog {
    Q_OBJECT
public:
    SalesDialog(App& app, QWidget* parent);

    // The operations of the dialog, by the names the rest of the program knows them (the cart's,
    // _save and _payment are DocumentDialog's).
    void _add_to_cart() override;  // at the customer's price
    // The line dialog of a product card (nullptr when the product is gone).
    KeyDialog* _quick_add(const QString& ma, double gia);
    void _bc_scan();
    KeyDialog* _quick_add_sp();
    void _load_kh_combo();
    KeyDialog* _quick_add_kh();
    std::optional<SaveResult> _save(const Tender& paid) override;
    // Puts the product into the cart as if its code had been typed into the product field and
    // added; a refusal (gone, out of stock) is shown and the code stays in the field.
    void take_product(const QString& ma_sp);

    QLineEdit* barcode_field() const { return barcode_; }
    QComboBox* customer_combo() const { return kh_; }
    QLineEdit* discount_field() const { return discount_; }

protected:
    double discount_pct() const override;

private:
    QWidget* build_search_bar(QWidget* parent);
    void add_customer_row();

    QLineEdit* barcode_ = nullptr;
    QComboBox* kh_ = nullptr;
    QLineEdit* discount_ = nullptr;
};

}  // namespace kova::ui
