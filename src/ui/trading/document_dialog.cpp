/*
 * Implements what the sales and purchase dialogs share. The builders wire the search field, card
 * grid and cart panel to members that change cart_, and each change ends in _refresh_cart, which
 * redraws the panel from cart_. Card clicks and quick-add open child dialogs whose callbacks add
 * lines to cart_. _payment computes the amounts and opens a PaymentDialog whose callbacks call the
 * subclass's _save and then close this dialog. After a stored save, after_save empties the cart
 * and note and reloads the affected lists.
 */
#include "ui/trading/document_dialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>

#include "core/masterdata/lookup.h"
#include "core/trading/payment.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/payment_dialog.h"

namespace kova::ui {

DocumentDialog::DocumentDialog(App& app, QWidget* parent, InvoiceKind kind, const QString& title, const QString& prefix)
    : KeyDialog(parent, title, prefix + QStringLiteral("_popup")), app_(app), kind_(kind), prefix_(prefix) {
    escape_closes = false;  // a stray Escape must not throw the cart away
    // The question has text only while the cart holds lines.
    close_question = [this] { return cart_.empty() ? QString() : QStringLiteral("Đóng và bỏ giỏ hàng đang có?"); };
    fit_window(this, QSize(1400, 900));
}

AutocompleteEntry* DocumentDialog::build_search(QWidget* bar, const QString& caption, int width_chars, const QFont& font) {
    search_ = new AutocompleteEntry(bar, _ac_query_sanpham, {}, width_chars, font, QStringLiteral("Gõ mã/tên SP..."));
    search_->setObjectName(prefix_ + QStringLiteral("_search"));
    search_->line_edit()->setAccessibleName(caption_name(caption));
    // Return runs the subclass's _add_to_cart inside guarded.
    search_->set_enter_handler([this] { guarded([this] { _add_to_cart(); }); });
    return search_;
}

QGroupBox* DocumentDialog::build_cards(QWidget* parent, const DocumentColors& colors, double CartProduct::*price) {
    // A card click passes the product code and the price the card shows.
    CardGrid grid = make_card_grid(parent, prefix_, colors, price,
                                   [this](const QString& ma, double gia) { open_card_line(ma, gia); });
    cards_ = grid.cards;
    return grid.box;
}

QFrame* DocumentDialog::build_cart(QWidget* parent, const DocumentColors& colors, const QString& caption,
                                   const std::vector<int>& widths, std::vector<int> remove_keys) {
    panel_ = make_cart_panel(parent, prefix_, colors, caption, widths, std::move(remove_keys),
                             {[this] { _del_cart(); }, [this] { _clear_cart(); }, [this] { _save(0); },
                              [this] { _payment(); }});
    panel_.tree.view->set_empty_text(
        kind_ == InvoiceKind::Sales
            ? QStringLiteral("🛒 Giỏ hàng trống. Quét mã vạch, gõ mã/tên SP rồi bấm \"➕ THÊM\", hoặc bấm vào thẻ sản phẩm.")
            : QStringLiteral("🛒 Chưa có hàng nhập. Gõ mã SP, số lượng, giá rồi bấm \"➕ Thêm\", hoặc bấm vào thẻ sản phẩm."));
    return panel_.frame;
}

void DocumentDialog::status(const QString& message, const char* color_name) {
    app_.set_status(message, color_hex(QString::fromLatin1(color_name)));
}

// ---------------------------------------------------------------- the cart

void DocumentDialog::_refresh_cart() { show_cart(panel_, cart_); }

void DocumentDialog::_del_cart() {
    // The panel is redrawn only when a line was actually erased.
    if (erase_selected_line(panel_, cart_)) _refresh_cart();
}

void DocumentDialog::_clear_cart() {
    cart_.clear();
    _refresh_cart();
}

KeyDialog* DocumentDialog::open_card_line(const QString& ma, double price) {
    const auto product = find_product_by_code(ma);
    if (!product) return nullptr;
    // Nothing left to sell is said at once, not after a quantity was asked for: the add's own
    // stock check, for one unit, on a copy of the cart.
    if (kind_ == InvoiceKind::Sales) {
        Cart probe = cart_;
        // Only the copy is touched; cart_ stays unchanged whatever the check finds.
        add_to_sales_cart(probe, *product, 1, price);
    }
    return open_line_dialog(this, kind_, prefix_ + QStringLiteral("_line_dialog"), *product,
                            quantity_in_cart(cart_, product->id), price, [this, p = *product](const LineValues& v) {
                                // Sales check the stock again: the cart may have changed meanwhile.
                                if (kind_ == InvoiceKind::Sales)
                                    add_to_sales_cart(cart_, p, v.so_luong, v.don_gia);
                                else
                                    add_to_purchase_cart(cart_, p, v.so_luong, v.don_gia);
                                _refresh_cart();
                            });
}

KeyDialog* DocumentDialog::open_quick_product(double QuickProduct::*price) {
    return open_quick_product_dialog(this, prefix_ + QStringLiteral("_quick_sp"), [this, price](const QuickProduct& p) {
        status(QStringLiteral("✅ Đã thêm SP: %1 - %2").arg(p.ma_sp, p.ten_sp), "success");
        // No stock yet: a sale of it is refused until goods are received; a purchase brings them.
        cart_.push_back(make_cart_line(p.id, p.ma_sp, p.ten_sp, 1, p.*price, p.thue_vat));
        _refresh_cart();
    });
}

// ---------------------------------------------------------------- save and payment

void DocumentDialog::after_save(const SaveResult& result, const QString& list_refresh) {
    cart_.clear();
    _refresh_cart();
    note_->clear();
    status(QStringLiteral("✅ Đã lưu đơn %1").arg(result.ma_hd), "success");
    // The given list and the dashboard are each reloaded so they show the newly posted invoice.
    refresh_after_posting(app_, list_refresh);
    refresh_after_posting(app_, QStringLiteral("refresh_dashboard"));
}

PaymentDialog* DocumentDialog::_payment() {
    // An empty cart is refused before the discount is read.
    const double pct = cart_.empty() ? 0 : discount_pct();
    // The amounts are computed once here and handed to the payment dialog.
    const InvoiceAmounts amounts = payment_amounts(kind_, cart_, pct);
    // The payment runs from inside event loops of boxes; this dialog is reached through a guard.
    const QPointer<DocumentDialog> self(this);
    auto* dlg = new PaymentDialog(
        this, kind_, amounts, pct,
        [self](const Tender& paid) -> std::optional<SaveResult> { return self ? self->_save(paid) : std::nullopt; },
        [self](const SaveResult& r) {
            // Closes this dialog only if it still exists; the confirmation text is shown either
            // way.
            if (self) self->close();
            dialogs().info(QStringLiteral("✅"), r.confirmation);
        });
    dlg->show();
    dlg->activateWindow();
    // Focus goes to the amount field so the amount can be typed at once.
    dlg->amount_field()->setFocus(Qt::OtherFocusReason);
    return dlg;
}

}  // namespace kova::ui
