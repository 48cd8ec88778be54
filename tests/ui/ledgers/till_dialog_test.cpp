#include <QFile>

#include "core/ledgers/cashbook.h"
#include "core/store/db.h"
#include "core/trading/postings.h"
#include "ui/ledgers/till_dialog.h"
#include "ui/masterdata/page_fixture.h"

namespace kova {
namespace {

// The till dialog in the real window (clock 2026-03-09 10:00): one sale of 100,000 paid in cash
// and 30,000 paid out by hand, so the drawer should hold 70,000.
class TillDialogTest : public test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        const qint64 id = add_product("SP01", "Áo thun", 100000, 10);
        SaleInput in;
        in.cart = {make_cart_line(id, "SP01", "Áo thun", 1, 100000, 0)};
        in.paid = 100000;
        save_sale(in);
        add_cash_entry({"chi", "", "30000", "khac", "Tiền điện"});
    }
    ui::TillDialog* open_till(const QString& page) {
        press(app().page_frame(page), "🔒 Chốt ca");
        return visible_dialog<ui::TillDialog>();
    }
    static void type_pieces(ui::TillDialog* d, int note_value, const QString& pieces) {
        const std::vector<int>& values = till_note_values();
        const auto at = std::find(values.begin(), values.end(), note_value) - values.begin();
        QTest::keyClicks(d->piece_fields().at(size_t(at)), pieces);
    }
    static QString read_file(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(TillDialogTest, ClosingWithADifferenceRecordsItPrintsTheReportAndShowsTheNextShift) {
    open("dashboard");
    ui::TillDialog* d = open_till("dashboard");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->expected_label()->text(), "70,000 VNĐ");

    // Counted by note: 50,000 + 10,000 + 5,000 fill the amount and show the shortfall.
    type_pieces(d, 50000, "1");
    type_pieces(d, 10000, "1");
    type_pieces(d, 5000, "1");
    EXPECT_EQ(d->counted_field()->text(), "65,000");
    EXPECT_EQ(d->difference_label()->text(), "-5,000 VNĐ (thiếu)");
    d->note_field()->insert("Thiếu <5k>");  // typed through the input method
    press(d, "🔒 Chốt ca & In");

    EXPECT_EQ(last_box(), "info|✅ Thành công|✅ Đã chốt ca!\nDự kiến: 70,000 VNĐ\nThực đếm: 65,000 VNĐ\n"
                          "Chênh lệch: -5,000 VNĐ (thiếu)");
    const std::vector<QString> opened = dialogs_->browser_opens();
    ASSERT_EQ(opened.size(), 1u);
    const QString html = read_file(opened[0]);
    EXPECT_TRUE(html.contains("BÁO CÁO CHỐT CA"));
    EXPECT_TRUE(html.contains("Thiếu &lt;5k&gt;"));
    EXPECT_TRUE(html.contains("50,000 × 1; 10,000 × 1; 5,000 × 1"));
    EXPECT_EQ(text("SELECT nguoi || '|' || du_kien || '|' || thuc_te || '|' || chenh_lech || '|' || ghi_chu FROM chot_ca"),
              "admin|70000.0|65000.0|-5000.0|Thiếu <5k>");

    // The dialog now shows the next shift, opening with the counted cash, and the closing in its list.
    EXPECT_EQ(d->expected_label()->text(), "65,000 VNĐ");
    EXPECT_TRUE(d->counted_field()->text().isEmpty());
    ASSERT_EQ(rows(d->history_view()), 1);
    EXPECT_EQ(cell(d->history_view(), 0, 8), "-5,000 VNĐ (thiếu)");
    EXPECT_TRUE(d->history_model()->has_tag(0, "danger"));

    // The past closing prints again from the list.
    dialogs_->clear_calls();
    d->history_view()->select_row(0);
    press(d, "🖨️ In lại");
    ASSERT_EQ(dialogs_->browser_opens().size(), 1u);
    EXPECT_TRUE(read_file(dialogs_->browser_opens()[0]).contains("-5,000 VNĐ (thiếu)"));
}

TEST_F(TillDialogTest, TheSalesPageClosesTheTillTooAndAStaleShiftIsShownAfresh) {
    open("ban");
    ui::TillDialog* d = open_till("ban");
    ASSERT_NE(d, nullptr);
    // A count by note taken back leaves nothing counted.
    type_pieces(d, 20000, "3");
    EXPECT_EQ(d->counted_field()->text(), "60,000");
    QTest::keyClick(d->piece_fields().at(4), Qt::Key_Backspace);
    EXPECT_TRUE(d->counted_field()->text().isEmpty());
    EXPECT_TRUE(d->difference_label()->text().isEmpty());

    QTest::keyClicks(d->counted_field(), "70000");
    EXPECT_EQ(d->difference_label()->text(), "0 VNĐ (khớp)");
    // Return records nothing: only the button closes the till.
    QTest::keyClick(d->counted_field(), Qt::Key_Return);
    EXPECT_EQ(count("chot_ca"), 0);

    // Money moves while the dialog is open: the closing is refused and the new figure shown,
    // with what was typed kept.
    add_cash_entry({"thu", "", "5000", "khac", "Bán phế liệu"});
    press(d, "🔒 Chốt ca & In");
    EXPECT_EQ(last_box(), "warning|Cảnh báo|⚠️ Sổ quỹ vừa thay đổi!\nSố tiền dự kiến đã được tính lại, vui lòng kiểm "
                          "tra rồi chốt ca lại.");
    EXPECT_EQ(count("chot_ca"), 0);
    EXPECT_EQ(d->expected_label()->text(), "75,000 VNĐ");
    EXPECT_EQ(d->counted_field()->text(), "70,000");
    EXPECT_EQ(d->difference_label()->text(), "-5,000 VNĐ (thiếu)");

    press(d, "🔒 Chốt ca & In");
    EXPECT_EQ(count("chot_ca"), 1);
    EXPECT_EQ(text("SELECT chenh_lech FROM chot_ca"), "-5000.0");
}

TEST_F(TillDialogTest, AUserWithoutTheSalesPermissionCannotCloseTheTill) {
    open("dashboard", User{3, "kho1", "Kho", "kho", ""});
    EXPECT_EQ(open_till("dashboard"), nullptr);
    EXPECT_EQ(last_box(), "error|Lỗi|⛔ Tài khoản này không có quyền chốt ca!");
    EXPECT_EQ(count("chot_ca"), 0);
}

}  // namespace
}  // namespace kova
