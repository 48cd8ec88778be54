/*
 * Tests the later-payment, delete and edit actions of the sale and purchase invoice lists. Tests
 * seed invoices and debts with the list fixture's sale and purchase helpers, open a list page and
 * select rows by number. They then press buttons or run registered operations. Results are checked
 * in the store (cash entries, debts, paid amounts, stock), in the last message box recorded by the
 * dialog double, and in the reloaded list rows.
 */
#include <QLabel>
#include <QLineEdit>

#include "core/store/shop_info.h"
#include "core/trading/vietqr.h"
#include "ui/accessible_action.h"
#include "ui/trading/edit_dialog.h"
#include "ui/trading/later_payment_dialog.h"
#include "ui/trading/pay_parts.h"
#include "ui/trading/invoice_list_fixture.h"

namespace kova {
namespace {

// Adds helpers for the payment dialog, label reads, counting dashboard refreshes, dumping the cash
// book and seeding one part-paid sale.
class InvoiceListActionTest : public test::InvoiceListPageTest {
protected:
    // Returns the visible payment dialog after the button press, or null when the action refused
    // and showed a box instead.
    ui::LaterPaymentDialog* open_payment() {
        click("💵 Thanh toán");
        return visible_dialog<ui::LaterPaymentDialog>();
    }
    static QString label(QWidget* root, const char* object_name) {
        auto* l = root->findChild<QLabel*>(object_name);
        return l ? l->text() : QString("<none>");
    }
    // Counts the dashboard refreshes from now on.
    void watch_dashboard() {
        // Registers a counter under the refresh_dashboard operation name, so tests can assert how
        // often it runs from this point on.
        app().register_operation("refresh_dashboard", [this] { ++dashboard_refreshes_; });
    }
    int dashboard_refreshes_ = 0;

    static QString cash() {
        // Gives one entry per cash row as type|amount|source|note, joined by ';'. The tests expect
        // an empty string when no row exists.
        return text("SELECT group_concat(loai || '|' || so_tien || '|' || nguon || '|' || ghi_chu, ';') FROM thu_chi");
    }
    // HDX-1: 117,000 to Chị Lan, 50,000 paid, with its debt.
    void part_paid_sale() const {
        // The arguments give 108,000 goods + 9,000 VAT = 117,000 owed with 50,000 paid, so 67,000
        // remain.
        sale("HDX-1", "2026-03-01 08:00:00", lan_, 108000, 9000, 50000);
        exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu) "
             "VALUES ('khach_hang', 1, 117000, 50000, 'dang_tra', 'HĐ HDX-1')");
    }
};

// F3 in the amount field switches the method to transfer and shows the QR. The QR payload first
// carries the remaining 67,000, then follows the typed amount. Paying 30,000 raises the paid
// amount to 50,000 + 30,000 = 80,000 and stores the method as transfer.
TEST_F(InvoiceListActionTest, LaterPaymentByTransferShowsTheCodeOfTheRemainderAndRecordsTheMethod) {
    save_shop_info({{"ngan_hang_bin", "970436"}, {"so_tai_khoan", "0011001234567"}});
    part_paid_sale();
    open("ban");
    select_numbers({"HDX-1"});
    ui::LaterPaymentDialog* dlg = open_payment();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->transfer_qr()->isVisible());
    QTest::keyClick(dlg->amount_field(), Qt::Key_F3);
    EXPECT_TRUE(dlg->method_picker()->button(ui::PayMode::Transfer)->isChecked());
    ASSERT_TRUE(dlg->transfer_qr()->isVisible());
    EXPECT_EQ(dlg->transfer_qr()->payload(), vietqr_payload({"970436", "0011001234567"}, 67000, "HDX-1"));
    dlg->amount_field()->setText("30000");
    EXPECT_EQ(dlg->transfer_qr()->payload(), vietqr_payload({"970436", "0011001234567"}, 30000, "HDX-1"));
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 30,000 VNĐ cho HDX-1");
    EXPECT_EQ(text("SELECT so_tien || '|' || nguon || '|' || phuong_thuc FROM thu_chi"), "30000.0|ban_hang|chuyen_khoan");
    EXPECT_EQ(text("SELECT da_thanh_toan FROM hoa_don_xuat"), "80000.0");
    settle();
}

// Whatever checks a method button chooses its method: a screen reader's toggle here.
TEST_F(InvoiceListActionTest, LaterPaymentIsStoredWithTheMethodAScreenReaderToggled) {
    part_paid_sale();
    open("ban");
    select_numbers({"HDX-1"});
    ui::LaterPaymentDialog* dlg = open_payment();
    ASSERT_NE(dlg, nullptr);
    // Toggling the wallet button through its accessibility action must uncheck cash, as a click
    // would. The stored method then follows the toggle.
    ASSERT_TRUE(test::accessible_action(dlg->method_picker()->button(ui::PayMode::Wallet),
                                        QAccessibleActionInterface::toggleAction()));
    EXPECT_FALSE(dlg->method_picker()->button(ui::PayMode::Cash)->isChecked());
    dlg->amount_field()->setText("20000");
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 20,000 VNĐ cho HDX-1");
    EXPECT_EQ(text("SELECT so_tien || '|' || nguon || '|' || phuong_thuc FROM thu_chi"), "20000.0|ban_hang|vi_dien_tu");
    settle();
}

// The 57,000 is written after the list loaded. The remainder is 117,000 - 57,000 = 60,000, which
// also prefills the amount.
TEST_F(InvoiceListActionTest, LaterPaymentReadsTheStoreAndReloadsOnlyTheList) {
    part_paid_sale();
    open("ban");
    watch_dashboard();
    // Paid some more elsewhere after the list was loaded: the dialog shows the store, not the row.
    exec("UPDATE hoa_don_xuat SET da_thanh_toan = 57000");
    select_numbers({"HDX-1"});
    ui::LaterPaymentDialog* dlg = open_payment();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "💵 Thanh toán - HDX-1");
    EXPECT_EQ(label(dlg, "later_total"), "Tổng tiền: 117,000 VNĐ");
    EXPECT_EQ(label(dlg, "later_paid"), "Đã trả: 57,000 VNĐ");
    EXPECT_EQ(label(dlg, "later_remaining"), "Còn nợ: 60,000 VNĐ");
    EXPECT_EQ(dlg->amount_field()->text(), "60,000");
    EXPECT_EQ(dlg->status_label()->text(), "Sau TT: còn nợ 0 VNĐ");

    struct Live {
        QString typed, line;
    };
    // Shows the live status line for each typed amount against 60,000 owed: 50,000 leaves 10,000,
    // 60,000 settles the debt, and 70,000 gives 10,000 change. Unparsable text keeps the previous
    // line.
    for (const Live& l : QList<Live>{{"50000", "Sau TT: còn nợ 10,000 VNĐ"},
                                     {"60000", "✅ Đã thanh toán đủ"},
                                     {"70000", "💵 Tiền thừa: 10,000 VNĐ"},
                                     {"abc", "💵 Tiền thừa: 10,000 VNĐ"}}) {
        dlg->amount_field()->setText(l.typed);
        EXPECT_EQ(dlg->status_label()->text(), l.line) << l.typed.toStdString();
    }

    // Refusals keep the dialog open and store nothing.
    for (const auto& [typed, message] : QList<std::pair<QString, QString>>{{"abc", "⚠️ Số không hợp lệ!"},
                                                                          {"0", "⚠️ Số tiền phải > 0!"}}) {
        dlg->amount_field()->setText(typed);
        QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
        EXPECT_EQ(last_box(), "error|Lỗi|" + message);
        EXPECT_TRUE(dlg->isVisible());
    }
    EXPECT_EQ(cash(), "");

    dlg->amount_field()->setText("25000");
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 25,000 VNĐ cho HDX-1");
    // The paid amount becomes 57,000 + 25,000 = 82,000. The debt row's paid amount is set to the
    // same 82,000, not its old 50,000 plus the payment.
    EXPECT_EQ(text("SELECT da_thanh_toan FROM hoa_don_xuat"), "82000.0");
    EXPECT_EQ(cash(), "thu|25000.0|ban_hang|Thanh toán HDX-1 - Chị Lan");
    EXPECT_EQ(text("SELECT da_tra || '|' || trang_thai FROM cong_no"), "82000.0|dang_tra");
    // The reloaded row shows 82,000 paid, 35,000 owed and the part-paid state; the dashboard
    // refresh never runs.
    EXPECT_EQ(shown(), QStringList{"HDX-1|2026-03-01 08:00:00|Chị Lan|117,000 VNĐ|8%|82,000 VNĐ|35,000 VNĐ|🟡 TT 1 phần|"});
    EXPECT_EQ(dashboard_refreshes_, 0);
    settle();
}

// Typing 50,000 against a 44,000 purchase (40,000 + 4,000 VAT) records only 44,000 as a payout and
// marks the debt paid.
TEST_F(InvoiceListActionTest, LaterPaymentBeyondTheRestSettlesPurchaseDebt) {
    purchase("HDN-1", "2026-03-01 08:00:00", hai_long_, 40000, 4000, 0);
    exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu) "
         "VALUES ('nha_cung_cap', 1, 44000, 0, 'chua_tra', 'HĐ HDN-1')");
    open("nhap");
    select_numbers({"HDN-1"});
    ui::LaterPaymentDialog* dlg = open_payment();
    ASSERT_NE(dlg, nullptr);
    dlg->amount_field()->setText("50000");
    QPushButton* confirm = nullptr;
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->accessibleName() == "✅ Xác nhận") confirm = b;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 44,000 VNĐ cho HDN-1");
    EXPECT_EQ(cash(), "chi|44000.0|nhap_hang|Thanh toán HDN-1 - Công ty Hải Long");
    EXPECT_EQ(text("SELECT da_tra || '|' || trang_thai FROM cong_no"), "44000.0|da_tra");
    EXPECT_EQ(cell(tree(), 0, 7), "✅ Đã TT");
    settle();
}

// Walks the refusals in order: nothing selected, fully paid, deleted before opening, deleted while
// open, and finally the purchase list run as an operation with no selection.
TEST_F(InvoiceListActionTest, LaterPaymentRefusals) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1000, 0, 1000);
    const qint64 open_id = sale("HDX-2", "2026-03-02 08:00:00", lan_, 5000, 0, 0);
    const qint64 gone = sale("HDX-3", "2026-03-03 08:00:00", lan_, 7000, 0, 0);
    open("ban");

    EXPECT_EQ(open_payment(), nullptr);
    EXPECT_EQ(last_box(), "warning|Chưa chọn|⚠️ Chọn 1 đơn bán cần thanh toán!");

    select_numbers({"HDX-1"});
    EXPECT_EQ(open_payment(), nullptr);
    EXPECT_EQ(last_box(), "info|✅|Đơn này đã thanh toán đủ!");

    // Deleted by someone else after the list was loaded.
    exec(QString("DELETE FROM hoa_don_xuat WHERE id = %1").arg(gone));
    select_numbers({"HDX-3"});
    EXPECT_EQ(open_payment(), nullptr);
    EXPECT_EQ(last_box(), "error|Lỗi|❌ Không tìm thấy đơn!");

    // Deleted while the dialog is open: the error, never the success box; nothing is recorded.
    select_numbers({"HDX-2"});
    ui::LaterPaymentDialog* dlg = open_payment();
    ASSERT_NE(dlg, nullptr);
    // The invoice is deleted after the dialog opened, so confirming must read the invoice again.
    // No success box, cash entry or debt row may follow.
    exec(QString("DELETE FROM hoa_don_xuat WHERE id = %1").arg(open_id));
    dialogs_->clear_calls();
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "error|Lỗi|❌ Không tìm thấy đơn!");
    EXPECT_EQ(dialogs_->count("info"), 0);
    EXPECT_EQ(count("thu_chi"), 0);
    EXPECT_EQ(count("cong_no"), 0);
    dlg->close();
    settle();

    app().navigate_to("nhap");
    QAbstractItemView* nhap = static_cast<QAbstractItemView*>(app().field("nhap_tree"));
    nhap->clearSelection();
    app().run_operation("_nhap_pay");
    EXPECT_EQ(last_box(), "warning|Chưa chọn|⚠️ Chọn 1 đơn nhập cần thanh toán!");
}

// HDX-1 sold 2 of product A and HDX-3 sold 1, so deleting both restores stock to 5 + 2 + 1 = 8.
// Declining the question changes nothing. Accepting deletes both invoices with their debts,
// reloads the list and refreshes the dashboard once.
TEST_F(InvoiceListActionTest, DeleteRemovesAllSelectedAfterTheQuestion) {
    const qint64 a = add_product("A", "Áo", 50000, 5);
    const qint64 first = sale("HDX-1", "2026-03-01 08:00:00", lan_, 100000, 0, 0);
    sale("HDX-2", "2026-03-02 08:00:00", 0, 50000, 0, 50000);
    const qint64 third = sale("HDX-3", "2026-03-03 08:00:00", lan_, 50000, 0, 0);
    exec(QString("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) VALUES "
                 "(%1, %3, 2, 50000, 100000), (%2, %3, 1, 50000, 50000)")
             .arg(first)
             .arg(third)
             .arg(a));
    exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu) VALUES "
         "('khach_hang', 1, 100000, 0, 'chua_tra', 'HĐ HDX-1'), ('khach_hang', 1, 50000, 0, 'chua_tra', 'HĐ HDX-3')");
    open("ban");
    watch_dashboard();

    click("🗑️ Xóa");
    EXPECT_EQ(last_box(), "warning|Chưa chọn|⚠️ Chọn đơn cần xóa!");

    select_numbers({"HDX-3", "HDX-1"});
    dialogs_->answer_yes_no(false);
    click("🗑️ Xóa");
    EXPECT_EQ(last_box(), "ask_yes_no|⚠️ Xác nhận|Xóa 2 đơn bán?\n\n⚠️ Tồn kho sẽ được hoàn tác!\n"
                          "⚠️ Công nợ & thu chi liên quan cũng bị xóa!");
    EXPECT_EQ(count("hoa_don_xuat"), 3);

    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    EXPECT_EQ(numbers(), QStringList{"HDX-2"});
    EXPECT_EQ(count("hoa_don_xuat"), 1);
    EXPECT_EQ(count("cong_no"), 0);
    EXPECT_EQ(text(QString("SELECT ton_kho FROM san_pham WHERE id = %1").arg(a)), "8");
    EXPECT_EQ(dashboard_refreshes_, 1);
    EXPECT_EQ(status_text(), "📤 Đã load 1 đơn bán hàng");
}

// The trigger aborts only HDX-2's delete, yet HDX-1 is expected to remain too. The selected
// deletes therefore succeed or fail together, and the error carries the trigger's message.
TEST_F(InvoiceListActionTest, AFailedDeleteRemovesNoneAndSaysWhy) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1000, 0, 0);
    const qint64 second = sale("HDX-2", "2026-03-02 08:00:00", lan_, 2000, 0, 0);
    exec(QString("CREATE TRIGGER chan_xoa BEFORE DELETE ON hoa_don_xuat WHEN OLD.id = %1 "
                 "BEGIN SELECT RAISE(ABORT, 'đơn đang bị khóa'); END")
             .arg(second));
    open("ban");
    select_numbers({"HDX-1", "HDX-2"});
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    const auto* error = dialogs_->last();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind + "|" + error->title, "error|Lỗi");
    EXPECT_TRUE(error->text.contains("đơn đang bị khóa")) << error->text.toStdString();
    EXPECT_EQ(count("hoa_don_xuat"), 2);
    EXPECT_EQ(numbers(), (QStringList{"HDX-2", "HDX-1"}));
    // The empty selection shows the list was reloaded after the failure.
    EXPECT_TRUE(tree()->selectionModel()->selectedRows().isEmpty());  // reloaded
}

// The edit handler gets the number of the first selected row in table order; HDX-2 has the later
// date and is listed above HDX-1. Running the _ban_edit operation calls the same handler again.
TEST_F(InvoiceListActionTest, EditHandsTheNumberToTheHandler) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1000, 0, 0);
    sale("HDX-2", "2026-03-02 08:00:00", lan_, 2000, 0, 0);
    open("ban");

    click("✏️ Sửa");
    EXPECT_EQ(last_box(), "warning|Chưa chọn|⚠️ Chọn đơn cần sửa!");

    QStringList edited;
    list()->set_edit_handler([&](const QString& ma) { edited << ma; });
    select_numbers({"HDX-2", "HDX-1"});
    click("✏️ Sửa");
    EXPECT_EQ(edited, QStringList{"HDX-2"}) << "the first selected row in the table's order";
    app().run_operation("_ban_edit");
    EXPECT_EQ(edited.size(), 2);
}

// As the program wires it: "✏️ Sửa" opens the edit dialog of the list's kind for the selected invoice.
TEST_F(InvoiceListActionTest, EditOpensTheEditDialogOfItsKind) {
    struct Case {
        const char* page;
        const char* number;
        const char* title;
    };
    // There is one case per list kind. Each opens the edit dialog titled with the number, records
    // no message box, and is closed and settled before the next case.
    for (const Case& c : {Case{"ban", "HDX-7", "✏️ Sửa đơn bán - HDX-7"}, Case{"nhap", "HDN-7", "✏️ Sửa đơn nhập - HDN-7"}}) {
        SCOPED_TRACE(c.page);
        if (QString(c.page) == "ban") sale(c.number, "2026-03-01 08:00:00", lan_, 1000, 0, 0);
        else purchase(c.number, "2026-03-01 08:00:00", hai_long_, 1000, 0, 0);
        open(c.page);
        select_numbers({c.number});
        click("✏️ Sửa");
        auto* edit = visible_dialog<ui::InvoiceEditDialog>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), c.title);
        EXPECT_TRUE(dialogs_->calls.empty());
        edit->close();
        settle();
    }
}

}  // namespace
}  // namespace kova
