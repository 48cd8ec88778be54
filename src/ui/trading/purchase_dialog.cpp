/*
 * Builds the purchase dialog and supplies the purchase-specific parts of DocumentDialog: the
 * supplier row, an add bar that adds a line at the typed price, the supplier quick-add and the
 * save. The constructor lays out the header, the supplier row and then the shared document body,
 * and only then fills the supplier combo and focuses the product search. Lines reach cart_ through
 * _add_to_cart, the card line dialog or the quick product dialog. _save packs the cart, the chosen
 * supplier, the note and the tender into a PurchaseInput for save_purchase.
 */
#include "ui/trading/purchase_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/common/errors.h"
#include "core/masterdata/suppliers.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

namespace {

// Every caption in this dialog uses one font and the theme's text colour, so the rows line up
// visually.
QLabel* caption(QWidget* parent, const QString& text) { return make_label(parent, text, FONT_LABEL(), color_hex("text")); }

}  // namespace

PurchaseDialog::PurchaseDialog(App& app, QWidget* parent)
    : DocumentDialog(app, parent, InvoiceKind::Purchase, QStringLiteral("➕ Tạo Đơn Nhập Hàng"), QStringLiteral("nhap")) {
    // The id selector applies the background to the dialog object named nhap_popup only; child
    // widgets do not match this rule.
    setStyleSheet(QStringLiteral("QDialog#nhap_popup { background: %1; }").arg(color_hex("bg_main")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(make_header_strip(this, QStringLiteral("nhap_header"), QStringLiteral("➕ TẠO ĐƠN NHẬP HÀNG"),
                                       FONT_TITLE(), color_hex("primary")));
    // Built in this order so that Tab goes supplier, note, add bar, cart.
    outer->addWidget(build_supplier_row(this));
    const DocumentColors colors = theme_document_colors();
    const DocumentBody body = make_document_body(this);
    QWidget* add_bar = build_add_bar(body.widget);
    // Each product card proposes its purchase price, picked by the member pointer to gia_nhap.
    QWidget* cards = build_cards(body.widget, colors, &CartProduct::gia_nhap);
    // Eight column widths, one per cart column, and Delete as the cart's key.
    QWidget* cart = build_cart(body.widget, colors, QStringLiteral("🛒 GIỎ HÀNG NHẬP"),
                               {25, 68, 125, 32, 68, 40, 72, 110}, {Qt::Key_Delete});
    body.place(add_bar, cards, cart);
    outer->addWidget(body.widget, 1);

    // The combo is filled only after build_supplier_row has created ncc_; filling it earlier would
    // dereference a null pointer.
    _load_ncc_combo();
    search_->focus_set();
}

QWidget* PurchaseDialog::build_supplier_row(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 0);
    row->setSpacing(6);
    // Created with no items; _load_ncc_combo fills it from the stored suppliers.
    ncc_ = make_readonly_combo(box, QStringLiteral("NCC:"), {}, 28);
    ncc_->setObjectName("nhap_ncc");
    row->addWidget(link_caption(caption(box, QStringLiteral("NCC:")), ncc_));
    row->addWidget(ncc_);
    row->addWidget(make_btn(box, QStringLiteral("➕ Thêm NCC"), [this] { _quick_add_ncc(); },
                            "info", 11, FONT_TABLE()));
    row->addSpacing(12);
    note_ = make_form_entry(box, QStringLiteral("Ghi chú:"), 15);
    row->addWidget(link_caption(caption(box, QStringLiteral("Ghi chú:")), note_));
    row->addWidget(note_);
    row->addStretch(1);
    return box;
}

QWidget* PurchaseDialog::build_add_bar(QWidget* parent) {
    QHBoxLayout* row = nullptr;
    QFrame* bar = make_add_bar(parent, QStringLiteral("nhap_add_bar"), theme_document_colors(), &row);
    // The Enter key on the price and the "➕ Thêm" button both run this one guarded add, so the two
    // paths behave alike.
    const auto add = [this] { guarded([this] { _add_to_cart(); }); };

    const QString sp_caption = QStringLiteral("Mã SP:");
    QWidget* search = build_search(bar, sp_caption, 16, FONT_LABEL());
    row->addWidget(link_caption(caption(bar, sp_caption), search));
    row->addWidget(search, 1);

    // Quantity runs from 1 to 9999 and starts at 1, the value _add_to_cart restores after each
    // line.
    qty_ = make_qty_spinbox(bar, 1, 9999, 1, 4);
    row->addWidget(link_caption(caption(bar, QStringLiteral("SL:")), qty_));
    row->addWidget(qty_);

    price_ = make_amount_entry(bar, 12);
    row->addWidget(link_caption(caption(bar, QStringLiteral("Giá:")), price_));
    // The price is the last thing typed for a line, so Enter there adds it too.
    connect(price_, &QLineEdit::returnPressed, this, add);
    row->addWidget(price_);

    row->addWidget(make_btn(bar, QStringLiteral("➕ Thêm"), add, "success", 8));
    row->addWidget(make_btn(bar, QStringLiteral("➕ SP Mới"), [this] { _quick_add_sp_nhap(); },
                            "success", 10, FONT_TABLE()));
    return bar;
}

// ---------------------------------------------------------------- suppliers

void PurchaseDialog::_load_ncc_combo() {
    const QStringList choices = supplier_choices();
    // Blocks the combo's signals while it is emptied and refilled, so listeners never see the
    // brief empty state; they come back when the blocker leaves scope.
    const QSignalBlocker block(ncc_);
    ncc_->clear();
    ncc_->addItems(choices);
    // An empty list leaves nothing chosen (index -1); otherwise the first supplier is chosen.
    ncc_->setCurrentIndex(choices.isEmpty() ? -1 : 0);
}

KeyDialog* PurchaseDialog::_quick_add_ncc() {
    const QuickPartnerForm form{QStringLiteral("nhap_quick_ncc"), QStringLiteral("➕ Thêm NCC nhanh"),
                                QStringLiteral("➕ THÊM NHÀ CUNG CẤP"), QStringLiteral("Tên NCC:"), QSize(360, 240), 22};
    return open_quick_partner_dialog(
        this, form,
        [](const QString& ten, const QString& sdt, const QString& dia_chi) { supplier_quick_add(ten, sdt, dia_chi); },
        [this](bool stored, const QString& name) {
            // The list starts again at its first supplier by name, which need not be the new one.
            _load_ncc_combo();
            if (stored) status(QStringLiteral("✅ Đã thêm NCC: %1").arg(name), "success");
        });
}

// ---------------------------------------------------------------- the cart

void PurchaseDialog::_add_to_cart() {
    const QString code = search_->get();
    // An empty product code returns at once, so the quantity and price typed so far stay in place.
    if (code.isEmpty()) return;
    const qint64 quantity = parse_quantity(qty_->text());
    const double price = parse_purchase_price(price_->text());
    add_to_purchase_cart(cart_, product_for_code(code), quantity, price);
    // After the cart is redrawn the row is reset for the next line: empty code, empty price,
    // quantity 1, focus back on the search.
    _refresh_cart();
    search_->set(QString());
    price_->clear();
    qty_->set_text(QStringLiteral("1"));
    search_->focus_set();
}

// ---------------------------------------------------------------- card line and quick-add product

// The line dialog merges at the price typed there, without a stock limit.
KeyDialog* PurchaseDialog::_quick_add(const QString& ma, double gia_nhap) { return open_card_line(ma, gia_nhap); }

// The new product enters the cart once at its purchase price; saving the purchase brings its stock.
KeyDialog* PurchaseDialog::_quick_add_sp_nhap() { return open_quick_product(&QuickProduct::gia_nhap); }

// ---------------------------------------------------------------- save and payment

std::optional<SaveResult> PurchaseDialog::_save(const Tender& paid) {
    // Set only when save_purchase returns; if the guarded body does not complete, result stays
    // empty and after_save is skipped.
    std::optional<SaveResult> result;
    guarded([&] {
        PurchaseInput in;
        in.cart = cart_;
        // The supplier is parsed from the combo's shown text, which is empty while nothing is
        // chosen.
        in.supplier = parse_partner_choice(ncc_->currentText());
        in.note = note_->text();
        in.paid = paid;
        result = save_purchase(in);
    });
    // Ready for the next delivery of the same supplier.
    if (result) after_save(*result, QStringLiteral("refresh_nhap_tab"));
    return result;
}

}  // namespace kova::ui
