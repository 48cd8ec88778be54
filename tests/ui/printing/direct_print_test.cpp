/*
 * Exercises printing sales documents straight to printer queues, using a scheduler the tests start
 * themselves with one PDF queue and one failing queue. SetUp skips the test when that scheduler is
 * unavailable. It then seeds shop info, two products and a customer whose names hold markup
 * characters, so the printed text shows whether names reach paper literally. Each test notes which
 * PDFs already exist, prints through print_now, the background PrintQueue or the UI, and waits for
 * the queue to drain. It then reads back the new PDF's text and the da_in column. TearDown waits
 * on the same queue so no job reports to a destroyed window.
 */
#include <QCheckBox>

#include "core/printing/print_documents.h"
#include "core/printing/print_settings.h"
#include "core/store/shop_info.h"
#include "core/trading/invoice_print.h"
#include "core/trading/postings.h"
#include "support/private_cups.h"
#include "ui/printing/print_jobs.h"
#include "ui/printing/printer_page.h"
#include "ui/trading/sales_fixture.h"

namespace kova {
namespace {

using test::PrivateCups;

// Printing at the counter without a browser, through a CUPS scheduler of the tests' own with a
// PDF printer: what reaches the printer is read back from the PDF it made.
class DirectPrintTest : public test::SalesDialogTest {
protected:
    void SetUp() override {
        SalesDialogTest::SetUp();
        QString why;
        cups_ = PrivateCups::get(&why);
        // GTEST_SKIP inside SetUp skips the test body, and the reason PrivateCups::get gives is
        // carried into the skip message.
        if (!cups_) GTEST_SKIP() << "no private CUPS here: " << why.toStdString();
        // Done in every SetUp, so a test does not inherit what an earlier test left on that queue.
        cups_->restart_queue(PrivateCups::failing_queue());
        // The name mixes <, > and & with diacritics, and the first test expects it verbatim on
        // paper, so HTML escaping that reached the printout would fail that test.
        save_shop_info({{"ten_cua_hang", "Tạp hóa Ông Tư <Chợ Lớn> & Con"}, {"footer", "Cảm ơn quý khách!"}});
        ao_ = add_product("AO01", "Áo thun cổ tròn", 150000, 20);
        // Both the code and the name carry markup characters and a quote, and both are checked
        // literally in the PDF text.
        nuoc_ = add_product("NM<1>", "Mắm \"PQ\" <b>", 42500, 20);
        // Only the shirt is taxed, at 10%: 3 × 150,000 = 450,000 plus 45,000 tax, and 2 × 42,500 =
        // 85,000 untaxed, giving 535,000 of goods and 580,000 in total, as the first test expects.
        exec("UPDATE san_pham SET thue_vat = 10 WHERE ma_sp = 'AO01'");
        kh_ = add_customer("Nguyễn Thị Ánh <script>alert(1)</script>", "Khách lẻ");
    }
    void TearDown() override {
        // A job still printing reports to a window that is gone: wait for it first.
        QTest::qWaitFor([] { return ui::PrintQueue::instance().pending() == 0; }, 90000);
        SalesDialogTest::TearDown();
    }

    // Settings with every role on that printer.
    static PrintSettings on(const QString& printer, bool auto_print = false) {
        PrintSettings s;
        // Invoice paper A5 and receipt paper K80, one copy each; the first test checks that the
        // receipt request keeps K80.
        s.invoice = {printer, "A5", 1};
        s.receipt = {printer, "K80", 1};
        s.auto_print_receipt = auto_print;
        return s;
    }
    // A sale of 3 shirts and 2 bottles to the customer, paid 500,000 in cash.
    QString sell() const {
        SaleInput in;
        in.cart = {make_cart_line(ao_, "AO01", "Áo thun cổ tròn", 3, 150000, 10),
                   make_cart_line(nuoc_, "NM<1>", "Mắm \"PQ\" <b>", 2, 42500, 0)};
        in.customer = {kh_, "Nguyễn Thị Ánh <script>alert(1)</script>"};
        in.paid = Tender(500000);
        // The returned ma_hd is what the tests then look for in the printed text.
        return save_sale(in).ma_hd;
    }
    // Sells through the dialog at the counter: one shirt, paid exactly.
    void sell_at_counter() {
        open_dialog();
        add_code("AO01", "1");
        ui::PaymentDialog* p = open_payment();
        ASSERT_NE(p, nullptr);
        // One shirt at 150,000 plus 10% tax is 165,000, the exact total the auto-print test
        // expects on the receipt.
        p->amount_field()->setText("165000");
        // Return in the amount field confirms payment, which saves the sale and, when auto print
        // is on, queues the receipt.
        QTest::keyClick(p->amount_field(), Qt::Key_Return);
    }
    static bool wait_jobs() {
        // Returns false if jobs are still pending after 90 s, so callers can ASSERT on it before
        // reading any PDF.
        return QTest::qWaitFor([] { return ui::PrintQueue::instance().pending() == 0; }, 90000);
    }
    // The PDF text with runs of spaces made one: the layout's columns do not matter here.
    static QString flat(const QString& text) { return text.simplified(); }

    // Null until SetUp finds the scheduler; a test body never runs with it null, because SetUp
    // skips first.
    PrivateCups* cups_ = nullptr;
    qint64 ao_ = 0, nuoc_ = 0, kh_ = 0;
};

TEST_F(DirectPrintTest, InvoiceAndReceiptReachThePrinterWithEveryLineTotalAndNameLiterally) {
    const QString ma = sell();
    const auto doc = load_invoice_print(DocKind::Sales, ma);
    ASSERT_TRUE(doc);

    // The snapshot lets wait_new_pdf tell the file this job makes from PDFs that were already
    // there.
    QStringList before = cups_->pdfs();
    const ui::PrintOutcome invoice = ui::print_now(invoice_request(*doc, 1, on(PrivateCups::pdf_queue())));
    EXPECT_TRUE(invoice.ok) << invoice.message.toStdString();
    const QString invoice_pdf = cups_->wait_new_pdf(before);
    // wait_new_pdf gives an empty string when no new PDF appears.
    ASSERT_FALSE(invoice_pdf.isEmpty());

    before = cups_->pdfs();
    const auto receipt = receipt_request(ma, on(PrivateCups::pdf_queue()));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->paper, "K80");
    const ui::PrintOutcome r = ui::print_now(*receipt);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    const QString receipt_pdf = cups_->wait_new_pdf(before);
    ASSERT_FALSE(receipt_pdf.isEmpty());

    // Both documents are checked against the same list, so the receipt must also carry the
    // heading, every code, name, line total and the tax and grand totals.
    for (const QString& pdf : {invoice_pdf, receipt_pdf}) {
        SCOPED_TRACE(pdf.toStdString());
        EXPECT_GE(PrivateCups::pdf_pages(pdf), 1) << "cups-pdf printed the job";
        const QString text = flat(cups_->received_text(pdf));
        for (const char* expected :
             {"HÓA ĐƠN BÁN HÀNG", "Tạp hóa Ông Tư <Chợ Lớn> & Con", "Nguyễn Thị Ánh <script>alert(1)</script>",
              "Áo thun cổ tròn", "Mắm \"PQ\" <b>", "NM<1>", "AO01", "150,000", "42,500", "450,000",
              "85,000", "45,000", "Tổng tiền hàng: 535,000 VNĐ", "Tổng tiền thuế: 45,000 VNĐ", "580,000 VNĐ",
              "Cảm ơn quý khách!"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(ma));
        // The browser view has a print button; the direct path must not put its label on paper.
        EXPECT_FALSE(text.contains("In hóa đơn")) << "the browser's print button is not on paper";
    }
    // Calling print_now directly leaves da_in at 0; the later tests show the queued paths (auto
    // print, "In lại") setting it to 1.
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat"), "0") << "print_now alone marks nothing";
}

TEST_F(DirectPrintTest, ReceiptPrintsByItselfAfterPaymentWhileTheNextSaleIsOpen) {
    save_print_settings(on(PrivateCups::pdf_queue(), /*auto_print=*/true));
    const QStringList before = cups_->pdfs();
    sell_at_counter();
    // The job is in the background: the counter has not waited for it.
    EXPECT_EQ(ui::PrintQueue::instance().pending(), 1);
    EXPECT_EQ(count("hoa_don_xuat"), 1);
    // The next sale opens while that job is still in the queue.
    ui::SalesDialog& next = open_dialog();
    EXPECT_TRUE(next.isVisible());
    EXPECT_TRUE(next.cart().empty());

    ASSERT_TRUE(wait_jobs());
    const QString ma = text("SELECT ma_hd FROM hoa_don_xuat");
    const QString pdf = cups_->wait_new_pdf(before);
    ASSERT_FALSE(pdf.isEmpty());
    const QString printed = flat(cups_->received_text(pdf));
    EXPECT_TRUE(printed.contains(ma)) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Áo thun cổ tròn"));
    EXPECT_TRUE(printed.contains("165,000 VNĐ"));
    // The status line names both the sale and the queue it went to.
    EXPECT_EQ(status_text(), QString("🖨️ Đã in hóa đơn %1 ra máy in kova_pdf ✅").arg(ma));
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat"), "1");
    EXPECT_EQ(dialogs_->count("error"), 0);
}

TEST_F(DirectPrintTest, WithoutTheSettingNothingPrints) {
    save_print_settings(on(PrivateCups::pdf_queue(), /*auto_print=*/false));
    sell_at_counter();
    EXPECT_EQ(ui::PrintQueue::instance().pending(), 0);
    EXPECT_EQ(count("hoa_don_xuat"), 1);
}

TEST_F(DirectPrintTest, APrinterThatFailsTellsTheCashierAndInLaiPrintsTheSaleLater) {
    save_print_settings(on(PrivateCups::failing_queue(), /*auto_print=*/true));
    sell_at_counter();
    ASSERT_TRUE(wait_jobs());
    const QString ma = text("SELECT ma_hd FROM hoa_don_xuat");
    const auto* box = dialogs_->last("error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, "Lỗi in");
    // The error names the stopped queue and says the sale is still saved; the count of 1 and da_in
    // of 0 below confirm this.
    EXPECT_EQ(box->text, QString("❌ Chưa in được hóa đơn %1.\nMáy in \"kova_hong\" đang dừng: có thể đã tắt, mất kết "
                                 "nối, hết giấy hoặc kẹt giấy.\nKiểm tra máy in rồi bấm \"In lại\".\n\nĐơn hàng vẫn được lưu.")
                             .arg(ma));
    EXPECT_EQ(status_text(), QString("❌ Chưa in được hóa đơn %1.").arg(ma));
    EXPECT_EQ(count("hoa_don_xuat"), 1);
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat"), "0");

    // Still stopped: said before anything is sent.
    dialogs_->clear_calls();
    // Reprinting while the queue is still stopped gives the same stopped-printer error again.
    ui::print_receipt(app(), ma);
    ASSERT_TRUE(wait_jobs());
    ASSERT_NE(dialogs_->last("error"), nullptr);
    EXPECT_TRUE(dialogs_->last("error")->text.contains("\"kova_hong\" đang dừng"));

    // Another printer chosen: "In lại" on the sales list prints it.
    save_print_settings(on(PrivateCups::pdf_queue()));
    app().navigate_to("ban");
    QWidget* sales_list = app().page("ban");
    ASSERT_NE(sales_list, nullptr);
    QAbstractItemView* list = nullptr;
    // The list is found by its accessible name, not by its position among the page's views.
    for (auto* v : sales_list->findChildren<QAbstractItemView*>())
        if (v->accessibleName() == "Danh sách bán hàng") list = v;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(rows(list), 1);
    select(list, {0});
    dialogs_->clear_calls();
    const QStringList before = cups_->pdfs();
    press(sales_list, "🖨️ In lại");
    ASSERT_TRUE(wait_jobs());
    EXPECT_EQ(dialogs_->count("error"), 0);
    const QString pdf = cups_->wait_new_pdf(before);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(flat(cups_->received_text(pdf)).contains(ma));
    // A reprint that succeeds through the list marks the sale printed.
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat"), "1");
}

TEST_F(DirectPrintTest, APrinterTheSystemDoesNotKnowIsNamedInTheMessage) {
    const QString ma = sell();
    // A queue name the system lacks: print_now fails at once with ok false and a message naming
    // that queue.
    PrintSettings s = on("may_in_da_thao");
    const ui::PrintOutcome o = ui::print_now(*receipt_request(ma, s));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, QString("❌ Chưa in được hóa đơn %1.\nKhông tìm thấy máy in \"may_in_da_thao\" trong hệ thống. "
                                 "Kiểm tra máy in đã được cài và bật, hoặc chọn máy in khác trong Hệ thống → 🖨️ Máy in."
                                 "\n\nĐơn hàng vẫn được lưu.")
                             .arg(ma));
}

TEST_F(DirectPrintTest, SettingsPageListsTheSystemsPrintersSavesTheChoiceAndPrintsATestPage) {
    open("mayin");
    QComboBox* invoice = combo("Máy in hóa đơn");
    ASSERT_NE(invoice, nullptr);
    const QStringList printers = offered(invoice);
    // The system default printer is offered first, before the queues by name.
    EXPECT_EQ(printers.first(), "Máy in mặc định của hệ thống");
    EXPECT_TRUE(printers.contains("kova_pdf"));
    EXPECT_TRUE(printers.contains("kova_hong"));
    EXPECT_EQ(offered(combo("Khổ giấy hóa đơn")), QStringList({"A4", "A5", "A6", "A7"}));
    EXPECT_EQ(offered(combo("Khổ giấy hóa đơn bán lẻ")), QStringList({"K80", "K58"}));

    invoice->setCurrentText("kova_pdf");
    combo("Khổ giấy hóa đơn")->setCurrentText("A6");
    set("Số bản hóa đơn", "2");
    combo("Máy in hóa đơn bán lẻ")->setCurrentText("kova_hong");
    combo("🎨 Mẫu in hóa đơn")->setCurrentText("5: Chuyên nghiệp");
    named<QCheckBox>("🧾 Tự động in hóa đơn sau khi thanh toán")->setChecked(true);
    click("💾 Lưu cài đặt");
    PrintSettings expected;
    expected.invoice = {"kova_pdf", "A6", 2};
    // Receipt paper and copies were not touched, so they keep K80 and 1.
    expected.receipt = {"kova_hong", "K80", 1};
    expected.invoice_template = 5;
    expected.auto_print_receipt = true;
    EXPECT_EQ(load_print_settings(), expected);
    EXPECT_EQ(status_text(), "🖨️ Đã lưu cài đặt máy in");

    // Shown again as saved when the page is opened again.
    set("Số bản hóa đơn", "7");
    app().navigate_to("dashboard");
    app().on_settings_sub_click("mayin");
    EXPECT_EQ(get("Số bản hóa đơn"), "2");

    const QStringList before = cups_->pdfs();
    QList<QPushButton*> tests;
    for (QPushButton* b : page()->findChildren<QPushButton*>())
        if (b->text() == "🖨️ In thử") tests << b;
    // The page has three "In thử" buttons, and the test prints from the first one, which belongs
    // to the invoice printer.
    ASSERT_EQ(tests.size(), 3);
    QTest::mouseClick(tests.first(), Qt::LeftButton);  // the invoice printer's
    ASSERT_TRUE(wait_jobs());
    EXPECT_EQ(dialogs_->count("error"), 0) << dialogs_->last("error")->text.toStdString();
    const QString pdf = cups_->wait_new_pdf(before);
    ASSERT_FALSE(pdf.isEmpty());
    const QString printed = flat(cups_->received_text(pdf));
    // The test page carries its sample item and the saved shop name.
    EXPECT_TRUE(printed.contains("Trang in thử") && printed.contains("Cà phê sữa đá")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Tạp hóa Ông Tư <Chợ Lớn> & Con"));
}

}  // namespace
}  // namespace kova
