/*
 * The quotation feature: QuotationDialog collects a customer, an expiry, a discount, a note and a
 * cart of offered lines and stores them through save_quotation, while QuotationPage lists stored
 * quotations and views, converts to a sale or deletes the selected one. The dialog keeps cart_ as
 * the source of truth and rebuilds its table and totals from it after every change. The page
 * reloads through _bg_refresh, which keeps the selected quotation selected. QuotationMixin creates
 * the page when the "build_quotation" operation runs and registers the page's other operations by
 * name against page_.
 */
#include "ui/trading/quotation_page.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <optional>

#include "core/masterdata/customers.h"
#include "core/masterdata/lookup.h"
#include "core/store/money.h"
#include "core/trading/quotations.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/document_parts.h"
#include "ui/trading/invoice_dialog.h"

namespace kova::ui {

// ---------------------------------------------------------------- dialog

QuotationDialog::QuotationDialog(App& app, QWidget* parent)
    : KeyDialog(parent, QStringLiteral("📋 Tạo Báo Giá"), QStringLiteral("bg_popup")), app_(app) {
    // Sizes the dialog from an 800×650 request.
    fit_window(this, QSize(800, 650));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(make_header_strip(this, QStringLiteral("bg_header"), QStringLiteral("📋 TẠO BÁO GIÁ"), FONT_TITLE(),
                                       color_hex("primary")));
    auto* col = new QVBoxLayout();
    col->setContentsMargins(16, 10, 16, 12);
    col->setSpacing(8);
    outer->addLayout(col, 1);

    auto* top = new QHBoxLayout();
    kh_ = make_readonly_combo(this, QStringLiteral("KH:"), customer_choices(), 22);
    add_captioned(top, this, QStringLiteral("KH:"), kh_);
    expiry_ = make_form_entry(this, QStringLiteral("Hạn đến:"), 12);
    // The expiry starts at default_expiry(), so a quotation can be saved without typing a date.
    expiry_->setText(default_expiry());
    add_captioned(top, this, QStringLiteral("Hạn đến:"), expiry_);
    discount_ = make_form_entry(this, QStringLiteral("Giảm%:"), 5);
    // Starts at "0" so the first total is computed without a discount.
    discount_->setText(QStringLiteral("0"));
    add_captioned(top, this, QStringLiteral("Giảm%:"), discount_);
    // The totals are what the offer charges, so they follow the discount as it is typed.
    connect(discount_, &QLineEdit::textChanged, this, [this] { _refresh_totals(); });
    note_ = make_form_entry(this, QStringLiteral("Ghi chú:"), 15);
    add_captioned(top, this, QStringLiteral("Ghi chú:"), note_);
    top->addStretch(1);
    col->addLayout(top);

    auto* box = new QFrame(this);
    box->setObjectName("bg_add_row");
    box->setStyleSheet(QStringLiteral("QFrame#bg_add_row { background: white; border: 1px solid %1; }").arg(color_hex("border")));
    auto* add = new QHBoxLayout(box);
    add->setContentsMargins(8, 6, 8, 6);
    product_ = new AutocompleteEntry(box, _ac_query_sanpham, {}, 16, FONT_LABEL(), QStringLiteral("Gõ mã SP..."));
    // Enter in the product field adds the line, like the "➕ Thêm" button below.
    product_->set_enter_handler([this] { guarded([this] { _add(); }); });
    add_captioned(add, box, QStringLiteral("SP:"), product_);
    qty_ = make_qty_spinbox(box, 1, 9999, 1, 4);
    add_captioned(add, box, QStringLiteral("SL:"), qty_);
    price_ = make_amount_entry(box, 12);
    // A fixed size policy keeps the price entry at its own width instead of stretching.
    price_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    add_captioned(add, box, QStringLiteral("Giá:"), price_);
    add->addWidget(make_btn(box, QStringLiteral("➕ Thêm"), [this] { _add(); }, "success", 8));
    add->addStretch(1);
    col->addWidget(box);

    tree_ = make_tree(this, {"#", "Mã SP", "Tên SP", "SL", "Đơn giá", "Thành tiền"}, {30, 100, 200, 50, 100, 120},
                      Qt::AlignCenter, QStringLiteral("Hàng báo giá"));
    tree_.view->set_empty_text(QStringLiteral("Báo giá chưa có hàng. Gõ mã SP, số lượng, giá rồi bấm \"➕ Thêm\"."));
    col->addWidget(tree_.container, 1);
    // The label starts blank and is filled by the first _refresh_totals, after a line is added or
    // the discount is edited.
    total_ = make_label(this, QString(), make_font(13, true), color_hex("danger"));
    col->addWidget(total_);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_btn(this, QStringLiteral("🗑️ Xóa dòng"), [this] { _del_line(); }, "danger", 11));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("💾 Lưu Báo Giá"), [this] { _save_bg(); }, "success", 16,
                                make_font(11, true)));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Hủy"), [this] { close(); }, "warning", 10));
    col->addLayout(buttons);
}

void QuotationDialog::_add() {
    // When the code, quantity or price does not parse, add_quotation_line returns false and
    // nothing is reset, so the user can correct the fields.
    if (!add_quotation_line(cart_, product_->get(), qty_->text(), price_->text())) return;
    _refresh_cart();
    // The row is reset for the next line: empty product, empty price, quantity 1, focus back on
    // the product.
    product_->set(QString());
    price_->clear();
    qty_->set_text(QStringLiteral("1"));
    product_->focus_set();
}

void QuotationDialog::_del_line() {
    const auto row = tree_.view->selected_row();
    // Table row i is always built from cart_[i], so the selected row indexes the cart; a missing
    // selection or a row past the end does nothing.
    if (!row || *row >= int(cart_.size())) return;
    cart_.erase(cart_.begin() + *row);
    _refresh_cart();
}

void QuotationDialog::_refresh_cart() {
    // The whole table is rebuilt from cart_ on each call; the builder is sized for every line and
    // commit publishes them together.
    TableModel::Builder b = tree_.model->builder(qsizetype(cart_.size()));
    for (size_t i = 0; i < cart_.size(); ++i) {
        const CartLine& l = cart_[i];
        // Numbering is 1-based: the first cart line (i = 0) shows "1".
        b.add({QString::number(i + 1), l.ma_sp, l.ten_sp, QString::number(l.so_luong), format_money(l.don_gia),
               format_money(l.thanh_tien)});
    }
    b.commit();
    // Totals are recomputed from the new cart so they never lag behind the lines.
    _refresh_totals();
}

// The discount goes over as raw text; quotation_total_text parses it along with summing the cart.
void QuotationDialog::_refresh_totals() { set_live_text(total_, quotation_total_text(cart_, discount_->text())); }

void QuotationDialog::_save_bg() {
    QuotationInput in;
    in.cart = cart_;
    in.customer_choice = kh_->currentText();
    in.discount = discount_->text();
    in.expiry = expiry_->text();
    in.note = note_->text();
    // A refusal or a store failure is shown and the dialog stays open with its lines.
    guarded([&] {
        // Closing, reloading the list and the box happen only after save_quotation returns, in
        // that order, so the box appears over a refreshed page.
        const QuotationSaved saved = save_quotation(in);
        close();
        // "_bg_refresh" is the operation name QuotationMixin registers for the page's reload.
        refresh_after_posting(app_, QStringLiteral("_bg_refresh"));
        dialogs().info(QStringLiteral("✅"), saved.message);
    });
}

// ---------------------------------------------------------------- page

QuotationPage::QuotationPage(App& app) : QWidget(app.page_frame(QStringLiteral("quotation"))), app_(app) {
    setObjectName("quotation_page");
    QVBoxLayout* column = fill_frame_with_page(this, QStringLiteral("📋 BÁO GIÁ"));
    auto* bar = new QHBoxLayout();
    bar->addWidget(make_btn(this, QStringLiteral("➕ Tạo Báo Giá Mới"), [this] { _open_bg_popup(); }, "success", 20,
                            make_font(11, true)));
    bar->addStretch(1);
    column->addLayout(bar);

    tree_ = make_tree(this, {"Mã BG", "Ngày", "KH", "Tổng tiền", "HH", "Trạng thái"}, {120, 100, 160, 120, 100, 90},
                      Qt::AlignCenter, QStringLiteral("Báo giá"));
    tree_.view->set_empty_text(QStringLiteral("Chưa có báo giá nào. Bấm \"➕ Tạo Báo Giá Mới\" để lập báo giá."));
    // Double-clicking a quotation opens the same view as "📋 Xem & In".
    connect(tree_.view, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { _bg_view(); }); });
    column->addWidget(tree_.container, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_btn(this, QStringLiteral("📋 Xem & In"), [this] { _bg_view(); }, "primary", 12));
    buttons->addWidget(make_btn(this, QStringLiteral("📤 Chuyển Đơn Bán"), [this] { _bg_to_sale(); }, "success", 16));
    buttons->addWidget(make_btn(this, QStringLiteral("🗑️ Xóa"), [this] { _bg_delete(); }, "danger", 10));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("🔄 Làm mới"), [this] { _bg_refresh(); }, "info", 12));
    column->addLayout(buttons);
}

void QuotationPage::_bg_refresh() {
    // The quotation worked on stays selected, so converting it again is one click.
    const auto row = tree_.view->selected_row();
    // Keeps the row's id, not its index, so after the reload find_id relocates the same quotation
    // even if its position changed.
    const QVariant kept = row ? tree_.model->id(*row) : QVariant();
    fill_striped(*tree_.model, list_quotations());
    // When the kept quotation is gone from the new list, or nothing was selected, no row is
    // selected.
    if (const auto at = kept.isValid() ? tree_.model->find_id(kept) : std::nullopt) tree_.view->select_row(*at);
}

QuotationDialog* QuotationPage::_open_bg_popup() {
    auto* dlg = new QuotationDialog(app_, &app_);
    dlg->show();
    dlg->activateWindow();
    dlg->product_field()->focus_set();
    return dlg;
}

std::optional<QString> QuotationPage::selected_number() const {
    const auto row = tree_.view->selected_row();
    if (!row) return std::nullopt;
    // Column 0 is "Mã BG", the quotation number that converting and deleting work by; viewing
    // works by the model id instead.
    return tree_.model->value(*row, 0);
}

InvoiceDialog* QuotationPage::_bg_view() {
    const auto row = tree_.view->selected_row();
    if (!row) return nullptr;
    // The print preview is looked up by the row's model id, read as an integer.
    return show_invoice_dialog(app_, DocKind::Quotation, tree_.model->id(*row).toLongLong());
}

void QuotationPage::_bg_to_sale() {
    const auto ma_bg = selected_number();
    if (!ma_bg) return;
    guarded([&] {
        const auto state = quotation_state(*ma_bg);
        // Asks only when the stored state says the quotation was converted already; a "No" stops
        // here, and a missing state converts without asking.
        if (state && state->converted &&
            !dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận"), convert_again_question()))
            return;
        const QuotationConverted done = convert_quotation(*ma_bg);
        // The quotation list, the sales list and the dashboard are reloaded before the status line
        // and box report the result.
        _bg_refresh();
        refresh_after_posting(app_, QStringLiteral("refresh_ban_tab"));
        refresh_dashboard(app_);
        status(app_, "✅ " + done.message, "success");  // over what the list reloads wrote
        dialogs().info(QStringLiteral("✅"), done.message);
    });
}

void QuotationPage::_bg_delete() {
    const auto ma_bg = selected_number();
    if (!ma_bg) return;
    // A "No" at the confirmation leaves the quotation and the list untouched.
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), delete_quotation_question())) return;
    guarded([&] { delete_quotation(*ma_bg); });
    // The list is reloaded even when the guarded delete did not complete, so it shows what the
    // store holds.
    _bg_refresh();
}

void QuotationMixin::register_operations(App& app) {
    // page_ stays null until "build_quotation" runs; the operations below are registered against
    // it beforehand.
    app.register_operation(QStringLiteral("build_quotation"), [this, &app] { page_ = new QuotationPage(app); });
    on_page(app, page_, QStringLiteral("_bg_refresh"), [](QuotationPage& p) { p._bg_refresh(); });
    on_page(app, page_, QStringLiteral("_open_bg_popup"), [](QuotationPage& p) { p._open_bg_popup(); });
    on_page(app, page_, QStringLiteral("_bg_view"), [](QuotationPage& p) { p._bg_view(); });
    on_page(app, page_, QStringLiteral("_bg_to_sale"), [](QuotationPage& p) { p._bg_to_sale(); });
    on_page(app, page_, QStringLiteral("_bg_delete"), [](QuotationPage& p) { p._bg_delete(); });
}

}  // namespace kova::ui
