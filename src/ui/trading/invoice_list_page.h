#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/trading/invoice_list.h"
#include "ui/shell/widget_kit.h"

class QLabel;
class QLineEdit;

namespace kova::ui {

class App;
class DatePicker;
class LaterPaymentDialog;

// The sales list (page `ban`) or its twin, the purchase list (page `nhap`): stored invoices of one
// kind, newest first, filtered by dates, text and unpaid-only, with the buttons that lead to
// every other invoice action. Rows carry their invoice id, so every action opens the invoice by
// id, never by re-reading the shown texts.
class InvoiceListPage : public QWidget {
    Q_OBJECT
public:
    // Builds the page into the App's frame of the kind's page key and registers its named fields
    // ("ban_search_entry", "ban_from_var", "ban_to_var", "ban_summary_var", "ban_tree"; "nhap_…").
    InvoiceListPage(App& app, InvoiceKind kind);

    InvoiceKind kind() const { return kind_; }
    // "ban" / "nhap".
    QString key() const;

    // refresh_ban_tab: reads the filters and replaces the rows. An unreadable date is refused
    // before anything changes.
    void refresh();
    // The date presets, computed from today when pressed.
    void apply_preset(DatePreset preset);
    // "🔄 Tất cả": no text, no dates, unpaid-only off.
    void show_all();
    // "💰 Công nợ".
    void toggle_unpaid();
    // _ban_view_detail: the invoice dialog for the first selected row; nothing without a selection.
    void view_detail();
    // The sales receipt of the first selected row again, on the receipt printer in the background.
    void reprint();
    // Purchases: the label dialog with one label per unit of the first selected purchase's lines.
    void print_labels();
    // _ban_edit: the edit handler with the first selected row's number.
    void edit();
    // _ban_pay: the later payment dialog for the first selected row (nullptr when none opened).
    LaterPaymentDialog* pay();
    // _ban_delete: all selected rows, after a question; all or nothing.
    void delete_selected();
    // ban_export_csv: the rows as shown.
    void export_csv();
    // "➕ Thêm Đơn Bán/Nhập": the new-invoice dialog's operation.
    void open_new();

    // What "✏️ Sửa" opens; without one, the button only checks the selection.
    void set_edit_handler(std::function<void(const QString& ma_hd)> handler) { edit_handler_ = std::move(handler); }

    bool unpaid_only() const { return unpaid_only_; }
    QLineEdit* search_field() const { return search_; }
    DatePicker* from_field() const { return from_; }
    DatePicker* to_field() const { return to_; }
    QLabel* summary_label() const { return summary_; }
    TableView* view() const { return tree_.view; }
    TableModel* model() const { return tree_.model; }

private:
    // Ids of the selected rows in display order.
    std::vector<qint64> selected_ids() const;
    std::optional<int> first_selected_row() const;
    QString refresh_operation() const;

    App& app_;
    InvoiceKind kind_;
    QLineEdit* search_ = nullptr;
    DatePicker* from_ = nullptr;
    DatePicker* to_ = nullptr;
    QLabel* summary_ = nullptr;
    Table tree_;
    bool unpaid_only_ = false;
    std::function<void(const QString&)> edit_handler_;
};

// Registers the page's operations under the names of its kind: build_ban (which builds the page
// into `page`), refresh_ban_tab, _ban_view_detail, _ban_edit, _ban_pay, _ban_delete, ban_export_csv
// (the purchase page's "nhap" twins). Before the page is built they do nothing. `on_edit` becomes
// the page's edit handler.
void register_invoice_list(App& app, InvoiceKind kind, QPointer<InvoiceListPage>& page,
                           std::function<void(const QString& ma_hd)> on_edit = {});

}  // namespace kova::ui
