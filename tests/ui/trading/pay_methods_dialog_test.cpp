/*
 * Tests the payment step of the sales dialog by method: cash, transfer, wallet and split. A method
 * is chosen with F2 to F5, by a click or by an accessibility toggle. Each test builds the same
 * cart through payment(), which opens the sales dialog, adds A twice and B once, puts 10 in the
 * discount entry and opens the PaymentDialog. The checks then read the visible fields, the status
 * line and the QR caption. After confirming, they read the message box, the saved invoice, the
 * cash-book rows in thu_chi and any debt row.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/store/shop_info.h"
#include "core/trading/vietqr.h"
#include "ui/accessible_action.h"
#include "ui/trading/pay_parts.h"
#include "ui/trading/sales_fixture.h"

namespace kova {
namespace {

// The counter payment by method: A 2 × 50,000 at 10 % VAT and B 1 × 20,000, 10 % off → 117,000 to pay.
class PayMethodsDialogTest : public test::SalesDialogTest {
protected:
    void SetUp() override {
        SalesDialogTest::SetUp();
        add_product("A", "Áo", 50000, 10);
        add_product("B", "Bút", 20000, 10);
        // The UPDATE sets thue_vat on A alone, matching the cart described above.
        exec("UPDATE san_pham SET thue_vat = 10 WHERE ma_sp = 'A'");
    }
    ui::PaymentDialog* payment() {
        open_dialog();
        add_code("A", "2");
        add_code("B", "1");
        entry("Giảm%")->setText("10");
        return open_payment();
    }
    // Sends the key to the focused widget, or to the dialog when nothing has focus, as a user's
    // keypress would arrive.
    static void key(ui::PaymentDialog* p, int k) { QTest::keyClick(p->focusWidget() ? p->focusWidget() : p, Qt::Key(k)); }
    static bool checked(ui::PaymentDialog* p, ui::PayMode m) { return p->method_picker()->button(m)->isChecked(); }
    // so_tien|phuong_thuc ("-" for NULL) of every cash-book row, by id
    static QString rows_by_method() {
        // Rows are ordered by id, so the string follows the order the payments were written; a
        // cash payment has a NULL method and shows as '-'.
        return text("SELECT group_concat(so_tien || '|' || COALESCE(phuong_thuc, '-'), ';') FROM "
                    "(SELECT * FROM thu_chi ORDER BY id)");
    }
    // The number the day's first sale is saved under; both the QR note and the stored invoice must
    // carry it.
    static constexpr const char* SALE = "HDX-2026-03-09-0001";
};

TEST_F(PayMethodsDialogTest, CashIsChosenAtFirstAndTheKeysSwitchWithoutCarryingHiddenAmounts) {
    ui::PaymentDialog* p = payment();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(checked(p, ui::PayMode::Cash));
    EXPECT_TRUE(p->amount_field()->isVisible());
    EXPECT_FALSE(p->transfer_field()->isVisible());
    EXPECT_FALSE(p->wallet_field()->isVisible());
    EXPECT_FALSE(p->transfer_qr()->isVisible());
    EXPECT_EQ(p->transfer_field()->accessibleName(), "🏦 Chuyển khoản");

    struct Step {
        int key;
        ui::PayMode mode;
        bool cash, transfer, wallet;
        const char* transfer_text;
        const char* wallet_text;
    };
    // Each method key moves the full 117,000 into its own field and clears the field it leaves.
    // Split shows all three fields empty; cash shows only the cash amount.
    const Step steps[] = {
        {Qt::Key_F3, ui::PayMode::Transfer, false, true, false, "117,000", ""},
        {Qt::Key_F4, ui::PayMode::Wallet, false, false, true, "", "117,000"},
        {Qt::Key_F5, ui::PayMode::Split, true, true, true, "", ""},
        {Qt::Key_F2, ui::PayMode::Cash, true, false, false, "", ""},
    };
    for (const Step& s : steps) {
        key(p, s.key);
        EXPECT_TRUE(checked(p, s.mode)) << s.key;
        EXPECT_EQ(p->amount_field()->isVisible(), s.cash) << s.key;
        EXPECT_EQ(p->transfer_field()->isVisible(), s.transfer) << s.key;
        EXPECT_EQ(p->wallet_field()->isVisible(), s.wallet) << s.key;
        EXPECT_EQ(p->transfer_field()->text(), s.transfer_text) << s.key;
        EXPECT_EQ(p->wallet_field()->text(), s.wallet_text) << s.key;
    }
    // The quick amounts are cash: with them the payment is as it always was.
    QTest::mouseClick(p->quick_buttons()[1], Qt::LeftButton);
    EXPECT_EQ(p->status_label()->text(), "💵 Tiền thừa trả khách: 83,000 VNĐ");
    // Cash mode keeps the dialog at 440 × 540; a transfer with its code is at least as tall.
    EXPECT_EQ(p->size(), QSize(440, 540));
    QTest::keyClick(p->amount_field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 117,000 VNĐ\n💵 Tiền thừa trả khách: 83,000 VNĐ");
    // Cash is written as one cash-book row with no method.
    EXPECT_EQ(rows_by_method(), "117000.0|-");
}

// A screen reader's toggle on a method button chooses that method as a click does: the checked
// button is the method the payment is stored with, and the chosen one cannot be toggled off.
TEST_F(PayMethodsDialogTest, AScreenReadersToggleChoosesTheMethodThePaymentIsStoredWith) {
    ui::PaymentDialog* p = payment();
    ASSERT_NE(p, nullptr);
    QPushButton* wallet = p->method_picker()->button(ui::PayMode::Wallet);
    // The toggle action must switch the method as a click does, including refilling the wallet
    // amount.
    ASSERT_TRUE(test::accessible_action(wallet, QAccessibleActionInterface::toggleAction()));
    EXPECT_TRUE(checked(p, ui::PayMode::Wallet));
    EXPECT_FALSE(checked(p, ui::PayMode::Cash));
    EXPECT_EQ(p->method_picker()->mode(), ui::PayMode::Wallet);
    EXPECT_TRUE(p->wallet_field()->isVisible());
    EXPECT_EQ(p->wallet_field()->text(), "117,000");
    // A second toggle does not uncheck the method already chosen.
    ASSERT_TRUE(test::accessible_action(wallet, QAccessibleActionInterface::toggleAction()));
    EXPECT_TRUE(checked(p, ui::PayMode::Wallet));
    EXPECT_EQ(p->method_picker()->mode(), ui::PayMode::Wallet);

    QTest::keyClick(p->wallet_field(), Qt::Key_Return);
    settle();
    // Return in the wallet field confirms; the sales dialog is gone and the row is stored as
    // vi_dien_tu.
    EXPECT_TRUE(dlg_.isNull());
    EXPECT_EQ(rows_by_method(), "117000.0|vi_dien_tu");
}

TEST_F(PayMethodsDialogTest, ATransferShowsTheShopsCodeForTheAmountAndIsRecordedAsATransfer) {
    // The bank BIN and account saved here feed the VietQR payload.
    save_shop_info({{"ngan_hang_bin", "970436"}, {"so_tai_khoan", "0011001234567"}});
    ui::PaymentDialog* p = payment();
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p->method_picker()->button(ui::PayMode::Transfer), Qt::LeftButton);
    ASSERT_TRUE(p->transfer_qr()->isVisible());
    EXPECT_TRUE(p->transfer_qr()->image()->isVisible());
    // The note is the number the sale is about to be saved under.
    EXPECT_EQ(p->transfer_qr()->payload(), vietqr_payload({"970436", "0011001234567"}, 117000, SALE));
    EXPECT_EQ(p->transfer_qr()->caption()->text(), "📱 Quét mã VietQR: 117,000 VNĐ | Nội dung: HDX-2026-03-09-0001");
    EXPECT_EQ(p->status_label()->text(), "✅ Đã thanh toán đủ");
    EXPECT_GE(p->height(), 540);

    // A smaller transfer redraws the code; nothing to scan for nothing.
    p->transfer_field()->setText("67000");
    // Changing the amount rebuilds the payload; 67,000 of 117,000 leaves 50,000 to be recorded as
    // debt.
    EXPECT_EQ(p->transfer_qr()->payload(), vietqr_payload({"970436", "0011001234567"}, 67000, SALE));
    EXPECT_EQ(p->status_label()->text(), "⚠️ Thiếu 50,000 VNĐ → ghi CÔNG NỢ");
    p->transfer_field()->setText("0");
    // A zero amount gives no payload and hides the image, and the caption asks for an amount.
    EXPECT_EQ(p->transfer_qr()->payload(), "");
    EXPECT_FALSE(p->transfer_qr()->image()->isVisible());
    EXPECT_EQ(p->transfer_qr()->caption()->text(), "💡 Nhập số tiền chuyển khoản để hiện mã VietQR.");

    // More than the sale costs cannot arrive by transfer: refused, the dialog stays.
    p->transfer_field()->setText("200000");
    QTest::keyClick(p->transfer_field(), Qt::Key_Return);
    // 200,000 is more than 117,000, so confirming is refused before any invoice is saved.
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Chuyển khoản + ví điện tử vượt quá số tiền phải trả!");
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(count("hoa_don_xuat"), 0);

    p->transfer_field()->setText("117000");
    QTest::keyClick(p->transfer_field(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(dlg_.isNull());
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 117,000 VNĐ\n🏦 Chuyển khoản: 117,000 VNĐ");
    // Paid in full by transfer: the invoice holds 117,000 paid, the cash-book row is chuyen_khoan,
    // and no debt is written.
    EXPECT_EQ(text("SELECT ma_hd || '|' || da_thanh_toan FROM hoa_don_xuat"), QString(SALE) + "|117000.0");
    EXPECT_EQ(rows_by_method(), "117000.0|chuyen_khoan");
    EXPECT_EQ(debt(), "");
}

TEST_F(PayMethodsDialogTest, WithoutABankAccountTheTransferSaysWhereToEnterIt) {
    ui::PaymentDialog* p = payment();
    ASSERT_NE(p, nullptr);
    key(p, Qt::Key_F3);
    // Without a BIN and account no code is drawn, and the caption points to the shop info page.
    EXPECT_FALSE(p->transfer_qr()->image()->isVisible());
    EXPECT_EQ(p->transfer_qr()->caption()->text(),
              "⚠️ Chưa có tài khoản nhận chuyển khoản: nhập mã BIN ngân hàng và số tài khoản ở trang 🏪 Thông tin cửa hàng.");
}

TEST_F(PayMethodsDialogTest, ASplitTakesEachMethodAndGivesChangeOnlyFromCash) {
    ui::PaymentDialog* p = payment();
    ASSERT_NE(p, nullptr);
    key(p, Qt::Key_F5);
    struct Live {
        const char *cash, *transfer, *wallet, *status;
    };
    // 50,000 in cash leaves 117,000 − 50,000 = 67,000 owed, and 50,000 + 40,000 + 27,000 pays
    // exactly. 100,000 in cash makes 167,000, so 50,000 goes back as change. An unreadable
    // transfer amount leaves the previous status.
    const Live lives[] = {
        {"50000", "", "", "⚠️ Thiếu 67,000 VNĐ → ghi CÔNG NỢ"},
        {"50000", "40000", "27000", "✅ Đã thanh toán đủ"},
        {"100000", "40000", "27000", "💵 Tiền thừa trả khách: 50,000 VNĐ"},
        {"100000", "4x", "27000", "💵 Tiền thừa trả khách: 50,000 VNĐ"},  // not a number: the line stays
    };
    for (const Live& l : lives) {
        p->amount_field()->setText(l.cash);
        p->transfer_field()->setText(l.transfer);
        p->wallet_field()->setText(l.wallet);
        EXPECT_EQ(p->status_label()->text(), l.status) << l.cash << "+" << l.transfer << "+" << l.wallet;
    }
    // A valid transfer is put back before confirming.
    p->transfer_field()->setText("40000");
    press(p, "✅ XÁC NHẬN");
    settle();
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 117,000 VNĐ\n💵 Tiền mặt: 50,000 VNĐ | 🏦 Chuyển khoản: 40,000 VNĐ | "
                          "📱 Ví điện tử: 27,000 VNĐ\n💵 Tiền thừa trả khách: 50,000 VNĐ");
    // Change comes only from cash, so the cash row is 100,000 − 50,000 = 50,000. Transfer and
    // wallet are stored as entered, one row per method in that order.
    EXPECT_EQ(rows_by_method(), "50000.0|-;40000.0|chuyen_khoan;27000.0|vi_dien_tu");
    // All three rows share one note naming the sale and the walk-in customer.
    EXPECT_EQ(text("SELECT group_concat(DISTINCT ghi_chu) FROM thu_chi"), QString("Bán hàng ") + SALE + " - Khách lẻ");
}

// A split starts with three empty amounts: the line says nothing is handed over (not the verdict
// of the method shown before), and confirming records nothing paid: all of it becomes the debt.
TEST_F(PayMethodsDialogTest, AnEmptySplitSaysNothingIsPaidAndRecordsNothingPaid) {
    ui::PaymentDialog* p = payment();
    ASSERT_NE(p, nullptr);
    key(p, Qt::Key_F3);
    // Transfer first fills the full amount, so the line reads as paid.
    EXPECT_EQ(p->status_label()->text(), "✅ Đã thanh toán đủ");
    key(p, Qt::Key_F5);
    EXPECT_EQ(p->amount_field()->text() + p->transfer_field()->text() + p->wallet_field()->text(), "");
    // Switching to split clears all three amounts and recomputes the status from zero.
    EXPECT_EQ(p->status_label()->text(), "⚠️ Thiếu 117,000 VNĐ → ghi CÔNG NỢ");

    // Typing and clearing again ends where it began.
    p->wallet_field()->setText("117000");
    EXPECT_EQ(p->status_label()->text(), "✅ Đã thanh toán đủ");
    p->wallet_field()->clear();
    EXPECT_EQ(p->status_label()->text(), "⚠️ Thiếu 117,000 VNĐ → ghi CÔNG NỢ");

    press(p, "✅ XÁC NHẬN");
    settle();
    // With nothing paid, the invoice stores 0 and no cash-book row is written. One unpaid customer
    // debt row of 117,000 refers to the sale.
    EXPECT_EQ(last_box(), "info|✅|Đã thanh toán 0 VNĐ\n⚠️ Công nợ: 117,000 VNĐ");
    EXPECT_EQ(text("SELECT ma_hd || '|' || da_thanh_toan FROM hoa_don_xuat"), QString(SALE) + "|0.0");
    EXPECT_EQ(rows_by_method(), "");
    EXPECT_EQ(text("SELECT loai || '|' || so_tien || '|' || da_tra || '|' || trang_thai || '|' || ghi_chu FROM cong_no"),
              QString("khach_hang|117000.0|0.0|chua_tra|HĐ ") + SALE);
}

}  // namespace
}  // namespace kova
