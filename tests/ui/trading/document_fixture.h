#pragma once
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "ui/masterdata/page_fixture.h"
#include "ui/shell/autocomplete.h"
#include "ui/trading/document_parts.h"
#include "ui/trading/payment_dialog.h"

namespace kova::test {

// The main window logged in, with a document dialog (sales or purchase) opened the way the program
// opens it: by the operation's name. Widgets are found by their accessible names, as a screen
// reader would.
template <typename Dialog>
class DocumentDialogTest : public PageTest {
protected:
    Dialog& open_document(const QString& operation, const QString& object_name) {
        if (!opened_) open("sanpham");
        opened_ = true;
        EXPECT_TRUE(app().run_operation(operation));
        dlg_ = nullptr;
        for (auto* d : app().findChildren<Dialog*>(object_name))
            if (d->isVisible()) dlg_ = d;
        EXPECT_NE(dlg_, nullptr);
        dialogs_->clear_calls();
        return *dlg_;
    }
    Dialog& dlg() const { return *dlg_; }

    using PageTest::press;
    void press(const QString& button_text) const { press(dlg_, button_text); }
    QLineEdit* entry(const QString& name) const { return named_in<QLineEdit>(dlg_, name); }

    // The visible child dialog of that name (line dialog, quick adds, payment), or nullptr.
    template <typename T = ui::KeyDialog>
    T* child(const char* object_name) const {
        for (T* d : dlg_->template findChildren<T*>(object_name))
            if (d->isVisible()) return d;
        return nullptr;
    }

    void click_card(const QString& ma) const {
        for (ui::ProductCard* c : dlg_->cards())
            if (c->accessibleName() == ma) QTest::mouseClick(c, Qt::LeftButton);
    }
    // A card's texts, top to bottom: "code|name|price|stock".
    QString card_texts(const QString& ma) const {
        QStringList lines;
        for (ui::ProductCard* c : dlg_->cards())
            if (c->accessibleName() == ma) lines << c->lines();
        return lines.join('|');
    }

    // Cart lines as the table shows them: "STT|Mã SP|Tên SP|SL|Đơn giá|VAT%|Tiền VAT|T.Tiền".
    QStringList cart_rows() const {
        QStringList out;
        for (int r = 0; r < dlg_->cart_model()->row_count(); ++r) out << dlg_->cart_model()->values(r).join('|');
        return out;
    }

    // Counts the reloads a posting asks for (the list pages are not part of this window yet).
    void count_refreshes(const QString& list_refresh) {
        app().register_operation(list_refresh, [this] { ++list_refreshes_; });
        app().register_operation("refresh_dashboard", [this] { ++dashboard_refreshes_; });
    }
    ui::PaymentDialog* open_payment() const {
        press("💵 Thanh Toán");
        return child<ui::PaymentDialog>("payment_dialog");
    }

    // What the postings left in the store, row by row.
    static QString cash() {
        return text("SELECT group_concat(loai || '|' || so_tien || '|' || nguon || '|' || ghi_chu, ';') FROM thu_chi");
    }
    static QString debt() {
        return text("SELECT group_concat(loai || '|' || doi_tac_id || '|' || so_tien || '|' || da_tra || '|' || "
                    "trang_thai || '|' || ghi_chu, ';') FROM cong_no");
    }
    static QString stock() { return text("SELECT group_concat(ton_kho, ',') FROM (SELECT ton_kho FROM san_pham ORDER BY id)"); }

    QPointer<Dialog> dlg_;
    bool opened_ = false;
    int list_refreshes_ = 0, dashboard_refreshes_ = 0;
};

}  // namespace kova::test
