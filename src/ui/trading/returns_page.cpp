/*
 * Return notes, both ways: a supplier return dialog that sends back goods of a chosen purchase
 * invoice, a customer return dialog where the quantity of each line of a chosen sales invoice can
 * be edited, and a page with one tab per kind listing stored notes. Both dialogs load their lines
 * with load_return_source and, once the store accepts a note, go through after_return_saved, which
 * closes the dialog and reloads the matching tab's list and the dashboard. ReturnsMixin builds the
 * page when "build_returns" runs and registers four operations for each tab, named with "nhap" for
 * suppliers and "ban" for customers.
 */
#include "ui/trading/returns_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/common/clock.h"
#include "core/masterdata/customers.h"
#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/document_parts.h"

namespace kova::ui {

namespace {

// Every ReturnKind other than Supplier is handled as the customer side by these helpers.
bool supplier(ReturnKind kind) { return kind == ReturnKind::Supplier; }
// These are operation names ReturnsMixin registers, so a save or delete reloads only the tab of
// that kind.
QString list_refresh(ReturnKind kind) {
    return supplier(kind) ? QStringLiteral("_refresh_ret_nhap") : QStringLiteral("_refresh_ret_ban");
}

// The dialog's own heading: FONT_TITLE in a theme colour.
QLabel* heading(QWidget* parent, const QString& text, const char* color) {
    // The colour comes in as a Latin-1 C string and is converted before the theme lookup.
    QLabel* l = make_label(parent, text, FONT_TITLE(), color_hex(QString::fromLatin1(color)));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Appends a new row to the column and hands it back for filling; rows appear in the order they are
// made.
QHBoxLayout* row_in(QVBoxLayout* col) {
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    col->addLayout(row);
    return row;
}

// A return dialog over the main window, with its column.
QVBoxLayout* open_column(KeyDialog* dlg, QSize size, const QString& title, const char* color) {
    // The column layout is installed on the dialog itself, under a centred heading.
    fit_window(dlg, size);
    auto* col = new QVBoxLayout(dlg);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    col->addWidget(heading(dlg, title, color));
    return col;
}

// "💾 Lưu phiếu trả" and "❌ Hủy".
void add_save_buttons(KeyDialog* dlg, QVBoxLayout* col, std::function<void()> save) {
    QHBoxLayout* row = row_in(col);
    row->addStretch(1);
    // The save action is moved into the button; the cancel button only closes the dialog.
    row->addWidget(make_btn(dlg, QStringLiteral("💾 Lưu phiếu trả"), std::move(save), "success", 18));
    row->addWidget(make_btn(dlg, QStringLiteral("❌ Hủy"), [dlg] { dlg->close(); }, "danger", 10));
    row->addStretch(1);
}

// "Tổng tiền hàng trả: {money}" under a return dialog's cart.
void show_return_total(QLabel* total, const ReturnCart& cart) {
    // The total is recomputed from the whole cart each time, through return_total.
    set_live_text(total, "Tổng tiền hàng trả: " + format_money(return_total(cart)));
}
QLabel* add_return_total(QWidget* dlg, QVBoxLayout* col) {
    QLabel* total = make_label(dlg, QString(), make_font(13, true), color_hex("danger"));
    col->addWidget(total);
    // Starts with the empty cart's total, so the label has text before any invoice is loaded.
    show_return_total(total, {});
    return total;
}

void show_over(KeyDialog* dlg) {
    // Shown and then activated, so the new dialog comes to the front.
    dlg->show();
    dlg->activateWindow();
}

// After a stored note: the box, the dialog closes, the tab's list and the dashboard reload.
void after_return_saved(App& app, KeyDialog* dlg, ReturnKind kind, const ReturnSaved& saved) {
    // The dialog closes first, then the tab list and dashboard reload, and the box comes last.
    dlg->close();
    refresh_after_posting(app, list_refresh(kind));
    refresh_dashboard(app);
    dialogs().info(QStringLiteral("✅"), saved.message);
}

}  // namespace

// ---------------------------------------------------------------- supplier return dialog

SupplierReturnDialog::SupplierReturnDialog(App& app, QWidget* parent)
    : KeyDialog(parent, QStringLiteral("📥 Tạo Phiếu Trả Hàng Nhập"), QStringLiteral("ret_nhap_popup")), app_(app) {
    QVBoxLayout* col = open_column(this, QSize(700, 550), QStringLiteral("📥 TRẢ HÀNG NHẬP"), "primary");

    QHBoxLayout* pick = row_in(col);
    // The purchase choices are read once, when the dialog is built.
    invoice_ = make_readonly_combo(this, QStringLiteral("Chọn đơn nhập:"), purchase_return_choices(), 30);
    add_captioned(pick, this, QStringLiteral("Chọn đơn nhập:"), invoice_);
    // activated is emitted for the user's pick, so choosing an invoice loads its lines at once.
    connect(invoice_, &QComboBox::activated, this, [this] { guarded([this] { _load(); }); });
    pick->addWidget(make_btn(this, QStringLiteral("🔄 Tải SP từ đơn nhập"), [this] { _load(); }, "info", 22));
    pick->addStretch(1);
    col->addWidget(make_label(this, QStringLiteral("(Trả lại số còn trả được, tối đa số đang có trong kho)"), FONT_SMALL(),
                              color_hex("text_light")));

    tree_ = make_tree(this, {"Mã SP", "Tên SP", "Đã nhập", "Giá nhập", "Trả lại", "Thành tiền"}, {90, 170, 70, 90, 65, 100},
                      Qt::AlignCenter, QStringLiteral("Hàng trả nhà cung cấp"));
    tree_.view->set_empty_text(QStringLiteral("Chưa có hàng để trả. Chọn đơn nhập rồi bấm \"🔄 Tải SP từ đơn nhập\"."));
    col->addWidget(tree_.container, 1);
    total_ = add_return_total(this, col);
    add_save_buttons(this, col, [this] { _save(); });
}

void SupplierReturnDialog::_load() {
    // The table is emptied first, so a failed lookup leaves no lines from the previous invoice.
    tree_.model->clear();
    // The invoice number is taken from the combo's shown text by number_of_choice.
    source_ = load_return_source(InvoiceKind::Purchase, number_of_choice(invoice_->currentText()));
    // With no source the total shows the empty cart's amount.
    show_return_total(total_, source_ ? source_->lines : ReturnCart{});
    if (!source_) return;
    TableModel::Builder b = tree_.model->builder(qsizetype(source_->lines.size()));
    for (const ReturnLine& l : source_->lines)
        b.add({l.ma_sp, l.ten_sp, QString::number(l.so_luong), format_money(l.don_gia), QString::number(l.sl_tra),
               format_money(l.amount())});
    b.commit();
    // The lines stay shown even when nothing is left to return; the warning names the invoice.
    if (!source_->anything_left()) dialogs().warning(QStringLiteral("Cảnh báo"), nothing_left_text(source_->ma_hd));
}

void SupplierReturnDialog::_save() {
    // Saving needs a loaded invoice with at least one line; otherwise a warning shows and nothing
    // is stored.
    if (!source_ || source_->lines.empty()) {
        dialogs().warning(QStringLiteral("Trống"), QStringLiteral("⚠️ Chọn đơn nhập trước!"));
        return;
    }
    // Only the invoice id is passed to save_supplier_return; the quantities shown in the table are
    // not sent from this dialog.
    guarded([this] { after_return_saved(app_, this, ReturnKind::Supplier, save_supplier_return(source_->invoice_id)); });
}

// ---------------------------------------------------------------- customer return dialog

CustomerReturnDialog::CustomerReturnDialog(App& app, QWidget* parent)
    : KeyDialog(parent, QStringLiteral("📤 Tạo Phiếu Trả Hàng Bán"), QStringLiteral("ret_ban_popup")), app_(app) {
    QVBoxLayout* col = open_column(this, QSize(850, 750), QStringLiteral("📤 TRẢ HÀNG BÁN (KH trả lại)"), "warning");

    QHBoxLayout* first = row_in(col);
    // The return date starts at today's date.
    date_ = new DatePicker(this, today_iso());
    add_captioned(first, this, QStringLiteral("Ngày trả:"), date_);
    // Created empty and filled by _load_kh_combo just below.
    kh_ = make_readonly_combo(this, QStringLiteral("Khách hàng:"), {}, 24);
    add_captioned(first, this, QStringLiteral("  Khách hàng:"), kh_);
    first->addWidget(make_btn(this, QStringLiteral("➕"), [this] { _quick_add_kh(); }, "primary", 4, make_font(8)));
    first->addStretch(1);
    _load_kh_combo();

    QHBoxLayout* second = row_in(col);
    invoice_ = make_readonly_combo(this, QStringLiteral("Chọn đơn bán:"), {}, 34);
    add_captioned(second, this, QStringLiteral("Chọn đơn bán:"), invoice_);
    connect(invoice_, &QComboBox::activated, this, [this] { guarded([this] { _load(); }); });
    // Each edit of this text refilters the sales invoice choices through _search.
    search_ = make_entry_styled(this, 14);
    add_captioned(second, this, QStringLiteral("🔍"), search_);
    search_->setAccessibleName(QStringLiteral("Tìm đơn bán"));
    // textEdited is emitted for user typing, not for setText, so only the user's keystrokes
    // refilter.
    connect(search_, &QLineEdit::textEdited, this, [this] { guarded([this] { _search(); }); });
    second->addStretch(1);

    QHBoxLayout* load = row_in(col);
    load->addWidget(make_btn(this, QStringLiteral("🔄 Tải SP từ đơn bán"), [this] { _load(); }, "info", 22));
    load->addWidget(make_label(this, QStringLiteral(" (Double-click vào số trả để sửa)"), FONT_SMALL(),
                               color_hex("text_light")));
    load->addStretch(1);

    tree_ = make_tree(this, {"Mã SP", "Tên SP", "Đã bán", "Còn trả", "Giá bán", "Trả lại", "T.Tiền"},
                      {90, 170, 65, 65, 90, 65, 100}, Qt::AlignCenter, QStringLiteral("Hàng khách trả"));
    tree_.view->set_empty_text(QStringLiteral("Chưa có hàng khách trả. Chọn đơn bán rồi bấm \"🔄 Tải SP từ đơn bán\"."));
    // A double-click opens the quantity editor for the clicked row.
    connect(tree_.view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { _edit_quantity(index.row()); });
    col->addWidget(tree_.container, 1);
    total_ = add_return_total(this, col);

    QHBoxLayout* third = row_in(col);
    fee_ = make_amount_entry(this, 10);
    fee_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fee starts at "0", so a return without a fee can be saved untouched.
    fee_->setText(QStringLiteral("0"));
    add_captioned(third, this, QStringLiteral("Phí trả hàng:"), fee_);
    note_ = make_form_entry(this, QStringLiteral("Ghi chú:"), 26);
    add_captioned(third, this, QStringLiteral("Ghi chú:"), note_);
    third->addStretch(1);
    add_save_buttons(this, col, [this] { _save(); });

    // The empty search fills the invoice choices with the unfiltered list, and the empty cart
    // draws the table and a zero total.
    _search();
    _refresh_cart();
}

void CustomerReturnDialog::_load_kh_combo() {
    // The shown customer is remembered so the refill keeps it chosen when it is still in the list;
    // findText returns -1 otherwise.
    const QString shown = kh_->currentText();
    const QSignalBlocker block(kh_);
    kh_->clear();
    kh_->addItems(return_customer_choices());
    kh_->setCurrentIndex(kh_->findText(shown));  // nothing chosen unless it was
}

// The invoice choices are replaced by those matching the search text.
void CustomerReturnDialog::_search() { reset_combo_items(invoice_, sales_return_choices(search_->text())); }

void CustomerReturnDialog::_load() {
    // The cart is cleared first, so a failed lookup leaves an empty cart rather than the previous
    // invoice's lines.
    cart_.clear();
    source_ = load_return_source(InvoiceKind::Sales, number_of_choice(invoice_->currentText()));
    if (source_) {
        // cart_ takes its own copy of the lines, and quantity edits go to cart_.
        cart_ = source_->lines;
        if (source_->partner_id) {
            QStringList entries;
            for (int i = 0; i < kh_->count(); ++i) entries << kh_->itemText(i);
            // Finds the combo entry of the invoice's customer by id; -1 leaves the current choice
            // unchanged.
            const int at = choice_index_of_id(entries, *source_->partner_id);
            if (at >= 0) kh_->setCurrentIndex(at);
        }
    }
    _refresh_cart();
    // The warning comes after the cart is redrawn, so the lines are visible behind it.
    if (source_ && !source_->anything_left())
        dialogs().warning(QStringLiteral("Cảnh báo"), nothing_left_text(source_->ma_hd));
}

void CustomerReturnDialog::_refresh_cart() {
    TableModel::Builder b = tree_.model->builder(qsizetype(cart_.size()));
    for (const ReturnLine& l : cart_)
        b.add({l.ma_sp, l.ten_sp, QString::number(l.so_luong), QString::number(l.returnable), format_money(l.don_gia),
               QString::number(l.sl_tra), format_money(l.amount())});
    b.commit();
    show_return_total(total_, cart_);
}

KeyDialog* CustomerReturnDialog::_edit_quantity(int row) {
    // A row outside the cart opens nothing and returns nullptr.
    if (row < 0 || row >= int(cart_.size())) return nullptr;
    auto* dlg = new KeyDialog(this, QStringLiteral("Số lượng trả"), QStringLiteral("ret_qty_popup"));
    dlg->setFixedSize(300, 150);
    auto* col = new QVBoxLayout(dlg);
    QLabel* prompt = make_label(dlg, return_quantity_prompt(cart_[row]), FONT_LABEL());
    prompt->setAlignment(Qt::AlignCenter);
    col->addWidget(prompt);
    QLineEdit* entry = make_entry_styled(dlg, 10, make_font(16));
    entry->setAlignment(Qt::AlignCenter);
    // The field starts at the line's current return quantity and is selected below, so typing
    // replaces it.
    entry->setText(QString::number(cart_[row].sl_tra));
    entry->setAccessibleName(QStringLiteral("Số lượng trả"));
    col->addWidget(entry, 0, Qt::AlignHCenter);
    // The lambda keeps the row index, and the cart may be reloaded while this popup is open, so
    // the index is checked again before use.
    const auto ok = [this, dlg, entry, row] {
        if (row < int(cart_.size()))
            cart_[row].sl_tra = clamp_return_quantity(entry->text(), cart_[row].sl_tra, cart_[row].returnable);
        dlg->close();
        _refresh_cart();
    };
    col->addWidget(make_btn(dlg, QStringLiteral("✅ OK"), ok, "success", 10), 0, Qt::AlignHCenter);
    // Enter in the popup runs the same step as "✅ OK".
    dlg->on_return = ok;
    show_over(dlg);
    entry->setFocus(Qt::OtherFocusReason);
    entry->selectAll();
    return dlg;
}

KeyDialog* CustomerReturnDialog::_quick_add_kh() {
    const QuickPartnerForm form{QStringLiteral("ret_quick_kh"), QStringLiteral("➕ Thêm KH nhanh"),
                                QStringLiteral("➕ THÊM KHÁCH HÀNG MỚI"), QStringLiteral("Tên KH:"), QSize(380, 280), 24};
    return open_quick_partner_dialog(
        this, form, [](const QString& ten, const QString& sdt, const QString& dia_chi) { customer_quick_add(ten, sdt, dia_chi); },
        [this](bool, const QString&) { _load_kh_combo(); });
}

void CustomerReturnDialog::_save() {
    CustomerReturnInput in;
    // Without a loaded invoice the id sent is 0.
    in.hd_xuat_id = source_ ? source_->invoice_id : 0;
    in.cart = cart_;
    // With nothing chosen (index -1) an empty customer text is sent, not the combo's text.
    in.customer_choice = kh_->currentIndex() >= 0 ? kh_->currentText() : QString();
    in.fee = fee_->text();
    in.date = date_->text();
    in.note = note_->text();
    // A refusal or a store failure is shown and the dialog keeps its cart.
    guarded([&] { after_return_saved(app_, this, ReturnKind::Customer, save_customer_return(in)); });
}

// ---------------------------------------------------------------- tabs and page

ReturnTab::ReturnTab(App& app, ReturnKind kind, QWidget* parent) : QWidget(parent), app_(app), kind_(kind) {
    const bool s = supplier(kind);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    QHBoxLayout* top = row_in(col);
    // The two kinds differ in the label and colour of the create button.
    top->addWidget(s ? make_btn(this, QStringLiteral("➕ Tạo Phiếu Trả NCC"), [this] { open_create(); }, "success", 20,
                                make_font(11, true))
                     : make_btn(this, QStringLiteral("➕ Tạo Phiếu Trả KH"), [this] { open_create(); }, "warning", 20,
                                make_font(11, true)));
    top->addStretch(1);

    // The customer tab has one more column, "Phí trả", for the return fee.
    tree_ = s ? make_tree(this, {"Mã PT", "Ngày", "Nhà CC", "Số SP", "Tổng tiền", "Ghi chú"}, {120, 100, 140, 60, 120, 200},
                          Qt::AlignCenter, QStringLiteral("Phiếu trả nhà cung cấp"))
              : make_tree(this, {"Mã PT", "Ngày", "Khách hàng", "Số SP", "Tổng tiền", "Phí trả", "Ghi chú"},
                          {120, 100, 150, 60, 120, 90, 150}, Qt::AlignCenter, QStringLiteral("Phiếu trả khách hàng"));
    tree_.view->set_empty_text(s ? QStringLiteral("Chưa có phiếu trả hàng nhập nào. Bấm \"➕ Tạo Phiếu Trả NCC\" để lập phiếu.")
                                 : QStringLiteral("Chưa có phiếu trả hàng bán nào. Bấm \"➕ Tạo Phiếu Trả KH\" để lập phiếu."));
    connect(tree_.view, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { view(); }); });
    col->addWidget(tree_.container, 1);

    QHBoxLayout* buttons = row_in(col);
    buttons->addWidget(make_btn(this, QStringLiteral("📋 Xem"), [this] { view(); }, "primary", 10));
    buttons->addWidget(make_btn(this, QStringLiteral("🗑️ Xóa"), [this] { delete_selected(); }, "danger", 10));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("🔄 Làm mới"), [this] { refresh(); }, "info", 12));
}

// The whole list is replaced by the stored notes of this tab's kind.
void ReturnTab::refresh() { fill_striped(*tree_.model, list_returns(kind_)); }

KeyDialog* ReturnTab::open_create() {
    KeyDialog* dlg = nullptr;
    // Both kinds of dialog are parented to the main window.
    if (supplier(kind_)) dlg = new SupplierReturnDialog(app_, &app_);
    else dlg = new CustomerReturnDialog(app_, &app_);
    show_over(dlg);
    return dlg;
}

void ReturnTab::view() {
    const auto row = tree_.view->selected_row();
    if (!row) return;
    const QStringList texts = tree_.model->values(*row);
    if (!supplier(kind_)) {
        // The customer note is shown from the row's own texts, without a lookup.
        dialogs().info(QStringLiteral("📋 Phiếu trả"), customer_return_view_text(texts));
        return;
    }
    // The supplier note is looked up by the number in column 0 and shown only when text comes
    // back.
    if (const auto text = supplier_return_view_text(texts.value(0)))
        dialogs().info(QStringLiteral("📋 Chi tiết phiếu trả"), *text);
}

void ReturnTab::delete_selected() {
    const auto row = tree_.view->selected_row();
    if (!row) return;
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), delete_return_question())) return;
    // Column 0 holds the note number "Mã PT", which the delete works by.
    guarded([&] { delete_return(kind_, tree_.model->value(*row, 0)); });
    // The list and dashboard reload even when the guarded delete did not complete, so they show
    // what the store holds.
    refresh_after_posting(app_, list_refresh(kind_));
    refresh_dashboard(app_);
}

// The page is parented to the frame the app provides for "returns".
ReturnsPage::ReturnsPage(App& app) : QWidget(app.page_frame(QStringLiteral("returns"))) {
    setObjectName("returns_page");
    QVBoxLayout* column = fill_frame_with_page(this, QStringLiteral("🔄 QUẢN LÝ TRẢ HÀNG"));
    notebook_ = new QTabWidget(this);
    notebook_->setAccessibleName(QStringLiteral("Trả hàng"));
    // Both tabs exist from the start; the addTab order puts the supplier tab first.
    suppliers_ = new ReturnTab(app, ReturnKind::Supplier, notebook_);
    customers_ = new ReturnTab(app, ReturnKind::Customer, notebook_);
    notebook_->addTab(suppliers_, QStringLiteral("  📥 Trả hàng Nhập  "));
    notebook_->addTab(customers_, QStringLiteral("  📤 Trả hàng Bán  "));
    column->addWidget(notebook_, 1);
}

void ReturnsMixin::register_operations(App& app) {
    app.register_operation(QStringLiteral("build_returns"), [this, &app] { page_ = new ReturnsPage(app); });
    // One pass per kind builds names such as "_refresh_ret_nhap" and "_open_return_ban_popup".
    for (const bool s : {true, false}) {
        const QString k = s ? QStringLiteral("nhap") : QStringLiteral("ban");
        // Each operation picks its tab on the page at the time it runs.
        const auto tab = [s](ReturnsPage& p) { return s ? p.suppliers() : p.customers(); };
        on_page(app, page_, "_refresh_ret_" + k, [tab](ReturnsPage& p) { tab(p)->refresh(); });
        on_page(app, page_, "_open_return_" + k + "_popup", [tab](ReturnsPage& p) { tab(p)->open_create(); });
        on_page(app, page_, "_view_return_" + k, [tab](ReturnsPage& p) { tab(p)->view(); });
        on_page(app, page_, "_del_return_" + k, [tab](ReturnsPage& p) { tab(p)->delete_selected(); });
    }
}

}  // namespace kova::ui
