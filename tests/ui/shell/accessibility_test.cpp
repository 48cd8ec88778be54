#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <map>

#include "core/auth/auth.h"
#include "core/store/schema.h"
#include "support/temp_home.h"
#include "ui/shell/login_dialog.h"
#include "ui/trading/invoice_list_page.h"
#include "ui/trading/purchase_dialog.h"
#include "ui/trading/sales_dialog.h"
#include "ui/trading/document_fixture.h"

namespace kova {
namespace {

// What a screen reader is told a widget is called.
QString spoken_name(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

// Every label on screen is read as the text it shows: a message line or a total that changed is
// announced as it reads now, never under a fixed name.
void expect_labels_read_as_shown(QWidget* root, const QString& where) {
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(root) || l->text().isEmpty()) continue;
        EXPECT_EQ(spoken_name(l), l->text()) << where.toStdString() << " / " << l->objectName().toStdString();
    }
}

// Every field a user types into or picks from is linked to its caption and named after it.
void expect_fields_captioned(QWidget* root, const QString& where) {
    std::map<QWidget*, QLabel*> captions;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->buddy()) captions[l->buddy()] = l;
    int fields = 0;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const auto* edit = qobject_cast<QLineEdit*>(w);
        const bool field = (edit && !edit->isReadOnly() && !qobject_cast<QComboBox*>(w->parentWidget())) ||
                           qobject_cast<QComboBox*>(w);
        if (!field || !w->isVisibleTo(root)) continue;
        ++fields;
        const std::string what = where.toStdString() + " / " + w->accessibleName().toStdString() + " (" +
                                 w->objectName().toStdString() + ")";
        const auto it = captions.find(w);
        if (it == captions.end()) {
            ADD_FAILURE() << "no caption is linked to " << what;
            continue;
        }
        const QString caption = ui::caption_name(it->second->text());
        EXPECT_EQ(w->accessibleName(), caption) << what;
        if (qobject_cast<QComboBox*>(w)) {
            // Read by its value on Linux: the caption must reach the screen reader as its label.
            bool labelled = false;
            for (const auto& [other, relation] : QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label))
                labelled = labelled || other->object() == it->second;
            EXPECT_TRUE(labelled) << what;
        } else {
            EXPECT_EQ(spoken_name(w), caption) << what;
        }
    }
    EXPECT_GT(fields, 0) << where.toStdString() << ": the walk found no field at all";
}

class AccessibilityTest : public test::DocumentDialogTest<ui::SalesDialog> {
protected:
    ui::SalesDialog& open_dialog() { return open_document("_open_ban_popup", "ban_popup"); }
};

TEST_F(AccessibilityTest, RegisterPagesAndTheInvoiceLists) {
    add_product("SP01", "Bút bi", 5000, 3);
    exec("INSERT INTO khach_hang (ten_kh) VALUES ('Khách nhanh')");
    exec("INSERT INTO hoa_don_xuat (ma_hd, ngay_ban, tong_tien, da_thanh_toan) VALUES ('HD001', '2026-03-09 09:00:00', "
         "10000, 0)");
    for (const char* key : {"sanpham", "khachhang", "ncc", "employees", "categories", "customer_types", "ban", "nhap"}) {
        open(key);
        expect_labels_read_as_shown(&app(), key);
        expect_fields_captioned(page(), key);
    }
    // The summary line of a list is read as its figures, whatever they are now.
    open("ban");
    QLabel* summary = page()->findChild<ui::InvoiceListPage*>()->summary_label();
    ASSERT_TRUE(summary->text().startsWith("📊 1 đơn | Tổng TT: ")) << summary->text().toStdString();
    EXPECT_EQ(spoken_name(summary), summary->text());
    // So is the status line after an action.
    open("khachhang");
    app().set_status("🔄 Đang tải...", "#000000");
    click("📋 Tất cả");
    ASSERT_EQ(app().status_left()->text(), "👥 Đã load 1 khách hàng");
    EXPECT_EQ(spoken_name(app().status_left()), "👥 Đã load 1 khách hàng");
}

TEST_F(AccessibilityTest, DocumentDialogsAndTheirLineDialog) {
    add_product("SP01", "Bút bi", 5000, 30);
    ui::SalesDialog& sales = open_dialog();
    expect_labels_read_as_shown(&sales, "sales");
    expect_fields_captioned(&sales, "sales");
    click_card("SP01");
    ui::KeyDialog* line = child("ban_line_dialog");
    ASSERT_NE(line, nullptr);
    expect_fields_captioned(line, "line dialog");
    line->close();

    ui::PurchaseDialog& purchase = [&]() -> ui::PurchaseDialog& {
        EXPECT_TRUE(app().run_operation("_open_nhap_popup"));
        return *app().findChild<ui::PurchaseDialog*>("nhap_popup");
    }();
    expect_labels_read_as_shown(&purchase, "purchase");
    expect_fields_captioned(&purchase, "purchase");
}

class LoginAccessibilityTest : public test::TempHomeTest {};

TEST_F(LoginAccessibilityTest, TheErrorLineIsReadAsTheError) {
    init_database();
    set_admin_password("quantri");
    ui::LoginDialog dlg;
    dlg.show();
    expect_fields_captioned(&dlg, "login");
    dlg.user_field()->setText("admin");
    QTest::keyClicks(dlg.password_field(), "sai");
    QTest::keyClick(dlg.password_field(), Qt::Key_Return);
    for (int i = 0; i < 1000 && dlg.checking(); ++i) QTest::qWait(10);  // checked on another thread
    ASSERT_EQ(dlg.message_label()->text(), "❌ Sai tài khoản hoặc mật khẩu!");
    EXPECT_EQ(spoken_name(dlg.message_label()), "❌ Sai tài khoản hoặc mật khẩu!");
    expect_labels_read_as_shown(&dlg, "login");
}

}  // namespace
}  // namespace kova
