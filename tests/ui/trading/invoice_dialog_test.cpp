/*
 * Tests the invoice preview dialog end to end against a seeded store that holds one sale, one
 * purchase and one quotation, with a fixed clock and a logged-in admin. Each test opens the dialog
 * through ui::show_invoice_dialog on the built main window. It reads the dialog's labels and line
 * table by object name and presses buttons found by accessible name. It then checks what the
 * dialog leaves behind: the browser paths and HTML recorded by the dialog double, files in the
 * invoice folder, the status bar text and the da_in flag in the store. The dialog is deleted
 * before the window in teardown.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QStyle>
#include <QTextLayout>
#include <cmath>
#include <QTest>
#include <QWheelEvent>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/money.h"
#include "core/trading/invoice_print.h"
#include "support/store_fixture.h"
#include "support/strict_dialogs.h"
#include "ui/shell/app.h"
#include "ui/trading/invoice_dialog.h"

namespace kova {
namespace {

// A number with characters that must be escaped in the page.
const QString SALE = "HDX-<1>&2";
// The page must write the number in this form, with <, > and & replaced by entities. Print tests
// expect this form to be present and the raw form to be absent.
const QString SALE_ESCAPED = "HDX-&lt;1&gt;&amp;2";

// The fixture holds the store fixture's schema plus rows shared by every test, the main window,
// the dialog under test in a QPointer, and a double whose recorded calls (message boxes, browser
// opens) the tests inspect.
class InvoiceDialogTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The fixed "now" makes the printed-at label deterministic and differs from every document
        // date, so the banner check can tell the document's date from today's.
        set_fixed_now(QDateTime(QDate(2026, 3, 9), QTime(10, 0, 0)));
        exec("INSERT INTO san_pham (id, ma_sp, ten_sp, gia_ban, ton_kho) VALUES "
             "(1, 'A01', 'Nước mắm', 50000, 10), (2, 'B02', 'Bánh tráng', 20000, 10)");
        exec("INSERT INTO khach_hang (id, ten_kh) VALUES (7, 'Trần Thị Bích')");
        exec("INSERT INTO nha_cung_cap (id, ten_ncc) VALUES (3, 'Công ty Hải Long')");
        // Goods 120,000, 10 % discount, VAT after the discount 9,000: the customer owes 117,000.
        exec("INSERT INTO hoa_don_xuat (id, ma_hd, ngay_ban, kh_id, tong_tien, giam_gia, tien_thue, ghi_chu) VALUES "
             "(1, '" + SALE + "', '2026-03-01 17:45:00', 7, 108000, 12000, 9000, 'Giao chiều')");
        // The line VATs add up to 10,000, more than the stored 9,000. The preview test expects
        // 9,000, so the totals come from the invoice row, not from a sum of its lines.
        exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) VALUES "
             "(1, 1, 2, 50000, 100000, 10, 10000), (1, 2, 1, 20000, 20000, 0, 0)");
        // The purchase has no discount and zero VAT, and the quotation has one 20-unit line; their
        // previews are expected to leave those totals rows out.
        exec("INSERT INTO hoa_don_nhap (id, ma_hd, ngay_nhap, ncc_id, tong_tien, tien_thue, ghi_chu) VALUES "
             "(1, 'HDN-1', '2026-03-02', 3, 40000, 0, '')");
        exec("INSERT INTO chi_tiet_nhap (hd_nhap_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) "
             "VALUES (1, 2, 4, 10000, 40000, 0, 0)");
        exec("INSERT INTO bao_gia (id, ma_bg, ngay_lap, kh_id, kh_ten, tong_tien, giam_gia) "
             "VALUES (4, 'BG-1', '2026-03-03', 7, 'Trần Thị Bích', 1000000, 0)");
        exec("INSERT INTO chi_tiet_bg (bg_id, sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien) "
             "VALUES (4, 1, 'A01', 'Nước mắm', 20, 50000, 1000000)");

        // The admin user is set before the window is built after login, so the window sees a
        // current user.
        CURRENT_USER() = User{1, "admin", "Quản trị viên", "admin", "all"};
        app_ = std::make_unique<ui::App>();
        app_->build_after_login();
        app_->show();
        // Clearing here drops anything recorded while the window was built, so each test's call
        // checks start empty.
        dialogs_->clear_calls();
    }
    void TearDown() override {
        // The dialog is deleted before the window. If a test already deleted it, the QPointer is
        // null and the delete is a no-op.
        delete dialog_.data();
        app_.reset();
        CURRENT_USER().reset();
        StoreTest::TearDown();
    }

    // Keeps the result in dialog_ so the helpers and TearDown see it; the result is null when the
    // document cannot be loaded.
    ui::InvoiceDialog* open(DocKind kind, qint64 id) {
        dialog_ = ui::show_invoice_dialog(*app_, kind, id);
        return dialog_;
    }
    QString shown(const char* object_name) const {
        auto* l = dialog_->findChild<QLabel*>(QString::fromLatin1(object_name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Buttons are matched by accessible name, not visible text, and the first match is clicked. A
    // missing button fails the test instead of passing silently.
    void click(const QString& button_text) const {
        for (auto* b : dialog_->findChildren<QPushButton*>())
            if (b->accessibleName() == button_text) return QTest::mouseClick(b, Qt::LeftButton);
        ADD_FAILURE() << "no button " << button_text.toStdString();
    }
    // Template ids are 1-based and map to combo index id - 1, so template 6 is index 5.
    void choose_template(int id) const { dialog_->template_box()->setCurrentIndex(id - 1); }
    QString status() const { return app_->status_left()->text(); }
    // An unreadable file gives an empty string, which then fails the contains checks.
    static QString read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    test::StrictDialogs dialogs_;
    std::unique_ptr<ui::App> app_;
    QPointer<ui::InvoiceDialog> dialog_;
};

// Each case covers one document kind; only the sale has a discount, VAT and a note. The sale's
// numbers are goods 100,000 + 20,000 = 120,000, discount -12,000 and VAT 9,000, so the grand total
// is 108,000 + 9,000 = 117,000.
TEST_F(InvoiceDialogTest, PreviewShowsPartnerLinesAndOnlyTheTotalsThatApply) {
    const QString none = "<none>";
    struct Case {
        DocKind kind;
        qint64 id;
        QString title, heading, date, partner_label, partner, goods, discount, vat, grand, count, note;
        int lines;
    } cases[] = {
        // The banner shows the document's own date, as its printed page does, not today's.
        {DocKind::Sales, 1, "Hóa đơn - " + SALE, "HÓA ĐƠN BÁN HÀNG", "01/03/2026", "Khách hàng:", "Trần Thị Bích",
         format_money(120000), format_money(-12000), format_money(9000), format_money(117000), "(2 mặt hàng)",
         "📝 Ghi chú: Giao chiều", 2},
        {DocKind::Purchase, 1, "Hóa đơn - HDN-1", "HÓA ĐƠN NHẬP HÀNG", "02/03/2026", "Nhà cung cấp:", "Công ty Hải Long",
         format_money(40000), none, none, format_money(40000), "(1 mặt hàng)", none, 1},
        {DocKind::Quotation, 4, "Hóa đơn - BG-1", "HÓA ĐƠN BÁO GIÁ", "03/03/2026", "Khách hàng:", "Trần Thị Bích",
         format_money(1000000), none, none, format_money(1000000), "(1 mặt hàng)", none, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ASSERT_NE(open(c.kind, c.id), nullptr);
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(dialog_->windowTitle(), c.title);
        EXPECT_EQ(shown("banner_title"), c.heading);
        // The title prefix "Hóa đơn - " is ten characters, so mid(10) leaves the bare number, e.g.
        // HDN-1. The banner pairs that number with the document's own date.
        EXPECT_EQ(shown("banner_sub"), "Số: " + c.title.mid(10) + "  |  Ngày: " + c.date);
        EXPECT_EQ(shown("partner_label"), c.partner_label);
        EXPECT_EQ(shown("partner_name"), c.partner);
        EXPECT_EQ(shown("total_goods"), c.goods);
        EXPECT_EQ(shown("total_discount"), c.discount);
        EXPECT_EQ(shown("total_vat"), c.vat);
        EXPECT_EQ(shown("total_grand"), c.grand);
        EXPECT_EQ(shown("item_count"), c.count);
        EXPECT_EQ(shown("note"), c.note);
        // The printed-at line comes from the fixed clock and is the same for every kind.
        EXPECT_EQ(shown("printed_at"), "In lúc: 10:00:00 09/03/2026");
        auto* table = dialog_->findChild<QTableView*>("invoice_lines");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->model()->rowCount(), c.lines);
        // Template 1 is the selection every freshly opened dialog shows.
        EXPECT_EQ(dialog_->template_box()->currentText(), "1: Hiện đại");
        // Deleted inside the loop so the next case opens a fresh dialog; dialog_ then reads null.
        delete dialog_.data();
    }
    // The sale's first line as the table shows it.
    open(DocKind::Sales, 1);
    auto* model = dialog_->findChild<QTableView*>("invoice_lines")->model();
    QStringList first;
    // The columns in order are row number, code, name, quantity, unit price, VAT rate, line VAT
    // and line amount.
    for (int c = 0; c < model->columnCount(); ++c) first << model->index(0, c).data().toString();
    EXPECT_EQ(first, (QStringList{"1", "A01", "Nước mắm", "2", format_money(50000), "10%", format_money(10000),
                                  format_money(100000)}));
    // Previewing alone records no call on the dialog double.
    EXPECT_TRUE(dialogs_->calls.empty());
}

// A name too long for its column must wrap, not elide. The table must also grow so every row fits
// in the viewport without scrolling.
TEST_F(InvoiceDialogTest, LongNamesWrapInThePreviewAndEveryRowShows) {
    const QString name = "Bánh không đường 300g hộp quà loại đặc biệt dành cho người ăn kiêng, giao kèm túi giấy";
    exec("INSERT INTO san_pham (id, ma_sp, ten_sp, gia_ban, ton_kho) VALUES (3, 'C03', '" + name + "', 1000, 10)");
    exec("INSERT INTO hoa_don_xuat (id, ma_hd, ngay_ban, tong_tien, giam_gia, tien_thue) "
         "VALUES (2, 'HDX-L', '2026-03-05', 3000, 0, 0)");
    exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) "
         "VALUES (2, 3, 1, 1000, 1000, 0, 0), (2, 2, 2, 1000, 2000, 0, 0)");
    open(DocKind::Sales, 2);
    QApplication::processEvents();
    auto* table = dialog_->findChild<QTableView*>("invoice_lines");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), name);
    EXPECT_EQ(table->textElideMode(), Qt::ElideNone);
    EXPECT_TRUE(table->wordWrap());
    // The name's row is as tall as its wrapped lines need; the table as tall as all its rows.
    const int name_width = table->columnWidth(2);
    const QFontMetrics fm(table->font());
    // Laid out as the view's cells lay out text: wrapped at word boundaries (or anywhere in a word
    // too long for the line), inside the cell's text margins.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    QTextLayout layout(name, table->font());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    qreal text_height = 0;
    int line_count = 0;
    // Each line gets the cell width minus both margins. The summed line heights are the least
    // height the row may have.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(name_width - 2 * margin);
        text_height += line.height();
        ++line_count;
    }
    layout.endLayout();
    // These asserts guard the case itself: if the name fitted on one line, the wrap checks would
    // prove nothing.
    ASSERT_GE(line_count, 2);
    const int needed = int(std::ceil(text_height));
    ASSERT_GT(fm.horizontalAdvance(name), name_width) << "the case needs a name wider than its column";
    EXPECT_GE(table->rowHeight(0), needed);
    // The short second row stays one line, so a taller first row shows that row heights are set
    // per row.
    EXPECT_GT(table->rowHeight(0), table->rowHeight(1));
    EXPECT_GE(table->viewport()->height(), table->rowHeight(0) + table->rowHeight(1));
    // A narrower window wraps more, and the table grows with it.
    const int tall = table->rowHeight(0);
    // Narrowing the window to 560 pixels keeps its height; the name column is expected to shrink,
    // so the name needs more lines.
    dialog_->resize(560, dialog_->height());
    QApplication::processEvents();
    EXPECT_GT(table->rowHeight(0), tall);
    EXPECT_GE(table->viewport()->height(), table->rowHeight(0) + table->rowHeight(1));
}

TEST_F(InvoiceDialogTest, LineCellsAndTotalsRoundAHalfAlike) {
    // 12.5 % of 500 is 62.5 đồng: the rate, the line's VAT and the VAT total all round up.
    exec("INSERT INTO hoa_don_xuat (id, ma_hd, ngay_ban, tong_tien, giam_gia, tien_thue) "
         "VALUES (2, 'HDX-R', '2026-03-05', 500, 0, 62.5)");
    exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) "
         "VALUES (2, 2, 4, 125, 500, 12.5, 62.5)");
    open(DocKind::Sales, 2);
    auto* model = dialog_->findChild<QTableView*>("invoice_lines")->model();
    EXPECT_EQ(model->index(0, 5).data().toString(), "13%");
    EXPECT_EQ(model->index(0, 6).data().toString(), "63 VNĐ");
    EXPECT_EQ(shown("total_vat"), "63 VNĐ");
    // The grand total 500 + 62.5 = 562.5 also shows as 563, so the line cells and the totals round
    // the half the same way.
    EXPECT_EQ(shown("total_grand"), "563 VNĐ");
}

// Each case resets da_in and the recorded calls, then prints with one template and one button. The
// last two cases show the K80 style is used whenever template 6 or the K80 button is involved, and
// the status line names the paper actually used.
TEST_F(InvoiceDialogTest, PrintButtonsOpenThePageInTheBrowserAndMarkTheSalePrinted) {
    // This is the K80 style for a sale's banner colour; its presence in the page tells a K80 print
    // from a sheet print.
    const QString k80_css = template_css(K80_TEMPLATE, page_banner_color(DocKind::Sales));
    struct Case {
        int template_id;
        QString button, paper;
        bool k80_template;
    } cases[] = {
        {1, "🖨️ A4", "A4", false},
        {3, "A5", "A5", false},
        {1, "A7", "A7", false},
        {6, "🖨️ A4", "K80", true},  // template 6 never prints on sheets
        {2, "🧾 K80", "K80", true},  // K80 always prints template 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.button + " " + QString::number(c.template_id)).toStdString());
        // Resetting da_in in every case means each print is what sets the flag back to 1.
        exec("UPDATE hoa_don_xuat SET da_in = 0");
        dialogs_->clear_calls();
        open(DocKind::Sales, 1);
        choose_template(c.template_id);
        click(c.button);

        ASSERT_EQ(dialogs_->browser_opens().size(), 1u);
        const QString path = dialogs_->browser_opens().front();
        EXPECT_TRUE(path.endsWith(".html"));
        const QString page = read(path);
        EXPECT_TRUE(page.contains(SALE_ESCAPED));
        // The raw number must not appear anywhere, so no field reaches the page without escaping.
        EXPECT_FALSE(page.contains(SALE));
        EXPECT_TRUE(page.contains("<script>"));  // prints itself once loaded
        EXPECT_TRUE(page.contains("  |  Ngày: 01/03/2026</div>"));  // the date of the preview
        EXPECT_EQ(page.contains(k80_css), c.k80_template);
        EXPECT_EQ(status(), "🖨️ Đã in hóa đơn " + SALE + " (khổ " + c.paper + ") ✅");
        EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat WHERE id = 1"), "1");
        EXPECT_EQ(dialogs_->count("error"), 0);
        EXPECT_TRUE(dialog_->isVisible());  // stays open for another print
        delete dialog_.data();
    }
}

// Both tables have a row with id 1. The sale's flag staying 0 shows that printing picks the table
// by document kind.
TEST_F(InvoiceDialogTest, PrintingAPurchaseMarksOnlyThePurchase) {
    open(DocKind::Purchase, 1);
    click("A6");
    EXPECT_EQ(dialogs_->browser_opens().size(), 1u);
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_nhap WHERE id = 1"), "1");
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat WHERE id = 1"), "0");
}

// Saving uses template 2's style and writes a single BAN_-prefixed HTML file with no print script.
// It opens no browser and leaves the sale unmarked.
TEST_F(InvoiceDialogTest, SaveWritesThePageIntoTheInvoiceFolderWithoutMarkingIt) {
    open(DocKind::Sales, 1);
    choose_template(2);
    click("💾 Lưu");
    EXPECT_TRUE(dialogs_->browser_opens().empty());
    const QStringList files = QDir(invoice_dir()).entryList({"*.html"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("BAN_"));
    EXPECT_EQ(status(), "💾 Đã lưu hóa đơn HTML: " + files[0]);
    const QString page = read(QDir(invoice_dir()).filePath(files[0]));
    EXPECT_TRUE(page.contains(SALE_ESCAPED));
    EXPECT_TRUE(page.contains(template_css(2, page_banner_color(DocKind::Sales))));
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat WHERE id = 1"), "0");
}

// When the browser cannot be opened, the user gets exactly one print error, the sale stays
// unprinted and the dialog stays open for another try.
TEST_F(InvoiceDialogTest, BrowserThatCannotOpenThePageLeavesTheInvoiceUnprinted) {
    dialogs_->browser_result = false;
    open(DocKind::Sales, 1);
    click("🖨️ A4");
    ASSERT_EQ(dialogs_->count("error"), 1);
    EXPECT_EQ(dialogs_->last("error")->title, "Lỗi in");
    EXPECT_TRUE(dialogs_->last("error")->text.startsWith("Không thể mở trình duyệt để in."));
    EXPECT_EQ(text("SELECT da_in FROM hoa_don_xuat WHERE id = 1"), "0");
    EXPECT_TRUE(dialog_->isVisible());
}

// The dialog stays open while its rows are deleted underneath it. Each action must then refuse
// with an error naming the invoice, and must write no file and open no browser.
TEST_F(InvoiceDialogTest, InvoiceDeletedMeanwhileIsRefusedClearly) {
    open(DocKind::Sales, 1);
    exec("DELETE FROM chi_tiet_xuat WHERE hd_xuat_id = 1");
    exec("DELETE FROM hoa_don_xuat WHERE id = 1");
    for (const QString button : {"🖨️ A4", "🧾 K80", "💾 Lưu"}) {
        SCOPED_TRACE(button.toStdString());
        dialogs_->clear_calls();
        click(button);
        ASSERT_EQ(dialogs_->count("error"), 1);
        EXPECT_TRUE(dialogs_->last("error")->text.contains("Hóa đơn " + SALE + " không còn"));
    }
    EXPECT_TRUE(dialogs_->browser_opens().empty());
    EXPECT_TRUE(QDir(invoice_dir()).entryList({"*.html"}, QDir::Files).isEmpty());

    // Opening a document that is already gone shows no dialog.
    dialogs_->clear_calls();
    // Opening the deleted id afresh returns null and reports a not-found error instead of showing
    // a dialog.
    EXPECT_EQ(ui::show_invoice_dialog(*app_, DocKind::Sales, 1), nullptr);
    ASSERT_EQ(dialogs_->count("error"), 1);
    EXPECT_TRUE(dialogs_->last("error")->text.startsWith("Không tìm thấy hóa đơn"));
}

TEST_F(InvoiceDialogTest, WheelAnywhereScrollsThePreviewUntilTheDialogCloses) {
    // Forty extra 20,000 lines make the preview long enough to scroll more than three single
    // steps.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
         "INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) "
         "SELECT 1, 2, 1, 20000, 20000 FROM n");
    open(DocKind::Sales, 1);
    QScrollBar* bar = dialog_->scroll_area()->verticalScrollBar();
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 3 * bar->singleStep());
    // Sends a synthetic vertical wheel event at point (5,5) of the target. 120 is one notch, and a
    // negative angle scrolls down.
    const auto wheel = [&](QWidget* target, int angle) {
        QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    // Three notches down move the preview's bar three single steps.
    wheel(app_.get(), -3 * 120);  // over the main window, not the preview
    EXPECT_EQ(bar->value(), 3 * bar->singleStep());
    // One notch up over the template combo moves the preview back one step; the template stays
    // unchanged.
    wheel(dialog_->template_box(), 120);
    EXPECT_EQ(bar->value(), 2 * bar->singleStep());
    EXPECT_EQ(dialog_->template_box()->currentIndex(), 0);  // the wheel went to the preview

    click("❌ Đóng");
    EXPECT_FALSE(dialog_ && dialog_->isVisible());
    // Delivers the deferred delete so the dialog is actually destroyed and the QPointer clears.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog_.isNull());
    wheel(app_.get(), -120);  // no filter left behind on a deleted dialog
}

}  // namespace
}  // namespace kova
