#pragma once
#include <optional>

#include "ui/trading/document_dialog.h"

class QComboBox;

namespace kova::ui {

// The purchase dialog: goods received from a supplier, each line at the price typed or proposed by
// a product card, saved unpaid ("💾 Lưu") or through the payment dialog. The twin of the sales
// dialog in the theme's colours: no stock limit, no discount, and a supplier is required.
class PurchaseDialog : public DocumentDialog {
    Q_OBJECT
public:
    PurchaseDialog(App& app, QWidget* parent);

    // The operations of the dialog, by the names the rest of the program knows them (the cart's,
    // _save and _payment are DocumentDialog's).
    void _load_ncc_combo();
    KeyDialog* _quick_add_ncc();
    KeyDialog* _quick_add_sp_nhap();
    // The line dialog of a product card (nullptr when the product is gone).
    KeyDialog* _quick_add(const QString& ma, double gia_nhap);
    void _add_to_cart() override;  // at the price typed
    std::optional<SaveResult> _save(const Tender& paid) override;

    QComboBox* supplier_combo() const { return ncc_; }
    QLineEdit* price_field() const { return price_; }

private:
    QWidget* build_supplier_row(QWidget* parent);
    QWidget* build_add_bar(QWidget* parent);

    QComboBox* ncc_ = nullptr;
    QLineEdit* price_ = nullptr;
};

}  // namespace kova::ui
