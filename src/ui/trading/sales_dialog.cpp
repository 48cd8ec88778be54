/*
 * Builds the point-of-sale dialog on top of DocumentDialog, adding a barcode field, a product
 * search with a quantity, and a customer row with a discount and a note. Scanning a barcode fills
 * the product field and runs the same _add_to_cart that the add button runs, and _add_to_cart
 * prices each line by the chosen customer. _save gathers the cart, the customer, the discount and
 * the note into a SaleInput. After a successful save it calls after_save and may print a receipt.
 * The constructor must create kh_ in add_customer_row before _load_kh_combo fills it.
 */
#include "ui/trading/sales_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/masterdata/customer_types.h"
#include "core/masterdata/customers.h"
#include "core/printing/print_settings.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"
#include "ui/printing/print_jobs.h"

namespace kova::ui {

// Built once, on the first call, and shared by every caller after that.
const std::map<QString, QString>& SALES_PALETTE() {
    static const std::map<QString, QString> palette = {
        {"bg", "#f0fdf4"},     {"card", "#ffffff"},   {"primary", "#10b981"},
        {"text", "#064e3b"},   {"text_light", "#64748b"}, {"border", "#a7f3d0"},
        {"danger", "#ef4444"}, {"warning", "#f59e0b"}, {"cart_bg", "#fafafa"},
    };
    return palette;
}

// at() throws std::out_of_range for a key that is not in the palette, so a misspelt key fails
// loudly instead of giving an empty colour.
QString sales_color(const char* key) { return SALES_PALETTE().at(QString::fromLatin1(key)); }

DocumentColors sales_document_colors() {
    // Brace initialisation fills DocumentColors in the order its members are declared, so this
    // sequence must keep that order.
    return {sales_color("bg"),     sales_color("card"),   sales_color("border"),  sales_color("primary"), sales_color("text"),
            sales_color("text_light"), sales_color("danger"), sales_color("warning"), sales_color("cart_bg")};
}

namespace {

// The combo's first text before _load_kh_combo replaces its items; it uses the "number: name" form
// that parse_partner_choice reads back.
const QString KHACH_LE = QStringLiteral("0: Khách lẻ");

// A caption of the search bar or the customer row.
QLabel* caption(QWidget* parent, const QString& text, const QFont& font = FONT_LABEL(), const QString& color = {}) {
    // An empty colour falls back to the palette's text colour, so callers pass a colour only to
    // override it.
    return make_label(parent, text, font, color.isEmpty() ? sales_color("text") : color);
}

}  // namespace

// ---------------------------------------------------------------- the dialog

SalesDialog::SalesDialog(App& app, QWidget* parent)
    : DocumentDialog(app, parent, InvoiceKind::Sales, QStringLiteral("🛒 BÁN HÀNG"), QStringLiteral("ban")) {
    // The #ban_popup selector limits the background to the dialog, so child widgets keep their own
    // styles.
    setStyleSheet(QStringLiteral("QDialog#ban_popup { background: %1; }").arg(sales_color("bg")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(make_header_strip(this, QStringLiteral("ban_header"), QStringLiteral("🛒 BÁN HÀNG"),
                                       make_font(14, true), sales_color("primary")));
    // Built in this order so that Tab goes from the search bar to the cart.
    const DocumentColors colors = sales_document_colors();
    const DocumentBody body = make_document_body(this);
    QWidget* search_bar = build_search_bar(body.widget);
    QWidget* cards = build_cards(body.widget, colors, &CartProduct::gia_ban);
    // Eight column widths for the cart table, plus the Delete and Backspace keys passed to
    // build_cart.
    QWidget* cart = build_cart(body.widget, colors, QStringLiteral("🛒 GIỎ HÀNG"), {25, 58, 100, 32, 68, 40, 72, 110},
                               {Qt::Key_Delete, Qt::Key_Backspace});
    // Appends to panel_'s column and creates kh_, discount_ and note_, which later calls read.
    add_customer_row();
    body.place(search_bar, cards, cart);
    outer->addWidget(body.widget, 1);

    // Needs kh_ from add_customer_row; it resets the selection to index 0.
    _load_kh_combo();
    barcode_->setFocus(Qt::OtherFocusReason);
}

QWidget* SalesDialog::build_search_bar(QWidget* parent) {
    QHBoxLayout* row = nullptr;
    QFrame* bar = make_add_bar(parent, QStringLiteral("ban_search_bar"), sales_document_colors(), &row);

    const QString bc_caption = QStringLiteral("📷 Mã vạch:");
    barcode_ = make_entry_styled(bar, 14, make_font(13, true));
    barcode_->setObjectName("ban_barcode");
    row->addWidget(link_caption(caption(bar, bc_caption, make_font(9, true), sales_color("warning")), barcode_));
    // The scan runs inside guarded, so a refusal is reported instead of escaping from the
    // returnPressed slot.
    connect(barcode_, &QLineEdit::returnPressed, this, [this] { guarded([this] { _bc_scan(); }); });
    row->addWidget(barcode_);
    row->addSpacing(8);

    const QString sp_caption = QStringLiteral("🔍 SP:");
    QWidget* search = build_search(bar, sp_caption, 18, make_font(13));
    row->addWidget(link_caption(caption(bar, sp_caption), search));
    row->addWidget(search, 1);

    // The quantity is limited to 1 through 9999 and starts at 1.
    qty_ = make_qty_spinbox(bar, 1, 9999, 1, 4, make_font(13));
    row->addWidget(link_caption(caption(bar, QStringLiteral("SL:")), qty_));
    row->addWidget(qty_);
    row->addWidget(make_btn(bar, QStringLiteral("➕ THÊM"), [this] { _add_to_cart(); }, "primary", 10));
    row->addWidget(make_btn(bar, QStringLiteral("➕ SP Mới"), [this] { _quick_add_sp(); },
                            "success", 10, FONT_TABLE()));
    return bar;
}

void SalesDialog::add_customer_row() {
    QFrame* panel = panel_.frame;
    QVBoxLayout* col = panel_.column;
    auto* separator = new QFrame(panel);
    separator->setObjectName("ban_separator");
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("QFrame#ban_separator { background: %1; border: none; }").arg(sales_color("border")));
    col->addWidget(separator);

    auto* kh_row = new QHBoxLayout();
    kh_row->setContentsMargins(8, 2, 8, 0);
    kh_row->setSpacing(6);
    kh_ = make_readonly_combo(panel, QStringLiteral("KH:"), {KHACH_LE}, 18);
    kh_->setObjectName("ban_kh");
    kh_row->addWidget(link_caption(caption(panel, QStringLiteral("KH:")), kh_));
    kh_row->addWidget(kh_);
    kh_row->addWidget(make_btn(panel, QStringLiteral("➕ Thêm KH"), [this] { _quick_add_kh(); },
                               "info", 10, FONT_TABLE()));
    discount_ = make_form_entry(panel, QStringLiteral("Giảm%:"), 4);
    discount_->setText(QStringLiteral("0"));
    kh_row->addWidget(link_caption(caption(panel, QStringLiteral("Giảm%:")), discount_));
    kh_row->addWidget(discount_);
    note_ = make_form_entry(panel, QStringLiteral("Ghi chú:"), 14);
    kh_row->addWidget(link_caption(caption(panel, QStringLiteral("Ghi chú:")), note_));
    kh_row->addWidget(note_);
    kh_row->addStretch(1);
    col->addLayout(kh_row);
}

// ---------------------------------------------------------------- the cart

void SalesDialog::_add_to_cart() {
    const QString code = search_->get();
    // An empty product field does nothing and shows nothing.
    if (code.isEmpty()) return;
    const qint64 quantity = parse_quantity(qty_->text());
    // If this lookup throws, the lines below never run, so the code and quantity stay in their
    // fields for correction.
    const CartProduct product = product_for_code(code);
    const double price =
        unit_price(parse_partner_choice(kh_->currentText()).id, {product.gia_ban, product.gia_si, product.gia_dai_ly});
    add_to_sales_cart(cart_, product, quantity, price);
    _refresh_cart();
    // After a successful add, the fields are reset to an empty code and a quantity of 1, ready for
    // the next product.
    search_->set(QString());
    qty_->set_text(QStringLiteral("1"));
    search_->focus_set();
}

void SalesDialog::take_product(const QString& ma_sp) {
    search_->set(ma_sp);
    // Wrapped in guarded because, unlike the button, this caller has no guard of its own.
    guarded([this] { _add_to_cart(); });
}

void SalesDialog::_bc_scan() {
    // Trimmed so that stray whitespace around a scanned code does not break the lookup; a blank
    // scan returns without clearing the field.
    const QString code = barcode_->text().trimmed();
    if (code.isEmpty()) return;
    guarded([&] {
        const CartProduct product = product_for_barcode(code);
        // The product is routed through the search field so that barcode and typed code share one
        // pricing and cart path.
        search_->set(product.ma_sp);
        _add_to_cart();
    });
    // Ready for the next scan whatever became of this one.
    barcode_->clear();
    // These lines run even when the lookup or the add failed inside guarded.
    barcode_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- card line and quick-add product

KeyDialog* SalesDialog::_quick_add(const QString& ma, double gia) { return open_card_line(ma, gia); }

KeyDialog* SalesDialog::_quick_add_sp() { return open_quick_product(&QuickProduct::gia_ban); }

// ---------------------------------------------------------------- customers

void SalesDialog::_load_kh_combo() {
    // Blocks the combo's signals while it is cleared and refilled, so listeners never see the
    // temporary empty state.
    const QSignalBlocker block(kh_);
    kh_->clear();
    kh_->addItems(customer_choices());
    // Always returns to the first entry, so after a quick add the new customer is not selected by
    // itself.
    kh_->setCurrentIndex(0);
}

KeyDialog* SalesDialog::_quick_add_kh() {
    const QuickPartnerForm form{QStringLiteral("ban_quick_kh"), QStringLiteral("➕ Thêm KH nhanh"),
                                QStringLiteral("➕ THÊM KHÁCH HÀNG"), QStringLiteral("Tên KH:"), QSize(380, 280), 24};
    return open_quick_partner_dialog(
        this, form, [](const QString& ten, const QString& sdt, const QString& dia_chi) { customer_quick_add(ten, sdt, dia_chi); },
        [this](bool stored, const QString& name) {
            // The new customer must be picked from the list.
            _load_kh_combo();
            // The combo is reloaded whether or not the customer was stored; only the status
            // message depends on it.
            if (stored) status(QStringLiteral("✅ Đã thêm KH: %1").arg(name), "success");
        });
}

// ---------------------------------------------------------------- save and payment

double SalesDialog::discount_pct() const { return parse_discount_pct(discount_->text()); }

std::optional<SaveResult> SalesDialog::_save(const Tender& paid) {
    // Stays empty when save_sale throws inside guarded, and the caller sees that as a failed save.
    std::optional<SaveResult> result;
    guarded([&] {
        SaleInput in;
        in.cart = cart_;
        in.customer = parse_partner_choice(kh_->currentText());
        // With an empty cart the discount field is ignored and sent as 0.
        in.discount_pct = cart_.empty() ? 0 : discount_pct();
        in.note = note_->text();
        in.paid = paid;
        result = save_sale(in);
    });
    // Ready for the next sale to the same customer at the same discount.
    if (result) after_save(*result, QStringLiteral("refresh_ban_tab"));
    // The receipt prints while the next customer is served.
    if (result) guarded([&] {
        // The print runs in a separate guarded block, so a print failure is reported without
        // changing the returned result.
        if (load_print_settings().auto_print_receipt) print_receipt(app_, result->ma_hd, /*at_sale=*/true);
    });
    return result;
}

}  // namespace kova::ui
