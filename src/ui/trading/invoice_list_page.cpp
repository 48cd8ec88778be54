/*
 * Builds the list page of sales or purchase invoices in the app's page frame for that kind, and
 * registers the shell operations that build and drive it. Filter state lives in the date pickers,
 * the search field and an unpaid-only flag; refresh reads all of them, queries list_invoices and
 * hands the rows to the table model, which formats them lazily. Most actions work on the topmost
 * selected row, through its stored id or its first column's text; delete uses every selected id.
 * After a change, pages are reloaded through the refresh operation named for the kind.
 */
#include "ui/trading/invoice_list_page.h"

#include <algorithm>
#include <memory>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/clock.h"
#include "core/trading/invoice_print.h"
#include "core/trading/postings.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/dialogs.h"
#include "ui/ledgers/till_dialog.h"
#include "ui/trading/invoice_dialog.h"
#include "ui/trading/later_payment_dialog.h"
#include "core/printing/print_documents.h"
#include "ui/printing/label_dialog.h"
#include "ui/printing/print_jobs.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

namespace {

// Rows given to the table at a time: more than a tall window shows.
constexpr size_t ROWS_PER_FETCH = 50;

// Nine widths, matched by position to the headings invoice_list_headings gives the table.
const std::vector<int>& column_widths() {
    static const std::vector<int> w{130, 145, 150, 110, 50, 90, 90, 85, 100};
    return w;
}


}  // namespace

// The parent is the page frame keyed "ban" or "nhap". key() returns the same string, which
// prefixes the page's object names and the field names registered with the app.
InvoiceListPage::InvoiceListPage(App& app, InvoiceKind kind)
    : QWidget(app.page_frame(kind == InvoiceKind::Sales ? QStringLiteral("ban") : QStringLiteral("nhap"))),
      app_(app),
      kind_(kind) {
    const bool sales = kind == InvoiceKind::Sales;
    const QString k = key();
    setObjectName(k + "_list_page");
    QVBoxLayout* column =
        fill_frame_with_page(this, sales ? QStringLiteral("📤 DANH SÁCH BÁN HÀNG") : QStringLiteral("📥 DANH SÁCH NHẬP HÀNG"));

    // Dates and their presets.
    auto* dates = new QHBoxLayout();
    dates->setSpacing(6);
    from_ = new DatePicker(this, QString(), kDefaultDateFormat, 10);
    add_captioned(dates, this, QStringLiteral("📅 Từ:"), from_);
    to_ = new DatePicker(this, QString(), kDefaultDateFormat, 10);
    add_captioned(dates, this, QStringLiteral("Đến:"), to_);
    dates->addSpacing(8);
    for (const DatePresetButton& p : date_preset_buttons())
        add_preset_button(dates, this, p.label, [this, preset = p.preset] { apply_preset(preset); });
    dates->addStretch(1);
    column->addLayout(dates);

    // Text filter, unpaid-only and the new invoice.
    auto* filters = new QHBoxLayout();
    filters->setSpacing(6);
    search_ = make_entry_styled(this, 22);
    filters->addWidget(link_caption(make_form_label(this, QStringLiteral("🔍 Tìm:")), search_));
    filters->addWidget(search_);
    filters->addWidget(make_btn(this, QStringLiteral("🔍 Lọc"), [this] { refresh(); }, "primary", 8));
    filters->addWidget(make_btn(this, QStringLiteral("🔄 Tất cả"), [this] { show_all(); }, "info", 9));
    filters->addWidget(
        make_btn(this, QStringLiteral("💰 Công nợ"), [this] { toggle_unpaid(); }, "warning", 10));
    filters->addStretch(1);
    if (sales)
        filters->addWidget(make_btn(this, QStringLiteral("🔒 Chốt ca"), [this] { open_till_dialog(app_); }, "warning", 11));
    filters->addWidget(make_btn(this, sales ? QStringLiteral("➕ Thêm Đơn Bán") : QStringLiteral("➕ Thêm Đơn Nhập"),
                                [this] { open_new(); }, "success", 16, make_font(11, true)));
    column->addLayout(filters);
    // Enter in the search field or either date field refreshes the list. The call runs inside
    // guarded, so a failure is reported instead of escaping the key handler.
    for (QLineEdit* e : {search_, from_->line_edit(), to_->line_edit()})
        connect(e, &QLineEdit::returnPressed, this, [this] { guarded([this] { refresh(); }); });

    summary_ = make_label(this, QString(), make_font(10, true), color_hex("text"));
    summary_->setObjectName(k + "_summary");
    summary_->setAccessibleDescription(QStringLiteral("Tổng kết"));  // the name is the summary itself
    column->addWidget(summary_);

    tree_ = make_tree(this, invoice_list_headings(kind), column_widths(), Qt::AlignCenter,
                      sales ? QStringLiteral("Danh sách bán hàng") : QStringLiteral("Danh sách nhập hàng"));
    tree_.view->setObjectName(k + "_tree");
    // Several rows can be selected so delete can take them all; the other actions use only the
    // topmost one.
    tree_.view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(tree_.view, &QAbstractItemView::doubleClicked, this, [this] { view_detail(); });
    column->addWidget(tree_.container, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addWidget(make_btn(this, QStringLiteral("📋 Xem & In"), [this] { view_detail(); }, "primary", 12));
    if (sales) buttons->addWidget(make_btn(this, QStringLiteral("🖨️ In lại"), [this] { reprint(); }, "info", 10));
    else buttons->addWidget(make_btn(this, QStringLiteral("🏷️ In tem"), [this] { print_labels(); }, "pink", 10));
    buttons->addWidget(make_btn(this, QStringLiteral("✏️ Sửa"), [this] { edit(); }, "warning", 10));
    buttons->addWidget(make_btn(this, QStringLiteral("💵 Thanh toán"), [this] { pay(); }, "success", 14));
    buttons->addWidget(make_btn(this, QStringLiteral("🗑️ Xóa"), [this] { delete_selected(); }, "danger", 10));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("📤 Xuất CSV"), [this] { export_csv(); }, "info", 12));
    column->addLayout(buttons);

    // Registered under "<key>_..." names so other parts of the program can reach the page's
    // widgets through the app.
    app_.set_field(k + "_search_entry", search_);
    app_.set_field(k + "_from_var", from_);
    app_.set_field(k + "_to_var", to_);
    app_.set_field(k + "_summary_var", summary_);
    app_.set_field(k + "_tree", tree_.view);
}

QString InvoiceListPage::key() const {
    return kind_ == InvoiceKind::Sales ? QStringLiteral("ban") : QStringLiteral("nhap");
}

// These names match the "refresh_" + key + "_tab" operation register_invoice_list installs, so
// reloading by name reaches this page's refresh.
QString InvoiceListPage::refresh_operation() const {
    return kind_ == InvoiceKind::Sales ? QStringLiteral("refresh_ban_tab") : QStringLiteral("refresh_nhap_tab");
}

// ---------------------------------------------------------------- reload and filters

void InvoiceListPage::refresh() {
    InvoiceListFilter filter;
    filter.search = search_->text();
    filter.from = from_->text();
    filter.to = to_->text();
    filter.unpaid_only = unpaid_only_;
    // The rows are shared with the model's row maker, which keeps them alive after refresh returns
    // until a later refresh replaces them.
    auto rows = std::make_shared<const std::vector<InvoiceListRow>>(list_invoices(kind_, filter));

    // The texts of a row are made when the table first needs it: a screen shows a fraction of the
    // list, and formatting every row was most of a refresh beyond its SQL.
    tree_.model->set_rows_in_parts(
        rows->size(),
        [rows](size_t i) {
            const InvoiceListRow& r = (*rows)[i];
            // Each row carries its invoice id as hidden data, which id(row) reads back for view,
            // pay and delete. The stripe tag alternates with the row's index.
            return TableRow{invoice_row_texts(r), {QString::fromLatin1(stripe_tag(int(i)))}, QVariant(r.id)};
        },
        ROWS_PER_FETCH);
    // The summary and the status count are worked out from every row returned, not only the rows
    // formatted so far.
    set_live_text(summary_, invoice_list_summary(kind_, *rows, unpaid_only_));
    app_.set_status(invoice_list_loaded_text(kind_, int(rows->size())), color_hex("success"));
}

void InvoiceListPage::apply_preset(DatePreset preset) {
    // The preset range is computed from today's date and written into both pickers as ISO dates
    // before the list reloads.
    const DateRange r = preset_range(preset, kova::today());
    from_->set_text(iso_date(r.from));
    to_->set_text(iso_date(r.to));
    refresh();
}

void InvoiceListPage::show_all() {
    // Clears the text filter, both dates and the unpaid-only flag, then reloads everything.
    search_->clear();
    from_->set_text(QString());
    to_->set_text(QString());
    unpaid_only_ = false;
    refresh();
}

void InvoiceListPage::toggle_unpaid() {
    // Each press flips the unpaid-only filter and reloads the list.
    unpaid_only_ = !unpaid_only_;
    refresh();
}

// ---------------------------------------------------------------- selection

std::optional<int> InvoiceListPage::first_selected_row() const {
    // The selection's list is not assumed to be in row order, so the smallest row is searched for.
    // For example, picking row 7 and then row 2 gives 2.
    const QModelIndexList rows = tree_.view->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    int first = rows.front().row();
    for (const QModelIndex& i : rows) first = std::min(first, i.row());
    return first;
}

std::vector<qint64> InvoiceListPage::selected_ids() const {
    std::vector<int> rows;
    for (const QModelIndex& i : tree_.view->selectionModel()->selectedRows()) rows.push_back(i.row());
    // Sorted so the ids go from the top of the table to the bottom, whatever order the rows were
    // picked in.
    std::sort(rows.begin(), rows.end());
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (int r : rows) ids.push_back(tree_.model->id(r).toLongLong());
    return ids;
}

// ---------------------------------------------------------------- actions

void InvoiceListPage::view_detail() {
    const auto row = first_selected_row();
    if (!row) return;
    // The list's InvoiceKind is mapped to the preview's DocKind; the dialog reloads the document
    // by this id.
    show_invoice_dialog(app_, kind_ == InvoiceKind::Sales ? DocKind::Sales : DocKind::Purchase,
                        tree_.model->id(*row).toLongLong());
}

void InvoiceListPage::reprint() {
    const auto row = first_selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn đơn cần in lại!"));
        return;
    }
    // Reprints by the first column's text, the same value edit passes on as the document number.
    print_receipt(app_, tree_.model->value(*row, 0));
}

void InvoiceListPage::print_labels() {
    const auto row = first_selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn đơn nhập cần in tem!"));
        return;
    }
    open_label_dialog(app_, purchase_label_items(tree_.model->value(*row, 0)));
}

void InvoiceListPage::edit() {
    const auto row = first_selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn đơn cần sửa!"));
        return;
    }
    // Without a handler, edit does nothing even when a row is selected. The handler is copied
    // before the call, so the function object lives through the call even if the call replaces
    // edit_handler_.
    if (!edit_handler_) return;
    const QString ma_hd = tree_.model->value(*row, 0);
    const auto handler = edit_handler_;
    guarded([&] { handler(ma_hd); });
}

LaterPaymentDialog* InvoiceListPage::pay() {
    const auto row = first_selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), kind_ == InvoiceKind::Sales
                                                            ? QStringLiteral("⚠️ Chọn 1 đơn bán cần thanh toán!")
                                                            : QStringLiteral("⚠️ Chọn 1 đơn nhập cần thanh toán!"));
        return nullptr;
    }
    // The id is taken before anything runs, so the payment is tied to the row selected when the
    // button was pressed.
    const qint64 id = tree_.model->id(*row).toLongLong();
    LaterPaymentDialog* dlg = nullptr;
    guarded([&] {
        // What is owed comes from the store, not from the row's texts, which may be stale.
        const LaterPaymentInfo info = later_payment_info(kind_, id);
        // A fully paid invoice only gets an info box; no dialog opens and nullptr is returned.
        if (info.settled()) {
            dialogs().info(QStringLiteral("✅"), QStringLiteral("Đơn này đã thanh toán đủ!"));
            return;
        }
        // After a successful payment, this kind's list reloads by its operation name and the
        // result's message is shown.
        dlg = new LaterPaymentDialog(&app_, kind_, info, [this](const LaterPaymentResult& r) {
            refresh_after_posting(app_, refresh_operation());
            dialogs().info(QStringLiteral("✅"), r.message);
        });
        dlg->show();
        dlg->activateWindow();
        // The amount field gets focus with its text selected, so typing replaces the amount that
        // was put there.
        dlg->amount_field()->setFocus(Qt::OtherFocusReason);
        dlg->amount_field()->selectAll();
    });
    return dlg;
}

void InvoiceListPage::delete_selected() {
    const std::vector<qint64> ids = selected_ids();
    if (ids.empty()) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn đơn cần xóa!"));
        return;
    }
    // The question includes how many invoices are selected; answering no leaves everything as it
    // was.
    if (!dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận"), delete_question(kind_, int(ids.size())))) return;
    // All or nothing: a failure has rolled every deletion back by the time it is shown.
    guarded([&] { delete_invoices(kind_, ids); });
    // Both reloads run whether or not the deletion went through, so the list and the dashboard
    // show what the store now holds.
    refresh_after_posting(app_, refresh_operation());
    refresh_after_posting(app_, QStringLiteral("refresh_dashboard"));
}

void InvoiceListPage::export_csv() {
    guarded([this] {
        // Exports the rows the model holds, with all its columns, to a file named for the kind and
        // today's date. The given message is shown when there is nothing to export.
        export_shown_rows(app_, *tree_.model,
                          kind_ == InvoiceKind::Sales ? QStringLiteral("Xuất danh sách bán hàng")
                                                      : QStringLiteral("Xuất danh sách nhập hàng"),
                          invoice_csv_file_name(kind_, kova::today()), tree_.model->columns(),
                          QStringLiteral("⚠️ Chưa có dữ liệu để xuất!"));
    });
}

void InvoiceListPage::open_new() {
    guarded([this] {
        // Opens the new-invoice popup through the shell operation named for the kind, inside
        // guarded.
        app_.run_operation(kind_ == InvoiceKind::Sales ? QStringLiteral("_open_ban_popup") : QStringLiteral("_open_nhap_popup"));
    });
}

// ---------------------------------------------------------------- operations

void register_invoice_list(App& app, InvoiceKind kind, QPointer<InvoiceListPage>& page,
                           std::function<void(const QString& ma_hd)> on_edit) {
    const QString k = kind == InvoiceKind::Sales ? QStringLiteral("ban") : QStringLiteral("nhap");
    // The lambdas keep the address of the caller's QPointer, so that pointer must outlive the
    // registered operations. Each "build_" call makes a new page and stores it there.
    QPointer<InvoiceListPage>* slot = &page;
    app.register_operation("build_" + k, [&app, kind, slot, on_edit] {
        *slot = new InvoiceListPage(app, kind);
        (*slot)->set_edit_handler(on_edit);
    });
    // The remaining operations act on whatever page the pointer holds, named with the same "ban"
    // or "nhap" key.
    on_page(app, page, "refresh_" + k + "_tab", [](InvoiceListPage& p) { p.refresh(); });
    on_page(app, page, "_" + k + "_view_detail", [](InvoiceListPage& p) { p.view_detail(); });
    on_page(app, page, "_" + k + "_edit", [](InvoiceListPage& p) { p.edit(); });
    on_page(app, page, "_" + k + "_pay", [](InvoiceListPage& p) { p.pay(); });
    on_page(app, page, "_" + k + "_delete", [](InvoiceListPage& p) { p.delete_selected(); });
    on_page(app, page, k + "_export_csv", [](InvoiceListPage& p) { p.export_csv(); });
}

}  // namespace kova::ui
