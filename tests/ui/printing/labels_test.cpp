/*
 * Checks the barcode helpers and the label printing built on them, end to end where it can. The
 * plain tests compute EAN-13 check digits and pick a symbology for each product code. The fixture
 * tests draw labels as images or a PDF and read them back with zbarimg or pdfinfo, so a pass means
 * a scanner or viewer really sees the expected code or page size. The fixture's temporary
 * directory and counter give each image its own file. The external tools must be on the path; if
 * one is missing its output is empty and the comparisons fail.
 */
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/printing/barcode.h"
#include "core/printing/labels.h"
#include "support/printers.h"
#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(Barcode, Ean13CheckDigitsAndValidity) {
    struct Case {
        const char* first12;
        int check;
    };
    // With the usual alternating 1 and 3 weights, 400638133393 gives 4+0+3+1+3+9 = 20 plus 3 ×
    // (0+6+8+3+3+3) = 69, total 89, so the check digit is 1; short, non-digit or empty input gives
    // -1.
    for (const Case& c : {Case{"400638133393", 1}, Case{"590123412345", 7}, Case{"893604504010", 2},
                          Case{"000000000000", 0}, Case{"12345", -1}, Case{"40063813339a", -1}, Case{"", -1}})
        EXPECT_EQ(ean13_check_digit(c.first12), c.check) << c.first12;
    // A 13-digit code is valid only with the right last digit; 12 or 14 digits are rejected
    // outright.
    EXPECT_TRUE(is_valid_ean13("4006381333931"));
    EXPECT_FALSE(is_valid_ean13("4006381333932"));
    EXPECT_FALSE(is_valid_ean13("400638133393"));
    EXPECT_FALSE(is_valid_ean13("40063813339311"));
    // 95 modules is the full EAN-13 width: guards plus twelve encoded digits of 7 modules each (3
    // + 42 + 5 + 42 + 3).
    EXPECT_EQ(ean13_barcode("4006381333931")->modules.size(), 95);
}

TEST(Barcode, ProductCodesChooseTheirSymbology) {
    EXPECT_TRUE(product_barcode("4006381333931")->ean13);
    EXPECT_FALSE(product_barcode("4006381333932")->ean13) << "a wrong check digit is no EAN-13";
    // SP001 is no EAN-13; as Code 128 its five characters take 11 × 7 + 13 = 90 modules.
    EXPECT_FALSE(product_barcode("SP001")->ean13);
    // Start, one symbol a character, check, stop (13 modules).
    EXPECT_EQ(code128_barcode("SP001")->modules.size(), 11 * (1 + 5 + 1) + 13);
    EXPECT_FALSE(product_barcode("Bánh"));  // not ASCII: no scanner would read it back as typed
    EXPECT_FALSE(product_barcode("   "));
}

// Labels drawn as pictures and read back with zbarimg.
class LabelTest : public ::testing::Test {
protected:
    // Each call writes a fresh numbered PNG, runs zbarimg quietly and returns its trimmed output
    // of the form SYMBOLOGY:data. A failed save or a 30 s timeout is recorded as a failure, but
    // the scan still returns whatever was read.
    QString scan(const QImage& img) {
        const QString path = dir_.filePath(QString("label%1.png").arg(++n_));
        EXPECT_TRUE(img.save(path));
        QProcess p;
        p.start("zbarimg", {"-q", path});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QTemporaryDir dir_;
    int n_ = 0;
};

TEST_F(LabelTest, EveryLabelSizeScansBackToTheProductsCode) {
    struct Case {
        const char* code;
        const char* scanned;
    };
    // The third code has a wrong check digit, so it must come back as Code 128 holding the same 13
    // digits; the last two check that spaces and markup characters survive the symbol unchanged.
    const Case cases[] = {
        {"4006381333931", "EAN-13:4006381333931"},
        {"8936045040102", "EAN-13:8936045040102"},
        {"4006381333932", "CODE-128:4006381333932"},
        {"SP-001 abc", "CODE-128:SP-001 abc"},
        {"A&B<1>", "CODE-128:A&B<1>"},
    };
    for (const QString& size : label_sizes())
        for (const Case& c : cases) {
            SCOPED_TRACE((size + " " + c.code).toStdString());
            const LabelItem item{c.code, "Nước mắm Phú Quốc loại đặc biệt 500ml", 125000, 1};
            // Drawn at 300 dpi with a long accented name and shop name, so the text around the
            // barcode is as crowded as on a real label.
            const QImage img = label_image(item, label_stock(size, 1), "Tạp hóa Ông Tư", 300);
            EXPECT_EQ(scan(img), c.scanned);
        }
}

TEST_F(LabelTest, ASheetsLabelsStayWithinThePaperRowByRow) {
    // The second item asks for zero copies and gets no place, so 4 + 0 + 3 = 7 labels result, with
    // item 0 for the first four and item 2 for the last three.
    const std::vector<LabelItem> items = {{"SP1", "Một", 1000, 4}, {"SP2", "Hai", 2000, 0}, {"SP3", "Ba", 3000, 3}};
    for (int across = 1; across <= 3; ++across)
        for (const QString& size : label_sizes()) {
            SCOPED_TRACE((size + QString(" ×%1").arg(across)).toStdString());
            const LabelStock stock = label_stock(size, across);
            // fullRectPoints is in points; 25.4/72 turns it into millimetres to compare with
            // rect_mm, and the 0.5 mm slack absorbs rounding.
            const QSizeF page = label_page_layout(stock).fullRectPoints().size() * (25.4 / 72);
            const auto places = label_layout(items, stock);
            ASSERT_EQ(places.size(), 7u);
            // Each page holds one row of across labels, so label i lands on page i / across; with
            // across = 3 the seventh label (i = 6) is on page 2.
            EXPECT_EQ(places.back().page, 6 / across);
            for (size_t i = 0; i < places.size(); ++i) {
                const QRectF r = places[i].rect_mm;
                EXPECT_EQ(places[i].item, i < 4 ? 0u : 2u);
                EXPECT_EQ(places[i].page, int(i) / across);
                EXPECT_GE(r.left(), 0);
                EXPECT_LE(r.right(), page.width() + 0.5);
                EXPECT_LE(r.bottom(), page.height() + 0.5);
                EXPECT_NEAR(r.width(), stock.width_mm, 1e-9);
                for (size_t j = 0; j < i; ++j)
                    if (places[j].page == places[i].page) EXPECT_FALSE(places[j].rect_mm.intersects(r));
            }
        }
    // A request for nine across is clamped to 3, and an unknown size with zero across still yields
    // one label per row.
    EXPECT_EQ(label_stock("50×30 mm", 9).across, 3);
    EXPECT_EQ(label_stock("?", 0).across, 1);
}

TEST_F(LabelTest, ARollPrintsOneRowAPage) {
    const QString path = dir_.filePath("labels.pdf");
    const LabelStock stock = label_stock("35×22 mm", 2);
    {
        QPdfWriter pdf(path);
        pdf.setPageLayout(label_page_layout(stock));
        // Three labels two across make two rows, so paint_labels reports two pages.
        EXPECT_EQ(paint_labels(pdf, {{"4006381333931", "Bánh đậu xanh", 35000, 3}}, stock, "Tạp hóa"), 2);
    }
    QProcess p;
    p.start("pdfinfo", {path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    // The page is one row of the roll, about 62 points tall for 22 mm labels; the regex accepts
    // fractional points in both dimensions.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+20[34](\\.\\d+)? x 62(\\.\\d+)? pts"))) << info.toStdString();
}

}  // namespace
}  // namespace kova
