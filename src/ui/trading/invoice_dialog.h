#pragma once
#include <QDialog>
#include <QObject>

#include "core/trading/invoice_print.h"
#include "ui/shell/app.h"

class QComboBox;
class QScrollArea;

namespace kova::ui {

// The on-screen preview of a stored document with its print and save buttons. It keeps the
// document's id, not its rows: every print or save reads the store again, so a document deleted
// meanwhile is refused instead of printed from stale rows.
class InvoiceDialog : public QDialog {
    Q_OBJECT
public:
    InvoiceDialog(App& app, DocKind kind, qint64 id, const InvoicePrint& doc);
    ~InvoiceDialog() override;

    // The chosen template's id.
    int template_id() const;
    QComboBox* template_box() const { return template_box_; }
    QScrollArea* scroll_area() const { return scroll_; }

    // Prints on the paper with the chosen template (template 6 always on K80).
    void print_on(const QString& paper);
    // Template 6 on K80, whatever the drop-down shows.
    void print_k80();
    void save_html();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_paper(const InvoicePrint& doc);
    void print_with(int template_id, const QString& paper);
    InvoicePrint stored_doc() const;
    void bind_wheel(bool on);

    App& app_;
    DocKind kind_;
    qint64 id_;
    QString ma_hd_;
    QComboBox* template_box_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    bool wheel_bound_ = false;
    int wheel_rest_ = 0;  // angle left over from partial notches (touchpads)
};

class InvoiceMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    // The dialog takes the document's id, so it has no operation the shell could run by name.
    void register_operations(App& app) override;

    // Opens the preview of the stored document over the main window and returns once it is
    // shown (it closes and deletes itself). A document that no longer exists is reported to the
    // user; the result is nullptr then.
    static InvoiceDialog* _show_invoice_dialog(App& app, DocKind kind, qint64 invoice_id);
};

// What the invoice lists and the quotation page call.
inline InvoiceDialog* show_invoice_dialog(App& app, DocKind kind, qint64 invoice_id) {
    return InvoiceMixin::_show_invoice_dialog(app, kind, invoice_id);
}

}  // namespace kova::ui
