/*
 * Prints invoice pages the way a printer receives them and checks the result as text. The fixture
 * builds an invoice whose partner, product names and note contain markup characters, renders it to
 * HTML with a fixed shop and clock, and lays it out as a PaperPage. It then paints the page into a
 * PDF and reads it back with pdftotext. A text that comes back verbatim shows the markup was
 * printed literally, not interpreted. The roll test checks that K80 paper grows into one long
 * page, while sheet sizes split the same invoice over several pages.
 */
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include "core/printing/paper_page.h"
#include "core/trading/invoice_html.h"
#include "support/printers.h"
#include <gtest/gtest.h>

namespace kova {
namespace {

// The paper page as a printer gets it, painted into a PDF and read back with pdftotext. Names are
// short enough to stay on one line of their cell, so the text reads back whole.
class PaperPageTest : public ::testing::Test {
protected:
    static InvoicePrint doc(int lines) {
        InvoicePrint d;
        d.ma_hd = "HDX-2026-03-09-0001";
        d.ngay = QDate(2026, 3, 9);
        d.partner = "Cô Hạnh <script>alert('x')</script> & \"bạn\"";
        for (int i = 0; i < lines; ++i)
            d.lines.push_back({QString("SP%1").arg(i), QString("Mè <b>đen</b> %1").arg(i), 2, 12000, 24000, 0, 0});
        d.totals = totals_of_lines(d.lines);
        d.ghichu = "Giao <trước> 5 giờ & gọi \"chị Lan\"";
        return d;
    }
    static ShopHeader shop() { return {"Tạp hóa <Ba> & Con", "12 Lê Lợi", "0900", "", "Cảm ơn & hẹn gặp lại", ""}; }
    static QString html(const InvoicePrint& d, int tpl, const QString& paper) {
        // The fixed issue time keeps the rendered HTML the same on every run.
        return render_invoice_paper_html(d, shop(), tpl, paper, QDateTime(QDate(2026, 3, 9), QTime(9, 30)));
    }
    // The page printed to a PDF; the text pdftotext reads, spaces made single.
    QString printed(const PaperPage& page) {
        const QString path = dir_.filePath(QString("page%1.pdf").arg(++n_));
        {
            // The writer lives in its own scope so the PDF is closed and complete before pdftotext
            // opens it.
            QPdfWriter pdf(path);
            pdf.setPageLayout(page.layout());
            page.paint(pdf);
        }
        QProcess p;
        p.start("pdftotext", {"-layout", path, "-"});
        EXPECT_TRUE(p.waitForFinished(30000));
        // simplified collapses the spacing that -layout puts between columns, so the expected
        // strings match with single spaces.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    QTemporaryDir dir_;
    int n_ = 0;
};

TEST_F(PaperPageTest, EveryTemplateAndPaperPrintsTheTextsLiterallyWithoutTheBrowsersButton) {
    const InvoicePrint d = doc(3);
    for (int tpl = 1; tpl <= 6; ++tpl)
        for (const QString& paper : paper_sizes()) {
            // The K80 template is tried only on K80 paper; every other template runs on every
            // paper size.
            if (tpl == K80_TEMPLATE && paper != "K80") continue;
            SCOPED_TRACE(QString("template %1 on %2").arg(tpl).arg(paper).toStdString());
            const QString text = printed(PaperPage(html(d, tpl, paper), paper, page_table_width_px(d, tpl, paper)));
            for (const QString& expected :
                 {QString("HDX-2026-03-09-0001"), QString("Tạp hóa <Ba> & Con"),
                  QString("Cô Hạnh <script>alert('x')</script> & \"bạn\""), QString("Mè <b>đen</b> 0"),
                  QString("Mè <b>đen</b> 2"), QString("72,000 VNĐ"), QString("Giao <trước> 5 giờ & gọi \"chị Lan\"")})
                EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
            // This text must not reach the printed page at all.
            EXPECT_FALSE(text.contains("In hóa đơn")) << text.toStdString();
        }
}

TEST_F(PaperPageTest, TheRollIsOnePageAsLongAsTheReceiptSheetsAreTheirPaper) {
    const PaperPage short_roll(html(doc(1), K80_TEMPLATE, "K80"), "K80");
    const PaperPage long_roll(html(doc(60), K80_TEMPLATE, "K80"), "K80");
    for (const PaperPage* roll : {&short_roll, &long_roll}) {
        // A roll is a single page however long it gets, and always 80 mm wide.
        EXPECT_EQ(roll->page_count(), 1);
        EXPECT_DOUBLE_EQ(roll->layout().pageSize().size(QPageSize::Millimeter).width(), 80.0);
    }
    const double short_mm = short_roll.layout().pageSize().size(QPageSize::Millimeter).height();
    const double long_mm = long_roll.layout().pageSize().size(QPageSize::Millimeter).height();
    // 297 mm is the length of an A4 sheet.
    EXPECT_GT(long_mm, 297.0) << "sixty lines do not fit a sheet's length, the roll goes on";
    EXPECT_LT(short_mm, 200.0) << "one line does not feed a sheet's length of paper";
    const QString text = printed(long_roll);
    // The sixtieth row is numbered 60 and holds item index 59, so no row was lost at the end of
    // the long page.
    EXPECT_TRUE(text.contains("60. Mè <b>đen</b> 59")) << text.toStdString();
    EXPECT_TRUE(text.contains("1,440,000 VNĐ"));

    // A7 is 74 × 105 mm. Sixty lines overflow it, so the same document spreads over several sheets
    // with 6 mm side margins, and both its first and last lines must still appear.
    const PaperPage sheets(html(doc(60), 1, "A7"), "A7", page_table_width_px(doc(60), 1, "A7"));
    EXPECT_GT(sheets.page_count(), 1);
    const QSizeF a7 = sheets.layout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(a7.width(), 74, 0.01);
    EXPECT_NEAR(a7.height(), 105, 0.01);
    EXPECT_NEAR(sheets.layout().margins(QPageLayout::Millimeter).left(), 6, 0.01);
    const QString all = printed(sheets);
    EXPECT_TRUE(all.contains("Mè <b>đen</b> 0") && all.contains("Mè <b>đen</b> 59"));
}

}  // namespace
}  // namespace kova
