/*
 * Drives the sales dialog the way a cashier would: it opens the dialog through DocumentDialogTest,
 * enters codes by search or by barcode, picks a customer, and inserts customers straight into the
 * database. Every widget helper acts on dlg_, so open_dialog must run first.
 */
#pragma once
#include "ui/trading/document_fixture.h"
#include "ui/trading/sales_dialog.h"

namespace kova::test {

// The sales dialog, opened by "_open_ban_popup".
class SalesDialogTest : public DocumentDialogTest<ui::SalesDialog> {
protected:
    ui::SalesDialog& open_dialog() { return open_document("_open_ban_popup", "ban_popup"); }

    // Types a code into the search field and presses Return there.
    void add_code(const QString& code, const QString& qty = "1") const {
        dlg_->quantity_box()->set_text(qty);
        dlg_->search_field()->set(code);
        QTest::keyClick(dlg_->search_field()->line_edit(), Qt::Key_Return);
    }
    void scan(const QString& code) const {
        dlg_->barcode_field()->setText(code);
        QTest::keyClick(dlg_->barcode_field(), Qt::Key_Return);
    }
    void choose_customer(const QString& name) const {
        QComboBox* kh = dlg_->customer_combo();
        // Items read "id: name". If several names match, the last one stays selected; if none
        // match, the selection is left as it was.
        for (int i = 0; i < kh->count(); ++i)
            if (kh->itemText(i).endsWith(": " + name)) kh->setCurrentIndex(i);
    }

    static qint64 add_customer(const QString& ten, const QString& loai) {
        exec(QString("INSERT INTO khach_hang (ten_kh, loai_kh) VALUES ('%1', '%2')").arg(ten, loai));
        return text("SELECT MAX(id) FROM khach_hang").toLongLong();
    }
};

}  // namespace kova::test
