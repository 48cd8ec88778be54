#include "ui/trading/purchase_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/common/errors.h"
#include "core/masterdata/lookup.h"
#include "core/masterdata/suppliers.h"
#include "core/trading/payment.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/payment_dialog.h"

namespace kova::ui {

namespace {

QLabel* caption(QWidget* parent, const QString& text) { return make_label(parent, text, FONT_LABEL(), color_hex("text")); }

}  // namespace

PurchaseDialog::PurchaseDialog(App& app, QWidget* parent)
    : KeyDialog(parent, QStringLiteral("➕ Tạo Đơn Nhập Hàng"), QStringLiteral("nhap_popup")), app_(app) {
    escape_closes = false;  // a stray Escape must not throw the cart away
    resize(1400, 900);
    setStyleSheet(QStringLiteral("QDialog#nhap_popup { background: %1; }").arg(color_hex("bg_main")));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(make_header_strip(this, QStringLiteral("nhap_header"), QStringLiteral("➕ TẠO ĐƠN NHẬP HÀNG"),
                                       FONT_TITLE(), color_hex("primary")));
    // Built in this order so that Tab goes supplier, note, add bar, cart.
    outer->addWidget(build_supplier_row(this));
    QWidget* add_bar = build_add_bar(this);
    const DocumentColors colors = theme_document_colors();
    CardGrid grid = make_card_grid(this, QStringLiteral("nhap"), colors, &CartProduct::gia_nhap,
                                   [this](const QString& ma, double gia) { _quick_add(ma, gia); });
    cards_ = grid.cards;
    panel_ = make_cart_panel(this, QStringLiteral("nhap"), colors, QStringLiteral("🛒 GIỎ HÀNG NHẬP"),
                             {25, 68, 125, 32, 68, 40, 72, 110}, {Qt::Key_Delete},
                             {[this] { _del_cart(); }, [this] { _clear_cart(); }, [this] { _save(0); },
                              [this] { _payment(); }});
    outer->addWidget(make_document_body(this, add_bar, grid.box, panel_.frame), 1);

    _load_ncc_combo();
    search_->focus_set();
}

QWidget* PurchaseDialog::build_supplier_row(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 0);
    row->setSpacing(6);
    row->addWidget(caption(box, QStringLiteral("NCC:")));
    ncc_ = make_readonly_combo(box, QStringLiteral("NCC:"), {}, 28);
    ncc_->setObjectName("nhap_ncc");
    row->addWidget(ncc_);
    row->addWidget(make_btn(box, QStringLiteral("➕ Thêm NCC"), [this] { run_trading([this] { _quick_add_ncc(); }); },
                            "info", 11, FONT_TABLE()));
    row->addSpacing(12);
    row->addWidget(caption(box, QStringLiteral("Ghi chú:")));
    note_ = make_form_entry(box, QStringLiteral("Ghi chú:"), 15);
    row->addWidget(note_);
    row->addStretch(1);
    return box;
}

QWidget* PurchaseDialog::build_add_bar(QWidget* parent) {
    QHBoxLayout* row = nullptr;
    QFrame* bar = make_add_bar(parent, QStringLiteral("nhap_add_bar"), theme_document_colors(), &row);
    const auto add = [this] { run_trading([this] { _add_to_cart(); }); };

    const QString sp_caption = QStringLiteral("Mã SP:");
    row->addWidget(caption(bar, sp_caption));
    search_ = new AutocompleteEntry(bar, _ac_query_sanpham, {}, 16, FONT_LABEL(), QStringLiteral("Gõ mã/tên SP..."));
    search_->setObjectName("nhap_search");
    search_->line_edit()->setAccessibleName(caption_name(sp_caption));
    // Enter adds what the field holds, never the highlighted suggestion.
    search_->set_enter_handler(add);
    row->addWidget(search_, 1);

    row->addWidget(caption(bar, QStringLiteral("SL:")));
    qty_ = make_qty_spinbox(bar, 1, 9999, 1, 4);
    qty_->field()->setAccessibleName(QStringLiteral("SL"));
    row->addWidget(qty_);

    row->addWidget(caption(bar, QStringLiteral("Giá:")));
    price_ = make_entry_styled(bar, 12);
    price_->setAccessibleName(QStringLiteral("Giá"));
    // The price is the last thing typed for a line, so Enter there adds it too.
    connect(price_, &QLineEdit::returnPressed, this, add);
    row->addWidget(price_);

    row->addWidget(make_btn(bar, QStringLiteral("➕ Thêm"), add, "success", 8));
    row->addWidget(make_btn(bar, QStringLiteral("➕ SP Mới"), [this] { run_trading([this] { _quick_add_sp_nhap(); }); },
                            "success", 10, FONT_TABLE()));
    return bar;
}

void PurchaseDialog::status(const QString& message, const char* color_name) {
    app_.set_status(message, color_hex(QString::fromLatin1(color_name)));
}

// ---------------------------------------------------------------- suppliers

void PurchaseDialog::_load_ncc_combo() {
    QStringList choices;
    for (const SupplierRecord& s : suppliers_search(QString()))
        choices << QString::number(s.id) + QStringLiteral(": ") + s.ten_ncc;
    const QSignalBlocker block(ncc_);
    ncc_->clear();
    ncc_->addItems(choices);
    ncc_->setCurrentIndex(choices.isEmpty() ? -1 : 0);
}

KeyDialog* PurchaseDialog::_quick_add_ncc() {
    const QuickPartnerForm form{QStringLiteral("nhap_quick_ncc"), QStringLiteral("➕ Thêm NCC nhanh"),
                                QStringLiteral("➕ THÊM NHÀ CUNG CẤP"), QStringLiteral("Tên NCC:"), QSize(360, 240), 22};
    return open_quick_partner_dialog(
        this, form,
        [](const QString& ten, const QString& sdt, const QString& dia_chi) {
            // _save_ncc
            if (ten.isEmpty()) throw UserError(QStringLiteral("Lỗi"), QStringLiteral("⚠️ Nhập tên NCC!"));
            supplier_add({ten, sdt, {}, {}, dia_chi});
        },
        [this](bool stored, const QString& name) {
            // The list starts again at its first supplier by name, which need not be the new one.
            _load_ncc_combo();
            if (stored) status(QStringLiteral("✅ Đã thêm NCC: %1").arg(name), "success");
        });
}

// ---------------------------------------------------------------- the cart

void PurchaseDialog::_refresh_cart() { show_cart(panel_, cart_); }

void PurchaseDialog::_add_to_cart() {
    const QString code = search_->get();
    if (code.isEmpty()) return;
    const qint64 quantity = parse_quantity(qty_->text());
    const double price = parse_purchase_price(price_->text());
    add_to_purchase_cart(cart_, product_for_code(code), quantity, price);
    _refresh_cart();
    search_->set(QString());
    price_->clear();
    qty_->set_text(QStringLiteral("1"));
    search_->focus_set();
}

void PurchaseDialog::_del_cart() {
    if (erase_selected_line(panel_, cart_)) _refresh_cart();
}

void PurchaseDialog::_clear_cart() {
    cart_.clear();
    _refresh_cart();
}

KeyDialog* PurchaseDialog::_quick_add(const QString& ma, double gia_nhap) {
    const auto product = find_product_by_code(ma);
    if (!product) return nullptr;
    return open_line_dialog(this, InvoiceKind::Purchase, QStringLiteral("nhap_line_dialog"), *product,
                            quantity_in_cart(cart_, product->id), gia_nhap, [this, p = *product](const LineValues& v) {
                                // _apply
                                add_to_purchase_cart(cart_, p, v.so_luong, v.don_gia);
                                _refresh_cart();
                            });
}

KeyDialog* PurchaseDialog::_quick_add_sp_nhap() {
    return open_quick_product_dialog(this, QStringLiteral("nhap_quick_sp"), [this](const QuickProduct& p) {
        // _save_sp_nhap: the product starts without stock; saving the purchase brings it in.
        status(QStringLiteral("✅ Đã thêm SP: %1 - %2").arg(p.ma_sp, p.ten_sp), "success");
        cart_.push_back(make_cart_line(p.id, p.ma_sp, p.ten_sp, 1, p.gia_nhap, p.thue_vat));
        _refresh_cart();
    });
}

// ---------------------------------------------------------------- save and payment

std::optional<SaveResult> PurchaseDialog::_save(double paid) {
    std::optional<SaveResult> result;
    run_trading([&] {
        PurchaseInput in;
        in.cart = cart_;
        in.supplier = parse_partner_choice(ncc_->currentText());
        in.note = note_->text();
        in.paid = paid;
        result = save_purchase(in);
    });
    if (!result) return result;
    // Ready for the next delivery of the same supplier.
    cart_.clear();
    _refresh_cart();
    note_->clear();
    status(QStringLiteral("✅ Đã lưu đơn %1").arg(result->ma_hd), "success");
    refresh_after_posting(app_, QStringLiteral("refresh_nhap_tab"));
    refresh_after_posting(app_, QStringLiteral("refresh_dashboard"));
    return result;
}

PaymentDialog* PurchaseDialog::_payment() {
    const InvoiceAmounts amounts = payment_amounts(InvoiceKind::Purchase, cart_);
    auto* dlg = new PaymentDialog(
        this, InvoiceKind::Purchase, amounts, 0, [this](double paid) { return _save(paid); },
        [this](const SaveResult& r) {
            close();
            dialogs().info(QStringLiteral("✅"), r.confirmation);
        });
    dlg->show();
    dlg->activateWindow();
    dlg->amount_field()->setFocus(Qt::OtherFocusReason);
    return dlg;
}

}  // namespace kova::ui
