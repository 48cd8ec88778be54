/*
 * Lets the user correct a stored sales or purchase invoice. The invoice's lines are copied into
 * cart_ and every change goes through cart_: the add row appends a line, a double-click opens a
 * small dialog for quantity and price, and the delete button or the Delete key removes the
 * selected line. After each change _refresh redraws the table and totals. Saving checks the cart,
 * asks for confirmation, stores the edit, then closes the dialog and reloads the matching tab and
 * the dashboard. open_invoice_edit_dialog loads the invoice and shows the dialog with focus in the
 * search field.
 */
#include "ui/trading/edit_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/masterdata/form_values.h"
#include "core/masterdata/lookup.h"
#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

namespace {

bool is_sales(InvoiceKind kind) { return kind == InvoiceKind::Sales; }

// The heading names the invoice code and, depending on the kind, its customer or its supplier.
QString heading_text(InvoiceKind kind, const StoredInvoice& inv) {
    return is_sales(kind) ? QStringLiteral("✏️ SỬA ĐƠN BÁN %1 | KH: %2").arg(inv.ma_hd, inv.partner_name)
                          : QStringLiteral("✏️ SỬA ĐƠN NHẬP %1 | NCC: %2").arg(inv.ma_hd, inv.partner_name);
}

QString title_text(InvoiceKind kind, const QString& ma_hd) {
    return (is_sales(kind) ? QStringLiteral("✏️ Sửa đơn bán - ") : QStringLiteral("✏️ Sửa đơn nhập - ")) + ma_hd;
}

// A caption of the add row (its field is named after it).
QLabel* caption(QWidget* parent, const QString& text) { return make_label(parent, text, FONT_LABEL(), color_hex("text")); }

}  // namespace

InvoiceEditDialog::InvoiceEditDialog(App& app, QWidget* parent, InvoiceKind kind, StoredInvoice invoice)
    : KeyDialog(parent, title_text(kind, invoice.ma_hd),
                is_sales(kind) ? QStringLiteral("ban_edit_popup") : QStringLiteral("nhap_edit_popup")),
      app_(app),
      kind_(kind),
      invoice_(std::move(invoice)),
      cart_(invoice_.lines) {
    escape_closes = false;  // a stray Escape must not throw the corrections away
    // The size is passed to fit_window rather than set directly.
    fit_window(this, QSize(1300, 700));
    setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; }").arg(objectName(), color_hex("bg_main")));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    heading_ = make_label(this, heading_text(kind_, invoice_), FONT_TITLE(), color_hex("warning"));
    heading_->setObjectName("edit_heading");
    col->addWidget(heading_);
    // The add row is built before the table, but its handlers only touch tree_ and cart_ when they
    // run, after construction.
    col->addWidget(build_add_row(this));

    const QString table_name = QStringLiteral("Chi tiết đơn");
    tree_ = make_tree(this, {"STT", "Mã SP", "Tên SP", "SL", "Đơn giá", "VAT%", "Tiền VAT", "T.Tiền (chưa VAT)"},
                      {30, 90, 160, 40, 85, 40, 90, 120}, Qt::AlignCenter, table_name);
    tree_.view->setObjectName("edit_lines");
    // The dialog filters the table's keys itself; eventFilter handles Delete on it.
    tree_.view->installEventFilter(this);
    // A double-click opens the line dialog for the selected row.
    connect(tree_.view, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { _edit_cell(); }); });
    col->addWidget(tree_.container, 1);

    // build_totals must run before _refresh, which writes into goods_, vat_ and total_.
    col->addWidget(build_totals(this));

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_btn(this, QStringLiteral("🗑️ Xóa dòng"), [this] { _del_line(); },
                                "danger", 11));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("💾 LƯU"), [this] { _save_edit(); }, "success", 16,
                                make_font(12, true)));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Hủy"), [this] { close(); }, "warning", 10));
    col->addLayout(buttons);

    _refresh();
}

QWidget* InvoiceEditDialog::build_add_row(QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName("edit_add_row");
    bar->setStyleSheet(QStringLiteral("QFrame#edit_add_row { background: %1; border: 1px solid %2; }")
                           .arg(color_hex("bg_card"), color_hex("border")));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);

    const QString sp_caption = QStringLiteral("Mã SP:");
    // Suggestions come from _ac_query_sanpham as the user types.
    search_ = new AutocompleteEntry(bar, _ac_query_sanpham, {}, 16, FONT_LABEL(), QStringLiteral("Gõ mã/tên SP..."));
    search_->setObjectName("edit_search");
    row->addWidget(link_caption(caption(bar, sp_caption), search_));
    // Enter adds what the field holds, never the highlighted suggestion.
    search_->set_enter_handler([this] { guarded([this] { _add_item(); }); });
    row->addWidget(search_);
    row->addSpacing(6);

    // The quantity runs from 1 to 9999 and starts at 1.
    qty_ = make_qty_spinbox(bar, 1, 9999, 1, 4);
    row->addWidget(link_caption(caption(bar, QStringLiteral("SL:")), qty_));
    row->addWidget(qty_);
    row->addSpacing(6);

    const QString price_caption = QStringLiteral("Giá:");
    price_ = make_amount_entry(bar, 12);
    row->addWidget(link_caption(caption(bar, price_caption), price_));
    price_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(price_);
    row->addSpacing(6);

    row->addWidget(make_btn(bar, QStringLiteral("➕ Thêm"), [this] { _add_item(); }, "success", 8));
    row->addStretch(1);
    return bar;
}

QWidget* InvoiceEditDialog::build_totals(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(4, 0, 4, 0);
    col->setSpacing(2);
    const auto line = [&](const QFont& font, const char* key) {
        // Each label starts empty; _refresh gives it its text.
        QLabel* l = make_label(box, QString(), font, color_hex(QString::fromLatin1(key)));
        col->addWidget(l);
        return l;
    };
    goods_ = line(make_font(10, true), "text");
    vat_ = line(make_font(10), "warning");
    total_ = line(make_font(13, true), "danger");
    return box;
}

bool InvoiceEditDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only Delete on the table removes a line; every other key, and every other widget, goes to
    // KeyDialog's filter.
    if (watched == tree_.view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            guarded([this] { _del_line(); });
            return true;
        }
    }
    return KeyDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the edit cart

void InvoiceEditDialog::_refresh() {
    // Draws the table the same way show_cart does for a cart panel, but into this dialog's own
    // table and labels.
    auto rows = tree_.model->builder(qsizetype(cart_.size()));
    for (std::size_t i = 0; i < cart_.size(); ++i) {
        const CartLine& l = cart_[i];
        rows.add({QString::number(i + 1), l.ma_sp, l.ten_sp, QString::number(l.so_luong), format_money(l.don_gia),
                  vat_percent_text(l.vat_pct), format_money(l.tien_thue), format_money(l.thanh_tien)},
                 {stripe_tag(int(i))});
    }
    rows.commit();
    const CartTotalTexts texts = cart_total_texts(cart_totals(cart_));
    goods_->setText(texts.goods);
    vat_->setText(texts.vat);
    total_->setText(texts.total);
}

void InvoiceEditDialog::_add_item() {
    const QString code = search_->get();
    // An empty field adds nothing and leaves the row as it is.
    if (code.isEmpty()) return;
    const qint64 quantity = parse_quantity(qty_->text());
    CartProduct product;
    double price = 0;
    if (is_sales(kind_)) {
        // For a sale the product is looked up first because parse_edit_price receives it.
        product = product_for_code(code);
        price = parse_edit_price(kind_, price_->text(), product);
    } else {
        // A purchase line has no price to fall back on: the typed price is checked first.
        price = parse_edit_price(kind_, price_->text(), product);
        product = product_for_code(code);
    }
    // After appending, the row is reset: the search and price fields are cleared, the quantity
    // goes back to 1 and focus returns to the search field.
    append_to_edit_cart(kind_, cart_, product, quantity, price);
    _refresh();
    search_->set(QString());
    price_->clear();
    qty_->set_text(QStringLiteral("1"));
    search_->focus_set();
}

void InvoiceEditDialog::_del_line() {
    const auto row = tree_.view->selected_row();
    // A missing selection or a row outside cart_ leaves the cart unchanged.
    if (!row || *row < 0 || *row >= int(cart_.size())) return;
    cart_.erase(cart_.begin() + *row);
    _refresh();
}

// ---------------------------------------------------------------- line dialog

KeyDialog* InvoiceEditDialog::_edit_cell() {
    const auto row = tree_.view->selected_row();
    if (!row || *row < 0 || *row >= int(cart_.size())) return nullptr;
    const std::size_t index = std::size_t(*row);
    // A copy of the line, so apply compares against the quantity the line had when the dialog
    // opened.
    const CartLine line = cart_[index];

    auto* dlg = new KeyDialog(this, QStringLiteral("Sửa dòng"), QStringLiteral("edit_line_dialog"));
    dlg->setFixedSize(300, 160);
    auto* col = new QVBoxLayout(dlg);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(6);
    col->addWidget(make_label(dlg, cut_chars(line.ten_sp, 30), FONT_SUBTITLE(), color_hex("text")));

    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(6);
    QtySpinBox* qty = make_qty_spinbox(dlg, 1, 9999, 1, 4);
    qty->field()->setAccessibleName(QStringLiteral("SL"));
    qty->set_text(QString::number(line.so_luong));
    add_form_pair(grid, 0, 0, make_form_label(dlg, QStringLiteral("SL:")), qty);
    StyledEntry* price = make_entry_styled(dlg, 12);
    price->setAccessibleName(QStringLiteral("Giá"));
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Whole prices show without decimals; a stored fraction is kept rather than cut off unseen.
    price->setText(plain_number(line.don_gia));
    add_form_pair(grid, 1, 0, make_form_label(dlg, QStringLiteral("Giá:")), price);
    grid->setColumnStretch(2, 1);
    col->addLayout(grid);

    const auto apply = [this, dlg, qty, price, index, line] {
        // _apply
        const LineValues v = parse_line_values(qty->text(), price->text());
        qint64 ton_kho = 0;
        // The stock is read only for a sale whose quantity grows, and 0 is passed otherwise:
        // raising 5 to 8 looks up ton_kho, while lowering 5 to 3 passes 0.
        if (is_sales(kind_) && v.so_luong > line.so_luong) ton_kho = product_for_line(line).ton_kho;
        change_edit_line(kind_, cart_, index, v.so_luong, v.don_gia, ton_kho);
        _refresh();
        // The row is selected again because _refresh rebuilt the table.
        tree_.view->select_row(int(index));
        // If parsing or change_edit_line throws, this line is not reached and the small dialog
        // stays open.
        dlg->close();
    };
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(dlg, QStringLiteral("✅ Áp dụng"), apply, "success", 10));
    buttons->addWidget(make_btn(dlg, QStringLiteral("❌ Hủy"), [dlg] { dlg->close(); }, "danger", 8));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);
    // Return runs the same apply as the "Áp dụng" button.
    dlg->on_return = apply;

    dlg->show();
    dlg->activateWindow();
    qty->field()->setFocus(Qt::OtherFocusReason);
    qty->field()->selectAll();
    return dlg;
}

// ---------------------------------------------------------------- save

bool InvoiceEditDialog::_save_edit() {
    bool stored = false;
    bool finished = false;  // nothing left to correct here: close and reload
    guarded([&] {
        try {
            check_edit_cart(cart_);
            // Declining leaves stored and finished false, so the dialog stays open unchanged.
            if (!dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận"), edit_save_question(invoice_.ma_hd))) return;
            if (is_sales(kind_))
                save_sale_edit(invoice_.id, cart_);
            else
                save_purchase_edit(invoice_.id, cart_);
            stored = finished = true;
        } catch (const StoreError& e) {
            show_user_error(e);
            finished = true;
        } catch (const UserError& e) {
            // Stock, a product gone meanwhile, ...: the user corrects the lines and saves again. Only
            // an invoice that is no longer there ends the dialog.
            show_user_error(e);
            try {
                // If the check itself throws, finished stays false and the dialog stays open.
                finished = !load_invoice(kind_, invoice_.id).has_value();
            } catch (const std::exception&) {
            }
        } catch (const std::exception& e) {
            show_failure(e);
            finished = true;
        }
    });
    // The code and app are copied to locals before close_and_reload, so the status line after it
    // reads nothing from the dialog.
    const QString ma_hd = invoice_.ma_hd;
    App& app = app_;
    if (finished) close_and_reload();
    // After the reload, whose own status line would hide it.
    if (stored) app.set_status(QStringLiteral("✅ Đã lưu thay đổi đơn %1").arg(ma_hd), color_hex("success"));
    return stored;
}

// Closes the dialog first, then refreshes the sales or purchase tab that matches the kind, and
// then the dashboard.
void InvoiceEditDialog::close_and_reload() {
    close();
    refresh_after_posting(app_, is_sales(kind_) ? QStringLiteral("refresh_ban_tab") : QStringLiteral("refresh_nhap_tab"));
    refresh_after_posting(app_, QStringLiteral("refresh_dashboard"));
}

// ---------------------------------------------------------------- opening

InvoiceEditDialog* open_invoice_edit_dialog(App& app, InvoiceKind kind, const QString& ma_hd) {
    // Stays null if loading the invoice or building the dialog throws inside guarded.
    InvoiceEditDialog* dlg = nullptr;
    guarded([&] {
        // The app window is the dialog's parent, and the invoice is loaded fresh through
        // invoice_for_edit.
        dlg = new InvoiceEditDialog(app, &app, kind, invoice_for_edit(kind, ma_hd));
        dlg->show();
        dlg->activateWindow();
        dlg->search_field()->focus_set();
    });
    return dlg;
}

}  // namespace kova::ui
