/*
 * Checks how the sales dialog settles a sale: saving it unpaid, paying at the counter through the
 * payment dialog, and the inputs or store states that must stop either path. Each test builds the
 * same worked sale. It then reads back the invoice, its lines, the stock, the cash and debt rows,
 * and the refresh counts. Saving keeps the dialog open for the next sale, while a stored payment
 * closes it. A refused attempt keeps the cart and writes nothing.
 */
#include "ui/trading/sales_fixture.h"

namespace kova {
namespace {

// The worked sale: A 2 × 50,000 at 10 % VAT and B 1 × 20,000 without VAT, 10 % off → 117,000 to pay.
class SalesPaymentTest : public test::SalesDialogTest {
protected:
    void SetUp() override {
        SalesDialogTest::SetUp();
        // The stock figures in the tests, "10,10" before a sale and "8,9" after selling 2 A and 1
        // B, show that each product starts with 10 units.
        a_ = add_product("A", "Áo", 50000, 10);
        b_ = add_product("B", "Bút", 20000, 10);
        // Only A is taxed. In the worked sale, the 9,000 VAT is 10 % of A's 100,000 after the 10 %
        // discount, which leaves 90,000.
        exec("UPDATE san_pham SET thue_vat = 10 WHERE ma_sp = 'A'");
        kh_ = add_customer("Chị Lan", "Khách lẻ");
    }
    // Goods come to 100,000 + 20,000 = 120,000. The 10 % discount leaves 108,000 and cuts A's tax
    // from 10,000 to 9,000, so 108,000 + 9,000 = 117,000 is due.
    ui::SalesDialog& worked_sale() {
        ui::SalesDialog& d = open_dialog();
        count_refreshes("refresh_ban_tab");
        add_code("A", "2");
        add_code("B", "1");
        entry("Giảm%")->setText("10");
        return d;
    }
    // ma_hd|kh_id|tong_tien|giam_gia|tien_thue|da_thanh_toan|ghi_chu
    static QString invoice() {
        // Joins the invoice columns with '|' in the order named above, so one string comparison
        // checks them all; a NULL customer reads '-'.
        return text("SELECT ma_hd || '|' || COALESCE(kh_id, '-') || '|' || tong_tien || '|' || giam_gia || '|' || "
                    "tien_thue || '|' || da_thanh_toan || '|' || ghi_chu FROM hoa_don_xuat");
    }
    qint64 a_ = 0, b_ = 0, kh_ = 0;
};

TEST_F(SalesPaymentTest, SaveUnpaidKeepsTheDialogCustomerAndDiscountForTheNextSale) {
    ui::SalesDialog& d = worked_sale();
    choose_customer("Chị Lan");
    entry("Ghi chú")->setText("  giao chiều  ");
    press("💾 Lưu");
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    // tong_tien of 108,000 is the goods after the 12,000 discount, with the 9,000 VAT kept apart.
    // Nothing has been paid, and the note is stored trimmed.
    EXPECT_EQ(invoice(), QString("HDX-2026-03-09-0001|%1|108000.0|12000.0|9000.0|0.0|giao chiều").arg(kh_));
    EXPECT_EQ(text("SELECT group_concat(sp_id || 'x' || so_luong || '@' || don_gia || '=' || thanh_tien || '+' || "
                   "tien_thue, ';') FROM chi_tiet_xuat"),
              QString("%1x2@50000.0=100000.0+10000.0;%2x1@20000.0=20000.0+0.0").arg(a_).arg(b_));
    EXPECT_EQ(stock(), "8,9");
    // Nothing was received, so there is no cash row; the whole 117,000 becomes the chosen
    // customer's unpaid debt.
    EXPECT_EQ(cash(), "");
    EXPECT_EQ(debt(), QString("khach_hang|%1|117000.0|0.0|chua_tra|HĐ HDX-2026-03-09-0001").arg(kh_));
    EXPECT_EQ(status_text(), "✅ Đã lưu đơn HDX-2026-03-09-0001");
    EXPECT_EQ(list_refreshes_, 1);
    EXPECT_EQ(dashboard_refreshes_, 1);

    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.cart().empty());
    EXPECT_EQ(d.cart_model()->row_count(), 0);
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 0 VNĐ  |  0 món");
    EXPECT_EQ(entry("Ghi chú")->text(), "");
    EXPECT_EQ(entry("Giảm%")->text(), "10");
    EXPECT_EQ(d.customer_combo()->currentText(), QString("%1: Chị Lan").arg(kh_));

    // The next sale of the same dialog gets the next number.
    add_code("B", "1");
    press("💾 Lưu");
    EXPECT_EQ(count("hoa_don_xuat", "ma_hd = 'HDX-2026-03-09-0002'"), 1);
}

TEST_F(SalesPaymentTest, PaymentDialogShowsWhatWillBePostedAndTheChange) {
    worked_sale();
    ui::PaymentDialog* p = open_payment();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), "💵 Thanh toán");
    EXPECT_EQ(p->size(), QSize(440, 540));
    EXPECT_EQ(p->windowModality(), Qt::WindowModal);
    QStringList texts;
    for (QLabel* l : p->findChildren<QLabel*>()) texts << l->text();
    for (const char* t : {"💵 THANH TOÁN", "117,000 VNĐ", "(Giảm 10% | Tiền hàng: 108,000 VNĐ)", "VAT: 9,000 VNĐ",
                          "💰 Tiền khách đưa:"})
        EXPECT_TRUE(texts.contains(t)) << t;
    EXPECT_EQ(p->amount_field()->text(), "");
    EXPECT_EQ(p->amount_field()->accessibleName(), "💰 Tiền khách đưa");

    QStringList quick;
    for (QPushButton* b : p->quick_buttons()) quick << b->text();
    // The first button offers the exact amount due, marked ✅; the others are round sums from
    // 200,000 upward.
    EXPECT_EQ(quick, (QStringList{"✅ 117,000 VNĐ", "200,000 VNĐ", "500,000 VNĐ", "1,000,000 VNĐ", "2,000,000 VNĐ",
                                  "5,000,000 VNĐ", "10,000,000 VNĐ", "20,000,000 VNĐ"}));
    // Each shows whole, its unit included.
    for (QPushButton* b : p->quick_buttons()) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();

    struct Case {
        const char* typed;
        const char* status;
    };
    // Each typed amount updates the status at once. 50,000 is short by 117,000 − 50,000 = 67,000,
    // and 200,000 leaves 83,000 change. Text that does not parse leaves the previous line in
    // place.
    const Case cases[] = {
        {"50000", "⚠️ Thiếu 67,000 VNĐ → ghi CÔNG NỢ"},
        {"117000", "✅ Đã thanh toán đủ"},
        {"abc", "✅ Đã thanh toán đủ"},  // not a number: the line stays as it was
        {"200000", "💵 Tiền thừa trả khách: 83,000 VNĐ"},
    };
    for (const Case& c : cases) {
        p->amount_field()->setText(c.typed);
        EXPECT_EQ(p->status_label()->text(), c.status) << c.typed;
    }
    QTest::mouseClick(p->quick_buttons()[1], Qt::LeftButton);
    EXPECT_EQ(p->amount_field()->text(), "200,000");
    QTest::mouseClick(p->quick_buttons()[0], Qt::LeftButton);
    EXPECT_EQ(p->amount_field()->text(), "117,000");
    EXPECT_EQ(p->status_label()->text(), "✅ Đã thanh toán đủ");
    // Typed at the counter: the digits group as they come and the line reads the number.
    p->amount_field()->clear();
    // Typed key by key, "1250000" is grouped to 1,250,000 and read back as a number: 1,250,000 −
    // 117,000 = 1,133,000 change.
    QTest::keyClicks(p->amount_field(), "1250000");
    EXPECT_EQ(p->amount_field()->text(), "1,250,000");
    EXPECT_EQ(p->status_label()->text(), "💵 Tiền thừa trả khách: 1,133,000 VNĐ");

    press(p, "❌ Hủy");
    EXPECT_EQ(child<ui::PaymentDialog>("payment_dialog"), nullptr);
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_EQ(dlg().cart().size(), 2u);
}

// One counter payment: the amount typed, then the expected da_thanh_toan, cash row, debt row and
// text of the closing box.
struct PayCase {
    const char* name;
    const char* typed;
    const char* paid;  // da_thanh_toan
    const char* cash;
    const char* debt;
    const char* box;
};
class CounterPaymentTest : public SalesPaymentTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(CounterPaymentTest, ConfirmSavesClosesTheSaleAndShowsTheBox) {
    const PayCase& c = GetParam();
    worked_sale();
    ui::PaymentDialog* p = open_payment();
    ASSERT_NE(p, nullptr);
    p->amount_field()->setText(c.typed);
    QTest::keyClick(p->amount_field(), Qt::Key_Return);  // Return confirms
    settle();
    // A stored payment closes and deletes the sales dialog, so dlg_ reads null after settle.
    // Exactly one box is shown, the info box.
    EXPECT_TRUE(dlg_.isNull()) << "the sales dialog closes after a stored payment";
    EXPECT_EQ(last_box(), QString("info|✅|") + c.box);
    EXPECT_EQ(dialogs_->calls.size(), 1u);
    EXPECT_EQ(text("SELECT da_thanh_toan FROM hoa_don_xuat"), c.paid);
    EXPECT_EQ(cash(), c.cash);
    EXPECT_EQ(debt(), c.debt);
    EXPECT_EQ(stock(), "8,9");
    EXPECT_EQ(list_refreshes_, 1);
    EXPECT_EQ(dashboard_refreshes_, 1);
}

// The cash row posts what was kept, capped at the amount due, so 200,000 typed still posts
// 117,000. A debt row appears only when less than 117,000 is paid. Its customer is 0 because none
// was chosen, and it is marked dang_tra for part payment or chua_tra for none. An empty field
// counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Amounts, CounterPaymentTest,
    ::testing::Values(
        PayCase{"WithChange", "200000", "117000.0", "thu|117000.0|ban_hang|Bán hàng HDX-2026-03-09-0001 - Khách lẻ", "",
                "Đã thanh toán 117,000 VNĐ\n💵 Tiền thừa trả khách: 83,000 VNĐ"},
        PayCase{"Exact", "117000", "117000.0", "thu|117000.0|ban_hang|Bán hàng HDX-2026-03-09-0001 - Khách lẻ", "",
                "Đã thanh toán 117,000 VNĐ"},
        PayCase{"Part", "50000", "50000.0", "thu|50000.0|ban_hang|Bán hàng HDX-2026-03-09-0001 - Khách lẻ",
                "khach_hang|0|117000.0|50000.0|dang_tra|HĐ HDX-2026-03-09-0001",
                "Đã thanh toán 50,000 VNĐ\n⚠️ Công nợ: 67,000 VNĐ"},
        PayCase{"Nothing", "", "0.0", "", "khach_hang|0|117000.0|0.0|chua_tra|HĐ HDX-2026-03-09-0001",
                "Đã thanh toán 0 VNĐ\n⚠️ Công nợ: 117,000 VNĐ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesPaymentTest, RefusedAmountsKeepThePaymentDialogAndStoreNothing) {
    worked_sale();
    ui::PaymentDialog* p = open_payment();
    ASSERT_NE(p, nullptr);
    // A negative amount, text, and a number beyond a double's range each raise the same error and
    // leave the payment dialog open.
    for (const char* typed : {"-5000", "abc", "1e999"}) {
        dialogs_->clear_calls();
        p->amount_field()->setText(typed);
        press(p, "✅ XÁC NHẬN");
        EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Số không hợp lệ!") << typed;
        EXPECT_TRUE(p->isVisible()) << typed;
    }
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_EQ(count("thu_chi"), 0);
    EXPECT_EQ(count("cong_no"), 0);
    EXPECT_EQ(dlg().cart().size(), 2u);
}

TEST_F(SalesPaymentTest, DiscountOutsideZeroToHundredIsRefusedAtPaymentAndAtSave) {
    ui::SalesDialog& d = worked_sale();
    // Values above 100, below 0 and words are each refused by both buttons before any payment
    // dialog can open.
    for (const char* typed : {"150", "-5", "mười"}) {
        entry("Giảm%")->setText(typed);
        for (const char* button : {"💵 Thanh Toán", "💾 Lưu"}) {
            dialogs_->clear_calls();
            press(button);
            EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Giảm% phải là số từ 0 đến 100!") << typed << " " << button;
            EXPECT_EQ(child<ui::PaymentDialog>("payment_dialog"), nullptr);
        }
    }
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_EQ(d.cart().size(), 2u);
    // 100 % is a gift: nothing to pay.
    entry("Giảm%")->setText("100");
    ui::PaymentDialog* p = open_payment();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->payable(), 0);
}

// The empty-cart warning comes before the discount check, so a bad discount never shows its own
// error here.
TEST_F(SalesPaymentTest, EmptyCartIsRefusedEvenWithABadDiscount) {
    open_dialog();
    entry("Giảm%")->setText("150");
    for (const char* button : {"💵 Thanh Toán", "💾 Lưu"}) {
        dialogs_->clear_calls();
        press(button);
        EXPECT_EQ(last_box(), "warning|Trống|⚠️ Thêm SP!") << button;
    }
    EXPECT_EQ(child<ui::PaymentDialog>("payment_dialog"), nullptr);
}

TEST_F(SalesPaymentTest, ASaveRefusedAfterConfirmingKeepsTheSaleOpenWithoutTheBox) {
    ui::SalesDialog& d = worked_sale();
    ui::PaymentDialog* p = open_payment();
    ASSERT_NE(p, nullptr);
    // Stock drops below the cart's 2 A only after the payment dialog opened, so only the check
    // made at save time can catch it.
    exec("UPDATE san_pham SET ton_kho = 1 WHERE ma_sp = 'A'");  // sold elsewhere meanwhile
    p->amount_field()->setText("117000");
    press(p, "✅ XÁC NHẬN");
    settle();
    EXPECT_EQ(last_box(), "error|⚠️ Không đủ hàng|'Áo' chỉ còn 1 (cần 2)!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ.");
    EXPECT_EQ(dialogs_->calls.size(), 1u);
    ASSERT_FALSE(dlg_.isNull());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.cart().size(), 2u);
    EXPECT_EQ(child<ui::PaymentDialog>("payment_dialog"), nullptr);
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_EQ(list_refreshes_, 0);
}

TEST_F(SalesPaymentTest, ABusyStoreAtSaveIsShownAsTheStoreErrorAndKeepsTheSale) {
    ui::SalesDialog& d = worked_sale();
    {
        // Both guards last only for this block. The save meets a store held by another writer,
        // with a shortened busy wait, and the lock is free again before the retry below.
        test::ShortBusyWait quick;
        test::WriteLockHolder other_writer;
        press("💾 Lưu");
    }
    settle();
    ASSERT_EQ(dialogs_->calls.size(), 1u);
    EXPECT_EQ(dialogs_->calls[0].kind, "error");
    EXPECT_EQ(dialogs_->calls[0].title, "Lỗi");
    EXPECT_TRUE(dialogs_->calls[0].text.startsWith("⚠️ Database đang bận, thử lại sau.\n"));
    ASSERT_FALSE(dlg_.isNull());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.cart().size(), 2u);
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_EQ(stock(), "10,10");
    EXPECT_EQ(list_refreshes_, 0);

    press("💾 Lưu");  // the same sale goes through once the store is free
    EXPECT_EQ(count("hoa_don_xuat"), 1);
}

}  // namespace
}  // namespace kova
