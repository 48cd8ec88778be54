/*
 * Shows customer and supplier debts as two tabs of one page. DebtPage::refresh loads both lists in
 * one call and hands each to its DebtTab, which keeps the rows and refilters them locally on every
 * search or status change. Paying reloads the selected debt and opens a RepaymentDialog, whose
 * callbacks, like the cleanup action, ask the shell to run refresh_debt. The page registers its
 * notebook, both tables and both search fields with the App under fixed names.
 */
#include "ui/ledgers/debt_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/common/clock.h"
#include "core/store/shop_info.h"
#include "ui/ledgers/repayment_dialog.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

namespace {

// Maps the status's colour name to a row tag: danger gives TAG_HETHANG, warning gives TAG_SAPHET,
// and anything else gives TAG_CONHANG.
const char* status_tag(const QString& trang_thai) {
    const QString color = debt_status_color(trang_thai);
    if (color == u"danger") return TAG_HETHANG;
    if (color == u"warning") return TAG_SAPHET;
    return TAG_CONHANG;
}

bool customer(DebtKind kind) { return kind == DebtKind::Customer; }

}  // namespace

// The kind decides the captions, object names and pay button's wording and colour, and whether a
// refresh button appears.
DebtTab::DebtTab(App& app, DebtKind kind, QWidget* parent) : QWidget(parent), app_(app), kind_(kind) {
    const bool c = customer(kind);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    search_ = make_entry_styled(this, 20);
    add_captioned(bar, this, QStringLiteral("🔍 Tìm:"), search_);
    status_ = make_readonly_combo(this, QStringLiteral("Trạng thái:"), debt_status_choices(), 14);
    add_captioned(bar, this, QStringLiteral("Trạng thái:"), status_);
    bar->addStretch(1);
    // Only the customer tab gets a refresh button; it runs refresh_debt through the shell by name.
    if (c)
        bar->addWidget(make_btn(this, QStringLiteral("🔄 Làm mới"), [this] { app_.run_operation(QStringLiteral("refresh_debt")); },
                                "primary", 10));
    column->addLayout(bar);
    // Search and status filter the rows already held in rows_, without reading the store again.
    connect(search_, &QLineEdit::textChanged, this, [this] { guarded([this] { filter(); }); });
    connect(status_, &QComboBox::currentTextChanged, this, [this] { guarded([this] { filter(); }); });

    summary_ = make_label(this, QString(), make_font(10, true), color_hex("text"));
    summary_->setObjectName(c ? "debt_kh_summary" : "debt_ncc_summary");
    column->addWidget(summary_);

    tree_ = make_tree(this, debt_headings(kind), {30, 180, 100, 120, 120, 120, 90, 85, 200}, Qt::AlignCenter,
                      c ? QStringLiteral("Công nợ khách hàng") : QStringLiteral("Công nợ nhà cung cấp"));
    tree_.view->setObjectName(c ? "debt_kh_tree" : "debt_ncc_tree");
    // Double-clicking a row opens the repayment dialog, the same as the pay button.
    connect(tree_.view, &QAbstractItemView::doubleClicked, this, [this] { pay(); });
    column->addWidget(tree_.container, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addWidget(c ? make_btn(this, QStringLiteral("💵 Thu nợ"), [this] { pay(); }, "success", 14)
                         : make_btn(this, QStringLiteral("💵 Trả nợ"), [this] { pay(); }, "warning", 14));
    buttons->addWidget(make_btn(this, QStringLiteral("📋 In biên lai"), [this] { print_receipt(); }, "primary", 14));
    buttons->addWidget(make_btn(this, QStringLiteral("📤 Xuất Excel"), [this] { export_csv(); }, "info", 14));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("🗑️ Xóa mục đã trả"), [this] { cleanup(); }, "danger", 16));
    column->addLayout(buttons);
}

// The rows are taken by value and moved in, then the table is refiltered at once with the current
// search and status.
void DebtTab::set_rows(std::vector<DebtRow> rows) {
    rows_ = std::move(rows);
    filter();
}

void DebtTab::filter() {
    const std::vector<DebtRow> shown = filter_debts(rows_, search_->text(), status_->currentText());
    TableModel::Builder b = tree_.model->builder(qsizetype(shown.size()));
    for (size_t i = 0; i < shown.size(); ++i)
        b.add(TableRow{debt_row_texts(shown[i]),
                       {QString::fromLatin1(stripe_tag(int(i))), QString::fromLatin1(status_tag(shown[i].trang_thai))},
                       QVariant(shown[i].id)});
    b.commit();
    set_live_text(summary_, debt_summary(kind_, shown));
}

RepaymentDialog* DebtTab::pay() {
    const auto row = tree_.view->selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), debt_no_selection_text(kind_));
        return nullptr;
    }
    RepaymentDialog* dlg = nullptr;
    guarded([&] {
        // The debt is reloaded by id before paying; when the lookup fails, open_repayment is never
        // reached and dlg stays nullptr.
        const DebtRow debt = debt_to_repay(kind_, tree_.model->id(*row).toLongLong());
        dlg = open_repayment(debt);
    });
    if (!dlg) refresh_after_posting(app_, QStringLiteral("refresh_debt"));  // gone or paid meanwhile
    return dlg;
}

RepaymentDialog* DebtTab::open_repayment(const DebtRow& debt) {
    // The dialog starts from the debt's remaining amount. The first callback refreshes debts and
    // the dashboard and then shows the result message; the second refreshes the debt lists only.
    auto* dlg = new RepaymentDialog(
        &app_, kind_, debt.id, debt.ten, debt.remaining(),
        [this](const RepaymentResult& r) {
            refresh_after_posting(app_, QStringLiteral("refresh_debt"));
            refresh_after_posting(app_, QStringLiteral("refresh_dashboard"));
            dialogs().info(QStringLiteral("✅"), r.message);
        },
        [this] { refresh_after_posting(app_, QStringLiteral("refresh_debt")); });
    dlg->show();
    dlg->activateWindow();
    dlg->amount_field()->setFocus(Qt::OtherFocusReason);
    // The amount is selected so typing replaces the prefilled remaining amount instead of
    // appending to it.
    dlg->amount_field()->selectAll();
    return dlg;
}

void DebtTab::print_receipt() {
    const auto row = tree_.view->selected_row();
    if (!row) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn 1 khoản nợ!"));
        return;
    }
    const QStringList texts = tree_.model->values(*row);
    guarded([&] {
        open_printable_page(debt_receipt_html(kind_, texts, get_shop_info(), kova::now()));
        app_.set_status(QStringLiteral("📋 Đã in biên lai ") +
                            (customer(kind_) ? QStringLiteral("KHÁCH HÀNG") : QStringLiteral("NHÀ CUNG CẤP")),
                        color_hex("info"));
    });
}

void DebtTab::export_csv() {
    guarded([this] {
        export_shown_rows(app_, *tree_.model,
                          customer(kind_) ? QStringLiteral("Xuất công nợ khách hàng") : QStringLiteral("Xuất công nợ nhà cung cấp"),
                          debt_csv_file_name(kind_, kova::today()), debt_csv_headings(),
                          QStringLiteral("⚠️ Chưa có dữ liệu để xuất!"));
    });
}

void DebtTab::cleanup() {
    // Nothing is removed unless the user confirms; the refresh below runs even if the cleanup
    // failed, so the list shows what is actually stored.
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), debt_cleanup_question(kind_))) return;
    guarded([this] { cleanup_settled_debts(kind_); });
    refresh_after_posting(app_, QStringLiteral("refresh_debt"));
}

// ---------------------------------------------------------------- page

DebtPage::DebtPage(App& app) : QWidget(app.page_frame(QStringLiteral("debt"))), app_(app) {
    setObjectName("debt_page");
    QVBoxLayout* column = fill_frame_with_page(this, QStringLiteral("🧾 QUẢN LÝ CÔNG NỢ"));

    notebook_ = new QTabWidget(this);
    notebook_->setObjectName("debt_notebook");
    notebook_->setAccessibleName(QStringLiteral("Công nợ"));
    customers_ = new DebtTab(app, DebtKind::Customer, notebook_);
    suppliers_ = new DebtTab(app, DebtKind::Supplier, notebook_);
    notebook_->addTab(customers_, QStringLiteral("  👥 Công nợ Khách hàng  "));
    notebook_->addTab(suppliers_, QStringLiteral("  🚚 Công nợ Nhà cung cấp  "));
    column->addWidget(notebook_, 1);

    app_.set_field("debt_notebook", notebook_);
    app_.set_field("debt_kh_tree", customers_->view());
    app_.set_field("debt_ncc_tree", suppliers_->view());
    app_.set_field("debt_kh_search", customers_->search_field());
    app_.set_field("debt_ncc_search", suppliers_->search_field());
}

// One load fills both tabs; each tab then keeps its own rows and applies its own search and
// status.
void DebtPage::refresh() {
    DebtLists lists = load_debt_lists();
    customers_->set_rows(std::move(lists.customers));
    suppliers_->set_rows(std::move(lists.suppliers));
    app_.set_status(QStringLiteral("🧾 Đã load công nợ"), color_hex("success"));
}

// Index 1 is the supplier tab, added second in the constructor; any other index exports the
// customer tab.
void DebtPage::export_current() { (notebook_->currentIndex() == 1 ? suppliers_ : customers_)->export_csv(); }

}  // namespace kova::ui
