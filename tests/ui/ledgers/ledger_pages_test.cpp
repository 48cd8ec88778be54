/*
 * Exercises the debt, cash book and reconciliation pages in the real window on rows inserted the
 * way postings leave them. SetUp seeds one customer and one supplier, an unpaid sale with its open
 * debt, a settled customer debt whose partner id matches no customer, a part-paid supplier debt
 * and three cash entries. Each test opens a page and checks its rows, summary text, cards,
 * dialogs, store writes or exports. Repayments go through RepaymentDialog and cash entries through
 * CashEntryDialog; both take their payment method from the same method picker, which clicks,
 * function keys and screen-reader toggles can all set.
 */
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "core/store/db.h"
#include "ui/ledgers/ledgers.h"
#include "ui/ledgers/repayment_dialog.h"
#include "ui/accessible_action.h"
#include "ui/trading/pay_parts.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/shell/datepicker.h"

namespace kova {
namespace {

// The ledger pages in the real window (clock: Monday 2026-03-09 10:00), on rows written the way
// the postings leave them: an unpaid sale of 1,500,000 to Chị Lan with its debt, a purchase debt to
// Đại Phát, and a few cash entries.
class LedgerPageTest : public test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // The customer and supplier each get id 1, which the sale's kh_id and the debts'
        // doi_tac_id refer to.
        exec("INSERT INTO khach_hang (ten_kh, sdt) VALUES ('Chị Lan', '0901')");
        exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Đại Phát')");
        exec("INSERT INTO hoa_don_xuat (ma_hd, kh_id, tong_tien, tien_thue, da_thanh_toan, ngay_ban) "
             "VALUES ('HDX-2026-03-01-0001', 1, 1500000, 0, 0, '2026-03-01 08:00:00')");
        // The second customer debt has doi_tac_id 0, which matches no customer, so the tab shows
        // its name as ?. The supplier debt is part paid, 300,000 of 800,000.
        exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, ngay_phat_sinh) VALUES "
             "('khach_hang', 1, 1500000, 0, 'chua_tra', 'HĐ HDX-2026-03-01-0001', '2026-03-01'),"
             "('khach_hang', 0, 200000, 200000, 'da_tra', 'HĐ HDX-2026-02-01-0001', '2026-02-01'),"
             "('nha_cung_cap', 1, 800000, 300000, 'dang_tra', 'HĐ HDN-2026-02-10-0001', '2026-02-10')");
        // The first entry falls before the cash book's default range, the second names the
        // customer in its note, and the third is an outgoing fee whose source the reconciliation
        // counts under the e-wallet.
        exec("INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES "
             "('thu', 500000, '2026-02-01', 'khac', 'Vốn'),"
             "('thu', 200000, '2026-03-02', 'ban_hang', 'Thanh toán HDX-2026-03-02-0001 - Chị Lan'),"
             "('chi', 50000, '2026-03-05', 'momo', 'Phí ví')");
    }
    // Found among the current page's children, so each accessor gives a page only after open() of
    // the matching key.
    ui::DebtPage* debt_page() const { return page()->findChild<ui::DebtPage*>(); }
    ui::CashBookPage* cash_page() const { return page()->findChild<ui::CashBookPage*>(); }
    // The debt page with the repayment dialog of Chị Lan's open debt.
    ui::RepaymentDialog* repay_first_debt() {
        open("debt");
        ui::DebtTab* kh = debt_page()->customers();
        // Row 0 is the open debt, as the listing test shows.
        kh->view()->select_row(0);
        // pay() returns the dialog it opened, or null when it shows a message instead.
        return kh->pay();
    }
};

TEST_F(LedgerPageTest, DebtTabsListFilterAndSumTheShownRows) {
    open("debt");
    ui::DebtTab* kh = debt_page()->customers();
    // Rows are joined with |. The unmatched partner shows ? with an empty phone, and amounts get
    // thousands commas and VNĐ.
    EXPECT_EQ(shown(kh->view()),
              (QStringList{"1|Chị Lan|0901|1,500,000 VNĐ|0 VNĐ|1,500,000 VNĐ|2026-03-01|⚠️ Chưa trả|HĐ HDX-2026-03-01-0001",
                           "2|?||200,000 VNĐ|200,000 VNĐ|0 VNĐ|2026-02-01|✅ Đã trả|HĐ HDX-2026-02-01-0001"}));
    // The summary sums the listed rows: owed 1,500,000 + 200,000, collected 200,000, left
    // 1,500,000.
    EXPECT_EQ(kh->summary_label()->text(),
              "👥 2 khoản | Tổng nợ: 1,700,000 VNĐ | Đã thu: 200,000 VNĐ | Còn nợ: 1,500,000 VNĐ");
    // The label's accessible name follows its text, so a screen reader reads the same totals.
    EXPECT_EQ(kh->summary_label()->accessibleName(), kh->summary_label()->text());
    EXPECT_EQ(status_text(), "🧾 Đã load công nợ");

    kh->search_field()->setText("CHI LAN");  // no accents, upper case
    EXPECT_EQ(rows(kh->view()), 1);
    // Both notes start with HĐ, so the lower-case hđ matches both: case folding covers accented
    // letters too.
    kh->search_field()->setText("hđ");
    EXPECT_EQ(rows(kh->view()), 2);
    // The status filter narrows the list to the settled row, and the summary is recomputed from
    // that row alone.
    kh->status_field()->setCurrentText("✅ Đã trả");
    EXPECT_EQ(shown(kh->view()).value(0).section('|', 1, 1), "?");
    EXPECT_EQ(kh->summary_label()->text(), "👥 1 khoản | Tổng nợ: 200,000 VNĐ | Đã thu: 200,000 VNĐ | Còn nợ: 0 VNĐ");

    // The supplier tab computes what is left the same way: 800,000 − 300,000 = 500,000.
    EXPECT_EQ(shown(debt_page()->suppliers()->view()).value(0),
              "3|Đại Phát||800,000 VNĐ|300,000 VNĐ|500,000 VNĐ|2026-02-10|🟡 Đang trả|HĐ HDN-2026-02-10-0001");
}

TEST_F(LedgerPageTest, RepaymentThroughTheDialogMovesDebtInvoiceAndCashBook) {
    open("debt");
    int dashboard = 0;
    // Counts refresh_dashboard calls; a successful repayment must trigger exactly one.
    app().register_operation("refresh_dashboard", [&] { ++dashboard; });
    ui::DebtTab* kh = debt_page()->customers();

    // With no row selected, pay() warns instead of opening a dialog.
    kh->pay();
    EXPECT_EQ(last_box(), "warning|Chưa chọn|⚠️ Chọn 1 khoản nợ cần thu!");
    kh->view()->select_row(1);
    // A settled row gives an info box and no dialog.
    kh->pay();
    EXPECT_EQ(last_box(), "info|✅|Khoản này đã trả đủ!");

    kh->view()->select_row(0);
    ui::RepaymentDialog* dlg = kh->pay();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "💵 Thu nợ - Chị Lan");
    // The amount field starts at the debt that is still open.
    EXPECT_EQ(dlg->amount_field()->text(), "1,500,000");
    EXPECT_EQ(dlg->hint_label()->text(), "Sau thu: còn nợ 0 VNĐ");  // until the amount changes
    // A decimal form of the same amount still reads as the full debt.
    dlg->amount_field()->setText("1500000.0");
    EXPECT_EQ(dlg->hint_label()->text(), "✅ Đã thu đủ");
    dlg->amount_field()->setText("2000000");
    EXPECT_EQ(dlg->hint_label()->text(), "💵 Tiền thừa: 500,000 VNĐ");
    dlg->amount_field()->setText("abc");  // set by the program: kept as it is, and unreadable
    EXPECT_EQ(dlg->hint_label()->text(), "💵 Tiền thừa: 500,000 VNĐ");  // unreadable: the hint stays
    // Return confirms. An unreadable amount gives an error and keeps the dialog open for another
    // try.
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Số không hợp lệ!");
    EXPECT_TRUE(dlg->isVisible());

    // 1,500,000 − 400,000 leaves 1,100,000.
    dlg->amount_field()->setText("400000");
    EXPECT_EQ(dlg->hint_label()->text(), "Sau thu: còn nợ 1,100,000 VNĐ");
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(last_box(), "info|✅|Đã thu 400,000 VNĐ từ Chị Lan");
    // A part payment moves the status from chua_tra to dang_tra. The sale's paid amount and a
    // thu_no cash entry dated on the clock's day are written with it.
    EXPECT_EQ(text("SELECT da_tra || '|' || trang_thai FROM cong_no WHERE id = 1"), "400000.0|dang_tra");
    EXPECT_EQ(text("SELECT da_thanh_toan FROM hoa_don_xuat"), "400000.0");
    EXPECT_EQ(text("SELECT loai || '|' || so_tien || '|' || ngay || '|' || nguon || '|' || ghi_chu FROM thu_chi "
                   "ORDER BY id DESC LIMIT 1"),
              "thu|400000.0|2026-03-09|thu_no|Thu nợ KH: Chị Lan - HĐ HDX-2026-03-01-0001");
    // Column 7 holds the status, read from the last row of the reloaded list.
    EXPECT_EQ(kh->view()->model()->index(rows(kh->view()) - 1, 7).data().toString(), "🟡 Đang trả");
    EXPECT_EQ(dashboard, 1);
    settle();
}

TEST_F(LedgerPageTest, RepaymentByEWalletIsReconciledUnderItsMethod) {
    ui::RepaymentDialog* dlg = repay_first_debt();
    ASSERT_NE(dlg, nullptr);
    // The dialog opens with cash checked.
    EXPECT_TRUE(dlg->method_picker()->button(ui::PayMode::Cash)->isChecked());
    QTest::mouseClick(dlg->method_picker()->button(ui::PayMode::Wallet), Qt::LeftButton);
    dlg->amount_field()->setText("300000");
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "info|✅|Đã thu 300,000 VNĐ từ Chị Lan");
    EXPECT_EQ(text("SELECT nguon || '|' || so_tien || '|' || phuong_thuc FROM thu_chi ORDER BY id DESC LIMIT 1"),
              "thu_no|300000.0|vi_dien_tu");
    settle();

    app().navigate_to("reconciliation");
    auto* p = app().page_frame("reconciliation")->findChild<ui::ReconciliationPage*>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rows(p->view()), 3);  // listed once, under its method
    // Cash 200,000 is the sale receipt. Wallet is the 300,000 repayment minus the 50,000 fee,
    // which gives 250,000. The difference is all money in minus money out: 500,000 − 50,000 =
    // 450,000.
    EXPECT_EQ(p->cash_card()->value_label()->text(), "200,000 VNĐ");
    EXPECT_EQ(p->wallet_card()->value_label()->text(), "250,000 VNĐ");
    EXPECT_EQ(p->difference_card()->value_label()->text(), "450,000 VNĐ");
}

// A screen reader toggles method buttons: the last one toggled is the method, as with clicks.
TEST_F(LedgerPageTest, RepaymentIsStoredWithTheMethodAScreenReaderChose) {
    ui::RepaymentDialog* dlg = repay_first_debt();
    ASSERT_NE(dlg, nullptr);
    QPushButton* transfer = dlg->method_picker()->button(ui::PayMode::Transfer);
    QPushButton* wallet = dlg->method_picker()->button(ui::PayMode::Wallet);
    // accessible_action triggers the toggle action as a screen reader would, and each toggle makes
    // that button's method the current one.
    ASSERT_TRUE(test::accessible_action(transfer, QAccessibleActionInterface::toggleAction()));
    EXPECT_EQ(dlg->method_picker()->mode(), ui::PayMode::Transfer);
    ASSERT_TRUE(test::accessible_action(wallet, QAccessibleActionInterface::toggleAction()));
    EXPECT_EQ(dlg->method_picker()->mode(), ui::PayMode::Wallet);
    // Toggling transfer again after wallet makes it current and unchecks every other button, so
    // the buttons act as one exclusive group.
    ASSERT_TRUE(test::accessible_action(transfer, QAccessibleActionInterface::toggleAction()));
    EXPECT_TRUE(transfer->isChecked());
    EXPECT_FALSE(wallet->isChecked());
    EXPECT_FALSE(dlg->method_picker()->button(ui::PayMode::Cash)->isChecked());
    dlg->amount_field()->setText("100000");
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "info|✅|Đã thu 100,000 VNĐ từ Chị Lan");
    EXPECT_EQ(text("SELECT nguon || '|' || so_tien || '|' || phuong_thuc FROM thu_chi ORDER BY id DESC LIMIT 1"),
              "thu_no|100000.0|chuyen_khoan");
    settle();
}

TEST_F(LedgerPageTest, RepaymentOfADebtDeletedMeanwhileShowsAnErrorAndWritesNothing) {
    ui::RepaymentDialog* dlg = repay_first_debt();
    ASSERT_NE(dlg, nullptr);
    // Deleted after the dialog opened, so the dialog holds a debt that the store no longer has.
    exec("DELETE FROM cong_no WHERE id = 1");
    const QString cash_before = text("SELECT COUNT(*) FROM thu_chi");
    // Confirms with the amount the dialog filled in.
    QTest::keyClick(dlg->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "error|Lỗi|❌ Không tìm thấy khoản nợ!");
    // Unlike a bad amount, this error closes the dialog.
    EXPECT_FALSE(dlg->isVisible());
    // Neither a cash entry nor an invoice payment is written.
    EXPECT_EQ(text("SELECT COUNT(*) FROM thu_chi"), cash_before);
    EXPECT_EQ(text("SELECT da_thanh_toan FROM hoa_don_xuat"), "0.0");
    EXPECT_EQ(rows(debt_page()->customers()->view()), 1);  // the list was reloaded
    settle();
}

TEST_F(LedgerPageTest, CleanupAsksAndDeletesOnlySettledRowsWhateverTheFilterShows) {
    open("debt");
    ui::DebtTab* kh = debt_page()->customers();
    // The filter shows only unpaid rows, but cleanup must still target the settled ones.
    kh->status_field()->setCurrentText("⚠️ Chưa trả");
    // Answering no leaves all three debts in place.
    dialogs_->answer_yes_no(false);
    kh->cleanup();
    EXPECT_EQ(count("cong_no"), 3);
    dialogs_->answer_yes_no(true);
    // Yes deletes only the settled customer debt. The part-paid supplier debt stays.
    kh->cleanup();
    EXPECT_EQ(last_box(), "ask_yes_no|Xác nhận|Xóa tất cả khoản công nợ KH đã trả đủ?\nKhông thể hoàn tác!");
    EXPECT_EQ(count("cong_no"), 2);
    EXPECT_EQ(count("cong_no", "loai = 'nha_cung_cap'"), 1);
}

TEST_F(LedgerPageTest, DebtExportWritesTheShownRowsOfTheTabInView) {
    open("debt");
    const QString path = home() + "/cong_no.csv";
    dialogs_->answer_save_file(path);
    // Index 1 is the suppliers tab, and export_current exports the tab in view.
    debt_page()->notebook()->setCurrentIndex(1);
    app().export_current();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(f.readAll());
    // The file starts with the UTF-8 byte order mark, followed by the header.
    EXPECT_TRUE(csv.startsWith(QString::fromUtf8("\xEF\xBB\xBF") + "ID,Tên,SĐT,Số tiền nợ,Đã thu/trả,Còn nợ,Ngày PS,Trạng thái,Ghi chú"));
    // Fields containing commas are quoted, so each formatted amount stays one field.
    EXPECT_TRUE(csv.contains("3,Đại Phát,,\"800,000 VNĐ\",\"300,000 VNĐ\",\"500,000 VNĐ\",2026-02-10,🟡 Đang trả,"
                             "HĐ HDN-2026-02-10-0001"));
    // Rows from the customer tab are not in this export.
    EXPECT_FALSE(csv.contains("Chị Lan"));
    EXPECT_EQ(status_text(), "📤 Đã xuất: cong_no.csv");
}

TEST_F(LedgerPageTest, CashBookShowsTheRangeWithItsOpeningBalanceAndCards) {
    open("cashbook");
    ui::CashBookPage* p = cash_page();
    // The default range starts 30 days before the clock's day and ends on that day.
    EXPECT_EQ(p->from_field()->text(), "2026-02-07");
    EXPECT_EQ(p->to_field()->text(), "2026-03-09");
    // The first entry lies before the range, so .mid(1) drops it. Its 500,000 is still the opening
    // balance that the running balance in the last column starts from.
    EXPECT_EQ(shown(p->view()),
              (QStringList{"1|2026-02-01|📥 Thu|500,000 VNĐ|khac|Vốn|500,000 VNĐ",
                           "2|2026-03-02|📥 Thu|200,000 VNĐ|ban_hang|Thanh toán HDX-2026-03-02-0001 - Chị Lan|700,000 VNĐ",
                           "3|2026-03-05|📤 Chi|50,000 VNĐ|momo|Phí ví|650,000 VNĐ"})
                  .mid(1));
    // Only the two in-range entries are counted: 500,000 + 200,000 − 50,000 = 650,000.
    EXPECT_EQ(p->summary_label()->text(), "📊 2 giao dịch | Số dư đầu: 500,000 VNĐ | Thu: 200,000 VNĐ | Chi: 50,000 VNĐ | "
                                          "Số dư cuối: 650,000 VNĐ");
    EXPECT_EQ(p->balance_card()->value_label()->text(), "650,000 VNĐ");
    EXPECT_EQ(status_text(), "💰 Đã load sổ quỹ: 2 giao dịch");

    // With only outgoing entries shown, the in card is 0 and the balance is 500,000 − 50,000 =
    // 450,000. The cards follow the type filter and keep the opening balance.
    p->type_field()->setCurrentText("📤 Chi");
    EXPECT_EQ(rows(p->view()), 1);
    EXPECT_EQ(p->in_card()->value_label()->text(), "0 VNĐ");
    EXPECT_EQ(p->balance_card()->value_label()->text(), "450,000 VNĐ");
    p->type_field()->setCurrentText("Tất cả");
    // The unaccented lower-case search finds the sale entry through its note.
    p->search_field()->setText("chi lan");
    EXPECT_EQ(rows(p->view()), 1);

    // Today narrows the range to the clock's day, which has no entries.
    click("Hôm nay");
    EXPECT_EQ(p->from_field()->text(), "2026-03-09");
    EXPECT_EQ(rows(p->view()), 0);
}

// A long range is read a page at a time as the list scrolls; the cards and the summary are whole
// at once, the balance runs on across pages, and the export writes every row, not only the read ones.
TEST_F(LedgerPageTest, LongCashBookPagesInAsTheListScrollsAndExportsWhole) {
    // Adds 700 incoming entries of 1,000 each, spread by 1 + i % 9 over the first nine days of the
    // month and all inside the default range.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
         "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) "
         "SELECT 'thu', 1000, '2026-03-0' || (1 + i % 9), 'khac', 'Dòng ' || i FROM n");
    open("cashbook");
    ui::CashBookPage* p = cash_page();
    const int first_page = rows(p->view());
    // 702 is the two seeded in-range entries plus the 700 new ones; fewer than that are read at
    // first.
    EXPECT_LT(first_page, 702);
    // The summary counts all 702 at once. In is 200,000 + 700 × 1,000 = 900,000, and the end
    // balance is 500,000 + 900,000 − 50,000 = 1,350,000.
    EXPECT_EQ(p->summary_label()->text(), "📊 702 giao dịch | Số dư đầu: 500,000 VNĐ | Thu: 900,000 VNĐ | "
                                          "Chi: 50,000 VNĐ | Số dư cuối: 1,350,000 VNĐ");

    // The view is shown and settled before scrolling to the bottom, which makes it read the next
    // page of rows.
    p->view()->show();
    settle();
    p->view()->scrollToBottom();
    settle();
    EXPECT_GT(rows(p->view()), first_page);

    const QString path = home() + "/so_quy.csv";
    dialogs_->answer_save_file(path);
    app().export_current();
    // Exporting also reads the remaining rows into the view, and the last row's running balance
    // equals the summary's end balance.
    EXPECT_EQ(rows(p->view()), 702);
    EXPECT_EQ(cell(p->view(), 701, 6), "1,350,000 VNĐ");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 703 newlines: one for the header and one for each of the 702 rows.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count("\n"), 703);
}

TEST_F(LedgerPageTest, CashEntryAddEditDeleteThroughTheDialogs) {
    open("cashbook");
    ui::CashBookPage* p = cash_page();
    int dashboard = 0;
    app().register_operation("refresh_dashboard", [&] { ++dashboard; });

    ui::CashEntryDialog* add = p->add();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->windowTitle(), "➕ Thêm giao dịch");
    // The date field starts on the clock's day.
    EXPECT_EQ(add->date_field()->text(), "2026-03-09");
    add->amount_field()->setText("abc");
    QTest::keyClick(add->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Số tiền không hợp lệ!");
    add->amount_field()->setText("120000");
    // A date not written as YYYY-MM-DD is refused, and the dialog stays open.
    add->date_field()->setText("9/3/2026");
    QTest::keyClick(add->amount_field(), Qt::Key_Return);
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Ngày không hợp lệ: '9/3/2026'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).");
    EXPECT_TRUE(add->isVisible());
    // An empty date is accepted and stored as the clock's day, as the stored row shows.
    add->date_field()->setText("");
    add->type_field()->setCurrentText("chi");
    add->source_field()->setCurrentText("bank");
    add->note_field()->setText("Trả tiền nhà");
    QTest::keyClick(add->amount_field(), Qt::Key_Return);
    EXPECT_FALSE(add->isVisible());
    EXPECT_EQ(status_text(), "✅ Đã thêm giao dịch chi: 120,000 VNĐ");
    // Cash unless another method is chosen, whatever the source says.
    EXPECT_EQ(text("SELECT loai || '|' || so_tien || '|' || ngay || '|' || nguon || '|' || ghi_chu || '|' || phuong_thuc "
                   "FROM thu_chi WHERE id = 4"),
              "chi|120000.0|2026-03-09|bank|Trả tiền nhà|tien_mat");
    // Three rows: the two seeded in-range entries plus the new one.
    EXPECT_EQ(rows(p->view()), 3);
    EXPECT_EQ(dashboard, 1);

    p->view()->select_row(2);
    ui::CashEntryDialog* edit = p->edit();
    ASSERT_NE(edit, nullptr);
    // The edit dialog shows the stored amount with commas, on the cash method it was stored with.
    EXPECT_EQ(edit->amount_field()->text(), "120,000");
    EXPECT_EQ(edit->method_picker()->mode(), ui::PayMode::Cash);
    edit->amount_field()->setText("125000");
    // F4 typed in the amount field picks the e-wallet method, as the stored vi_dien_tu shows.
    QTest::keyClick(edit->amount_field(), Qt::Key_F4);
    QTest::keyClick(edit->amount_field(), Qt::Key_Return);
    EXPECT_EQ(status_text(), "✅ Đã sửa giao dịch ID=4");
    EXPECT_EQ(text("SELECT so_tien || '|' || phuong_thuc FROM thu_chi WHERE id = 4"), "125000.0|vi_dien_tu");

    p->view()->select_row(2);
    dialogs_->answer_yes_no(true);
    // The Delete key on the list asks first, naming the entry's id, note and amount.
    QTest::keyClick(p->view(), Qt::Key_Delete);
    EXPECT_EQ(last_box(), "ask_yes_no|Xác nhận|Xóa giao dịch ID=4?\nTrả tiền nhà\n125,000 VNĐ");
    EXPECT_EQ(count("thu_chi", "id = 4"), 0);
    EXPECT_EQ(status_text(), "🗑️ Đã xóa giao dịch");
    settle();
}

// Wages paid by hand: the buttons, their keys and a screen reader each choose the stored method,
// and a row from before methods existed opens on the method its source gave it.
TEST_F(LedgerPageTest, ACashEntryIsStoredWithTheMethodItsButtonsChose) {
    open("cashbook");
    ui::CashBookPage* p = cash_page();
    struct Case {
        const char* how;
        std::function<void(ui::CashEntryDialog*)> choose;
        const char* stored;
    };
    const auto button = [](ui::CashEntryDialog* d, ui::PayMode m) { return d->method_picker()->button(m); };
    // Each case opens a fresh dialog, so no case's choice carries over to the next one.
    const Case cases[] = {
        {"nothing chosen", [](ui::CashEntryDialog*) {}, "tien_mat"},
        {"click", [&](ui::CashEntryDialog* d) { QTest::mouseClick(button(d, ui::PayMode::Transfer), Qt::LeftButton); },
         "chuyen_khoan"},
        {"key F4", [](ui::CashEntryDialog* d) { QTest::keyClick(d->amount_field(), Qt::Key_F4); }, "vi_dien_tu"},
        {"screen reader", [&](ui::CashEntryDialog* d) {
             test::accessible_action(button(d, ui::PayMode::Transfer), QAccessibleActionInterface::toggleAction());
         }, "chuyen_khoan"},
        {"back to cash by key", [](ui::CashEntryDialog* d) {
             // F3 first picks another method, then F2 brings it back to cash: the last key
             // decides.
             QTest::keyClick(d->amount_field(), Qt::Key_F3);
             QTest::keyClick(d->amount_field(), Qt::Key_F2);
         }, "tien_mat"},
    };
    for (const Case& c : cases) {
        ui::CashEntryDialog* add = p->add();
        ASSERT_NE(add, nullptr) << c.how;
        // Every new dialog opens on cash.
        EXPECT_TRUE(button(add, ui::PayMode::Cash)->isChecked()) << c.how;
        add->type_field()->setCurrentText("chi");
        add->amount_field()->setText("3000000");
        add->source_field()->setCurrentText("Lương nhân viên");
        c.choose(add);
        QTest::keyClick(add->amount_field(), Qt::Key_Return);
        EXPECT_FALSE(add->isVisible()) << c.how;
        EXPECT_EQ(text("SELECT nguon || '|' || phuong_thuc FROM thu_chi ORDER BY id DESC LIMIT 1"),
                  QString("Lương nhân viên|") + c.stored)
            << c.how;
        settle();
    }

    // Inserted without phuong_thuc, with the same source the cases above stored as cash by
    // default.
    exec("INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES ('chi', 10000, '2026-03-09', 'Lương nhân viên', 'cũ')");
    p->refresh();
    p->view()->select_row(rows(p->view()) - 1);
    ui::CashEntryDialog* old = p->edit();
    ASSERT_NE(old, nullptr);
    // For this source, a row without a stored method opens in the edit dialog on the e-wallet
    // method.
    EXPECT_EQ(old->method_picker()->mode(), ui::PayMode::Wallet);
    old->close();
    settle();
}

TEST_F(LedgerPageTest, ReconciliationCardsFollowTheMethodFilter) {
    open("reconciliation");
    auto* p = page()->findChild<ui::ReconciliationPage*>();
    ASSERT_NE(p, nullptr);
    // The reconciliation range starts on the first of the month, which leaves out the entry from
    // the month before, so two rows remain.
    EXPECT_EQ(p->from_field()->text(), "2026-03-01");
    EXPECT_EQ(rows(p->view()), 2);
    // The difference is in minus out, 200,000 − 50,000. The fee's source puts it under the wallet,
    // which gives −50,000 there.
    EXPECT_EQ(p->difference_card()->value_label()->text(), "150,000 VNĐ");
    EXPECT_EQ(p->cash_card()->value_label()->text(), "200,000 VNĐ");
    EXPECT_EQ(p->wallet_card()->value_label()->text(), "-50,000 VNĐ");
    // The title names the method once; the value is the figure alone.
    const std::pair<ui::Card*, QString> methods[] = {
        {p->cash_card(), "Tiền mặt"}, {p->bank_card(), "Chuyển khoản"}, {p->wallet_card(), "Ví điện tử"}};
    for (const auto& [card, name] : methods) {
        EXPECT_EQ(card->title_label()->text(), "  " + name);
        EXPECT_FALSE(card->value_label()->text().contains(name)) << name.toStdString();
        EXPECT_TRUE(card->value_label()->text().endsWith(" VNĐ")) << name.toStdString();
    }
    EXPECT_EQ(status_text(), "🔍 Đối soát: Thu 200,000 VNĐ | Chi 50,000 VNĐ | Chênh lệch 150,000 VNĐ");

    // Filtering to the wallet leaves only the fee. The difference of −50,000 is styled with the
    // danger colour, and the cash card drops to 0.
    p->method_field()->setCurrentText("📱 Ví điện tử");
    EXPECT_EQ(rows(p->view()), 1);
    EXPECT_EQ(p->difference_card()->value_label()->text(), "-50,000 VNĐ");
    EXPECT_TRUE(p->difference_card()->value_label()->styleSheet().contains(ui::color_hex("danger")));
    EXPECT_EQ(p->cash_card()->value_label()->text(), "0 VNĐ");
    // The filter narrows only the view: loaded() still holds both rows read from the store.
    EXPECT_EQ(p->loaded().size(), 2u);
}

}  // namespace
}  // namespace kova
