#pragma once
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "ui/masterdata/page_fixture.h"
#include "ui/shell/autocomplete.h"
#include "ui/trading/payment_dialog.h"
#include "ui/trading/sales_dialog.h"

namespace kova::test {

// The main window logged in, with the sales dialog opened the way the program opens it: by the
// operation's name. Widgets are found by their accessible names, as a screen reader would.
class SalesDialogTest : public PageTest {
protected:
    ui::SalesDialog& open_dialog() {
        if (!opened_) open("sanpham");
        opened_ = true;
        EXPECT_TRUE(app().run_operation("_open_ban_popup"));
        dlg_ = nullptr;
        for (auto* d : app().findChildren<ui::SalesDialog*>("ban_popup"))
            if (d->isVisible()) dlg_ = d;
        EXPECT_NE(dlg_, nullptr);
        dialogs_->clear_calls();
        return *dlg_;
    }
    ui::SalesDialog& dlg() const { return *dlg_; }

    template <typename T>
    static T* named_in(QWidget* root, const QString& name) {
        for (T* w : root->findChildren<T*>())
            if (w->accessibleName() == name) return w;
        ADD_FAILURE() << "no widget named " << name.toStdString();
        return nullptr;
    }
    static void press(QWidget* root, const QString& button_text) {
        QPushButton* b = named_in<QPushButton>(root, button_text);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void press(const QString& button_text) const { press(dlg_, button_text); }
    QLineEdit* entry(const QString& name) const { return named_in<QLineEdit>(dlg_, name); }

    // The visible child dialog of that name (line dialog, quick adds, payment), or nullptr.
    template <typename T = ui::KeyDialog>
    T* child(const char* object_name) const {
        for (T* d : dlg_->findChildren<T*>(object_name))
            if (d->isVisible()) return d;
        return nullptr;
    }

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
        for (int i = 0; i < kh->count(); ++i)
            if (kh->itemText(i).endsWith(": " + name)) kh->setCurrentIndex(i);
    }
    void click_card(const QString& ma) const {
        for (ui::ProductCard* c : dlg_->cards())
            if (c->accessibleName() == ma) QTest::mouseClick(c, Qt::LeftButton);
    }

    // Cart lines as the table shows them: "STT|Mã SP|Tên SP|SL|Đơn giá|VAT%|Tiền VAT|T.Tiền".
    QStringList cart_rows() const {
        QStringList out;
        for (int r = 0; r < dlg_->cart_model()->row_count(); ++r) out << dlg_->cart_model()->values(r).join('|');
        return out;
    }
    // The last box shown: "kind|title|text", or "" when none.
    QString last_box() const {
        const auto* c = dialogs_->last();
        return c ? c->kind + "|" + c->title + "|" + c->text : QString();
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static qint64 add_customer(const QString& ten, const QString& loai) {
        exec(QString("INSERT INTO khach_hang (ten_kh, loai_kh) VALUES ('%1', '%2')").arg(ten, loai));
        return text("SELECT MAX(id) FROM khach_hang").toLongLong();
    }

    QPointer<ui::SalesDialog> dlg_;
    bool opened_ = false;
};

}  // namespace kova::test
