/*
 * Tests how stored sales, purchases and quotations are loaded into print documents, how those
 * documents become HTML pages in six templates and several papers, and how the pages are saved and
 * printed. Each test runs in a temporary home with a fresh database and the clock fixed at NOW, so
 * page dates, footers and file names can be matched exactly. Documents come either from rows
 * inserted into the store and read back by load_invoice_print, or from sample() in memory, and
 * page() renders them at NOW. The print tests read da_in back to see which row was marked.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/schema.h"
#include "core/store/shop_info.h"
#include "core/trading/invoice_print.h"
#include "support/temp_home.h"

namespace kova {
namespace {

// Fixed moment for the whole suite: it is the fallback document date (14/03/2025), the footer's
// "In lúc: 09:30:05 14/03/2025" and the _20250314_093005 suffix of saved file names.
const QDateTime NOW(QDate(2025, 3, 14), QTime(9, 30, 5));
// Number of the sale that store_discounted_sale inserts and the load, save and print tests look
// up.
const QString SALE = "HDX-2025-03-01-0002";

class InvoiceHtmlTest : public test::TempHomeTest {
protected:
    // Order matters: the base class sets up the temporary home, then the schema is created inside
    // it, and only then can the fixture rows be inserted.
    void SetUp() override {
        TempHomeTest::SetUp();
        // Without a fresh schema the inserts below would fail.
        init_database();
        // Freezes the clock before any render or save, so the timestamps derived from it are
        // fixed.
        set_fixed_now(NOW);
        // Product 1 carries 10 % VAT and product 2 carries 5 %; tests use these rates to tell a
        // line's stored rate from its product's current rate.
        exec("INSERT INTO san_pham (id, ma_sp, ten_sp, gia_ban, ton_kho, thue_vat) VALUES "
             "(1, 'A01', 'Nước mắm Phú Quốc', 50000, 10, 10), (2, 'B02', 'Bánh tráng', 20000, 10, 5)");
        // Customer 7 and supplier 3 are the partners whose names stored documents must resolve to.
        exec("INSERT INTO khach_hang (id, ten_kh) VALUES (7, 'Trần Thị Bích')");
        exec("INSERT INTO nha_cung_cap (id, ten_ncc) VALUES (3, 'Công ty Hải Long')");
    }

    // Opens its own handle per call and runs raw SQL, which lets tests insert rows that bypass the
    // postings.
    static void exec(const QString& sql) {
        auto db = get_db();
        db.exec(sql.toStdString());
    }
    // Reads the printed flag of the document with the given number, or -1 when no such row exists,
    // so a missing row is never mistaken for an unprinted one.
    static int da_in(const char* table, const QString& number) {
        auto db = get_db();
        // The table name is spliced into the SQL because placeholders can bind values only;
        // callers pass fixed names.
        sql::Statement q(db, std::string("SELECT da_in FROM ") + table + " WHERE ma_hd = ?");
        bind_text(q, 1, number);
        return q.executeStep() ? q.getColumn(0).getInt() : -1;
    }

    // The two-line sale with a 10 % discount as the sales posting stores it: goods 120,000,
    // discount 12,000, tong_tien 108,000, VAT after discount 9,000, payable 117,000.
    static void store_discounted_sale() {
        // tong_tien holds the amount after the discount (120,000 − 12,000 = 108,000) and tien_thue
        // the VAT on that amount, so tong_tien + tien_thue gives the 117,000 payable.
        exec("INSERT INTO hoa_don_xuat (id, ma_hd, ngay_ban, kh_id, tong_tien, giam_gia, tien_thue, thue_vat, ghi_chu) "
             "VALUES (1, '" + SALE + "', '2025-03-01 17:45:00', 7, 108000, 12000, 9000, 8.33, 'Giao chiều')");
        // The second line is stored with 0 % although product 2 carries 5 %, so a loader that took
        // the product's rate would fail the stored-sale test.
        exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) VALUES "
             "(1, 1, 2, 50000, 100000, 10, 10000), (1, 2, 1, 20000, 20000, 0, 0)");
    }

    // Two lines at 0 % VAT, so totals_of_lines gives goods of 120,000 (100,000 + 20,000) with no
    // VAT and no discount. ngay is left unset, which makes the page fall back to NOW's date.
    static InvoicePrint sample(DocKind kind = DocKind::Sales) {
        // Tests that change lines afterwards leave these totals as they are, which is why the
        // receipt test still expects a grand total of 120,000.
        InvoicePrint d;
        d.kind = kind;
        d.ma_hd = "HDX-2025-03-14-0001";
        d.partner = "Lê Văn Tám";
        d.lines = {{"A01", "Nước mắm", 2, 50000, 100000, 0, 0}, {"B02", "Bánh tráng", 1, 20000, 20000, 0, 0}};
        d.totals = totals_of_lines(d.lines);
        return d;
    }

    static ShopHeader shop() {
        // The email and the last field are empty, so pages from this header show no e-mail part
        // and no logo image.
        return {"CỬA HÀNG KOVA", "12 Lê Lợi", "0900 000 111", "", "Hẹn gặp lại", ""};
    }

    // The renderer on the test clock's moment.
    static QString page(const InvoicePrint& doc, const ShopHeader& shop, int tpl, const QString& paper,
                        bool auto_print = false) {
        // Passes NOW explicitly, so the footer time and fallback date match the fixed clock even
        // for tests that call the renderer directly.
        return render_invoice_html(doc, shop, tpl, paper, NOW, auto_print);
    }

    // The amount written after "TỔNG CỘNG:".
    static QString grand_of(const QString& html) {
        // Lazy match: it takes the first amount after the label. By default '.' does not cross a
        // newline, so the amount must be on the same line as the label. The optional minus lets a
        // negative total be read.
        static const QRegularExpression re("TỔNG CỘNG:.*?(-?[0-9,]+ VNĐ)");
        const auto m = re.match(html);
        // An empty result when the label is missing makes the comparison fail with a readable
        // message instead of crashing.
        return m.hasMatch() ? m.captured(1) : QString();
    }
};

// ---- reading stored documents -----------------------------------------------------------------

TEST_F(InvoiceHtmlTest, StoredSaleCarriesItsLinesAndWhatTheCustomerOwes) {
    store_discounted_sale();
    // Loading by number and loading by row id must give the same document, so one set of checks is
    // run over both.
    for (const auto& doc : {load_invoice_print(DocKind::Sales, SALE), load_invoice_print_by_id(DocKind::Sales, 1)}) {
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(doc->ma_hd, SALE);
        EXPECT_EQ(doc->partner, "Trần Thị Bích");
        // The stored '2025-03-01 17:45:00' is reduced to its date.
        EXPECT_EQ(doc->ngay, QDate(2025, 3, 1));
        EXPECT_EQ(doc->ghichu, "Giao chiều");
        ASSERT_EQ(doc->lines.size(), 2u);
        EXPECT_EQ(doc->lines[0].ma_sp, "A01");
        EXPECT_EQ(doc->lines[0].ten_sp, "Nước mắm Phú Quốc");
        EXPECT_EQ(doc->lines[0].so_luong, 2);
        // The line's own stored tax of 10,000 is kept; it is the tax before the discount, while
        // the header's 9,000 is what the totals carry.
        EXPECT_EQ(doc->lines[0].tien_thue, 10000);
        // A line stored with 0 % keeps 0 %, although its product carries 5 % today.
        EXPECT_EQ(doc->lines[1].vat_pct, 0);
        EXPECT_EQ(doc->lines[1].tien_thue, 0);
        // Goods are the lines' sum, 100,000 + 20,000, not the stored tong_tien of 108,000.
        EXPECT_EQ(doc->totals.goods, 120000);
        EXPECT_EQ(doc->totals.discount, 12000);
        EXPECT_EQ(doc->totals.vat, 9000);
        // The grand total is 120,000 − 12,000 + 9,000 = 117,000, matching the stored tong_tien +
        // tien_thue.
        EXPECT_EQ(doc->totals.grand, 117000);
    }
    // A number that is not stored gives no document rather than an error.
    EXPECT_FALSE(load_invoice_print(DocKind::Sales, "HDX-2025-03-01-0009").has_value());
    // A sale's number looked up as a purchase gives nothing, so the loader searches only the table
    // of the requested kind.
    EXPECT_FALSE(load_invoice_print(DocKind::Purchase, SALE).has_value());
}

TEST_F(InvoiceHtmlTest, PartnerFallbacksAndLinesWithoutRecordedVat) {
    // A sale with no customer id and no date, as older rows may have.
    exec("INSERT INTO hoa_don_xuat (id, ma_hd, tong_tien) VALUES (2, 'HDX-L', 50000)");
    // A line from before VAT was recorded takes its product's rate.
    exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) "
         "VALUES (2, 1, 1, 50000, 50000, NULL, NULL)");
    // The second purchase has no supplier, so its partner falls back.
    exec("INSERT INTO hoa_don_nhap (id, ma_hd, ngay_nhap, ncc_id, tong_tien, tien_thue, ghi_chu) VALUES "
         "(1, 'HDN-1', '2025-02-02 08:00:00', 3, 40000, 4000, ''), (2, 'HDN-2', '2025-02-03', NULL, 0, 0, '')");
    exec("INSERT INTO chi_tiet_nhap (hd_nhap_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) "
         "VALUES (1, 2, 4, 10000, 40000, 10, 4000)");

    const auto walk_in = load_invoice_print(DocKind::Sales, "HDX-L");
    ASSERT_TRUE(walk_in);
    // A sale without a customer is printed for the walk-in customer.
    EXPECT_EQ(walk_in->partner, "Khách lẻ");
    ASSERT_EQ(walk_in->lines.size(), 1u);
    EXPECT_EQ(walk_in->lines[0].vat_pct, 10);
    EXPECT_EQ(walk_in->lines[0].tien_thue, 5000);

    const auto bought = load_invoice_print(DocKind::Purchase, "HDN-1");
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->partner, "Công ty Hải Long");
    // The datetime '2025-02-02 08:00:00' is reduced to its date.
    EXPECT_EQ(bought->ngay, QDate(2025, 2, 2));
    EXPECT_EQ(bought->totals.goods, 40000);
    // The purchase row has no discount column set here, so the discount is 0.
    EXPECT_EQ(bought->totals.discount, 0);
    // Grand total is goods plus stored VAT: 40,000 + 4,000 = 44,000.
    EXPECT_EQ(bought->totals.grand, 44000);
    // A purchase without a supplier shows "?" rather than the walk-in label used for sales.
    EXPECT_EQ(load_invoice_print(DocKind::Purchase, "HDN-2")->partner, "?");
}

TEST_F(InvoiceHtmlTest, QuotationOffersItsDiscountedPrice) {
    // Here giam_gia is a percent, not an amount: 10 % of 1,000,000 gives the 100,000 discount
    // checked below. The note 'nội bộ' is meant to stay off the print.
    exec("INSERT INTO bao_gia (id, ma_bg, ngay_lap, kh_id, kh_ten, tong_tien, giam_gia, ghi_chu) "
         "VALUES (4, 'BG-2025-03-10-0001', '2025-03-10', 7, 'Trần Thị Bích', 1000000, 10, 'nội bộ')");
    // The line carries its own name as quoted; the loader must use it rather than product 1's
    // current name.
    exec("INSERT INTO chi_tiet_bg (bg_id, sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien) "
         "VALUES (4, 1, 'A01', 'Tên lúc báo giá', 20, 50000, 1000000)");
    const auto q = load_invoice_print(DocKind::Quotation, "BG-2025-03-10-0001");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->partner, "Trần Thị Bích");
    EXPECT_EQ(q->lines.at(0).ten_sp, "Tên lúc báo giá");
    // The quotation's stored note is not carried into the printed document.
    EXPECT_EQ(q->ghichu, "");
    // The conversion to a sale charges 900,000; the offer says the same.
    EXPECT_EQ(q->totals.goods, 1000000);
    EXPECT_EQ(q->totals.discount, 100000);
    EXPECT_EQ(q->totals.grand, 900000);
    // The rendered page shows the same 900,000 the totals carry.
    EXPECT_EQ(grand_of(page(*q, shop(), 1, "A4")), "900,000 VNĐ");
}

// ---- the page ---------------------------------------------------------------------------------

TEST_F(InvoiceHtmlTest, PrintedSaleTotalIsTheStoredPayableInEveryTemplate) {
    store_discounted_sale();
    auto db = get_db();
    // The payable is read straight from the stored columns (108,000 + 9,000), so the page is
    // checked against the store and not against the loader's own arithmetic.
    const double payable = db.execAndGet("SELECT tong_tien + tien_thue FROM hoa_don_xuat WHERE id = 1").getDouble();
    const auto doc = load_invoice_print(DocKind::Sales, SALE);
    ASSERT_TRUE(doc);
    for (int tpl = 1; tpl <= 6; ++tpl) {
        SCOPED_TRACE(tpl);
        // Renders with the shop details from the store rather than a header passed in.
        const QString html = generate_invoice_html(*doc, tpl, "A4");
        EXPECT_EQ(grand_of(html), format_money(payable));
        EXPECT_TRUE(html.contains("120,000 VNĐ")) << "goods of the lines";
        EXPECT_TRUE(html.contains("Giảm giá:"));
        EXPECT_TRUE(html.contains("-12,000 VNĐ"));
        EXPECT_TRUE(html.contains("9,000 VNĐ")) << "VAT after the discount";
        // 10,000 is the line tax before the discount; showing it as a total would overstate the
        // VAT by 1,000.
        EXPECT_FALSE(html.contains("10,000 VNĐ")) << "VAT before the discount is not a total";
    }
}

TEST_F(InvoiceHtmlTest, TotalsLinesFollowVatAndDiscount) {
    struct Case {
        const char* name;
        double discount, vat;
        bool discount_line, vat_line;
    };
    // The last case holds amounts under one dong (0.4 and 0.3); they show neither line, and the
    // grand total becomes 120,000 − 0.4 + 0.3 = 119,999.9, whatever format_money makes of that.
    const Case cases[] = {{"plain", 0, 0, false, false},
                          {"vat", 0, 8000, false, true},
                          {"discount", 12000, 0, true, false},
                          {"both", 12000, 7200, true, true},
                          {"fractions of a dong", 0.4, 0.3, false, false}};
    for (const Case& c : cases) {
        InvoicePrint doc = sample();
        doc.totals.discount = c.discount;
        doc.totals.vat = c.vat;
        // Grand is rebuilt from the case's figures so the page's total can be compared with
        // format_money of the same value.
        doc.totals.grand = doc.totals.goods - c.discount + c.vat;
        EXPECT_EQ(shows_vat(doc.totals), c.vat_line) << c.name;
        EXPECT_EQ(shows_discount(doc.totals), c.discount_line) << c.name;
        for (int tpl = 1; tpl <= 6; ++tpl) {
            SCOPED_TRACE(testing::Message() << c.name << " template " << tpl);
            const QString html = page(doc, shop(), tpl, "A4");
            // Templates 2 and 5 label the VAT line with the short form; the others use the long
            // one.
            const QString vat_label = tpl == 2 || tpl == 5 ? "Thuế:" : "Tổng tiền thuế:";
            EXPECT_EQ(html.contains(vat_label), c.vat_line);
            EXPECT_EQ(html.contains("Giảm giá:"), c.discount_line);
            // Template 2 always states the goods total; the others only above a discount or VAT.
            EXPECT_EQ(html.contains("Tổng tiền hàng:"), tpl == 2 || c.vat_line || c.discount_line);
            EXPECT_EQ(grand_of(html), format_money(doc.totals.grand));
            // Each template states the count of the two sample lines, template 2 in its own
            // wording.
            EXPECT_TRUE(html.contains(tpl == 2 ? "(2 món)" : "2 mặt hàng)"));
        }
    }
}

TEST_F(InvoiceHtmlTest, EverythingFromTheStoreOrTheUserIsEscaped) {
    InvoicePrint doc = sample();
    // Each field that reaches the page gets markup characters, quotes and ampersands, so any field
    // left unescaped would show up as raw text.
    doc.ma_hd = "HDX-<x>&\"1\"";
    doc.partner = "Cty <A&B> \"Sài Gòn\"";
    doc.lines[0].ma_sp = "M<1>";
    doc.lines[0].ten_sp = "Bánh <b>\"Ngon\"</b> & rẻ";
    doc.ghichu = "Giao <script>alert(1)</script> & \"nhanh\"";
    const ShopHeader hostile{"Tạp hóa <i>Ba & Con</i>", "Số 5 \"Hẻm\" <7>", "09<0>", "a&b@<x>.vn", "Cảm ơn <3 & \"hẹn\"", ""};
    for (int tpl = 1; tpl <= 6; ++tpl) {
        SCOPED_TRACE(tpl);
        // auto_print is on so the page's own print script is present; the count below then proves
        // no injected script got through.
        const QString html = page(doc, hostile, tpl, "A4", true);
        // The list covers the number, the partner, a line's code and name, the note and every shop
        // field.
        for (const char* raw : {"<x>", "<A&B>", "<b>\"Ngon", "<script>alert", "<i>", "<7>", "<0>", "\"Ngon\"", "\"Sài Gòn\"",
                                "<3 &", "M<1>"})
            EXPECT_FALSE(html.contains(QString::fromUtf8(raw))) << raw;
        // The number appears both in the title and in the header line, and both copies must be
        // escaped.
        EXPECT_TRUE(html.contains("<title>Hóa đơn HDX-&lt;x&gt;&amp;&quot;1&quot;</title>"));
        EXPECT_TRUE(html.contains("Số: HDX-&lt;x&gt;&amp;&quot;1&quot;  |"));
        EXPECT_TRUE(html.contains("Bánh &lt;b&gt;&quot;Ngon&quot;&lt;/b&gt; &amp; rẻ"));
        EXPECT_TRUE(html.contains("Cty &lt;A&amp;B&gt; &quot;Sài Gòn&quot;"));
        EXPECT_TRUE(html.contains("Giao &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;nhanh&quot;"));
        EXPECT_TRUE(html.contains("<h2>Tạp hóa &lt;i&gt;Ba &amp; Con&lt;/i&gt;</h2>"));
        EXPECT_TRUE(html.contains("Cảm ơn &lt;3 &amp; &quot;hẹn&quot;"));
        // The one script is our own print call.
        EXPECT_EQ(html.count("<script>"), 1);
    }
}

// Shows how a requested paper maps to a CSS @page rule, and that template 6 always uses the 80 mm
// roll.
TEST_F(InvoiceHtmlTest, PaperSizesHaveTheirPageRules) {
    struct Case {
        const char* asked;
        int tpl;
        const char* rule;
    };
    const Case cases[] = {
        {"A4", 1, "@page { size: A4; margin: 15mm; }"},
        {"A5", 2, "@page { size: A5; margin: 10mm; }"},
        {"A6", 3, "@page { size: 105mm 148mm; margin: 8mm; }"},
        {"A7", 4, "@page { size: 74mm 105mm; margin: 6mm; }"},
        {"K80", 5, "@page { size: 80mm 297mm; margin: 0; }"},
        {" a5 ", 1, "@page { size: A5; margin: 10mm; }"},
        {"Letter", 1, "@page { size: A4; margin: 15mm; }"},
        {"}</style><script>", 1, "@page { size: A4; margin: 15mm; }"},
        // Template 6 prints on the roll whatever paper is asked.
        {"A4", 6, "@page { size: 80mm 297mm; margin: 0; }"},
        {"A5", 6, "@page { size: 80mm 297mm; margin: 0; }"},
        {"A7", 6, "@page { size: 80mm 297mm; margin: 0; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked << " template " << c.tpl);
        const QString html = page(sample(), shop(), c.tpl, c.asked);
        // Takes the text between the first <style> and the following </style>, the only place
        // where @page rules should appear.
        const QString style = html.section("<style>", 1).section("</style>", 0, 0);
        // The paper's rule comes first; template 6 repeats the roll's rule in its own rules.
        EXPECT_TRUE(style.trimmed().startsWith(c.rule)) << style.left(80).toStdString();
        // Template 6 adds a second @page of its own; every other template must have exactly one.
        EXPECT_EQ(style.count("@page"), c.tpl == 6 ? 2 : 1);
        // No auto-print is asked here, so any script would have come from the paper text.
        EXPECT_FALSE(html.contains("<script>"));
    }
    // Template 6 turns any paper into K80, while K80 asked with another template is kept as it is.
    EXPECT_EQ(effective_paper(6, "A5"), "K80");
    EXPECT_EQ(effective_paper(2, "K80"), "K80");
}

TEST_F(InvoiceHtmlTest, PrintRulesKeepColoursAndHideTheButton) {
    const QString html = page(sample(), shop(), 1, "A4");
    // These rules keep background colours when printing, which browsers otherwise drop.
    EXPECT_TRUE(html.contains("-webkit-print-color-adjust: exact; print-color-adjust: exact;"));
    EXPECT_TRUE(html.contains(".no-print { display: none !important; }"));
    // The on-screen print button carries the class that the print rule hides, so it never appears
    // on paper.
    EXPECT_TRUE(html.contains("<button class=\"print-btn no-print\" onclick=\"window.print()\""));
    EXPECT_TRUE(html.contains(">🖨️  In hóa đơn</button>"));
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>\n<html lang=\"vi\">"));
    EXPECT_TRUE(html.contains("<meta charset=\"UTF-8\">"));
    const QString printing = page(sample(), shop(), 1, "A4", true);
    // With auto_print the page calls window.print() from a script placed just before </body>.
    EXPECT_TRUE(printing.contains("window.print(); });</script>\n</body>"));
}

TEST_F(InvoiceHtmlTest, KindsGiveHeadingLabelAndBannerColour) {
    struct Case {
        DocKind kind;
        const char* heading;
        const char* partner;
        const char* colour;
        const char* prefix;
    };
    // Purchases and quotations share the blue banner; only sales are green. The prefix is used for
    // saved file names.
    const Case cases[] = {
        {DocKind::Sales, "<h1>HÓA ĐƠN BÁN HÀNG</h1>", "<b>Khách hàng:</b> Lê Văn Tám", "#10b981", "BAN"},
        {DocKind::Purchase, "<h1>HÓA ĐƠN NHẬP HÀNG</h1>", "<b>Nhà cung cấp:</b> Lê Văn Tám", "#3b82f6", "NHAP"},
        {DocKind::Quotation, "<h1>HÓA ĐƠN BÁO GIÁ</h1>", "<b>Khách hàng:</b> Lê Văn Tám", "#3b82f6", "BAOGIA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const QString html = page(sample(c.kind), shop(), 1, "A4");
        EXPECT_TRUE(html.contains(c.heading));
        EXPECT_TRUE(html.contains(c.partner));
        EXPECT_TRUE(html.contains(QString(".banner { background: %1;").arg(c.colour)));
        // The colour is also used in a second, inline style, and both must follow the kind.
        EXPECT_TRUE(html.contains(QString("padding:12px 36px;background:%1;").arg(c.colour)));
        EXPECT_EQ(saved_file_prefix(c.kind), c.prefix);
    }
    // Template 5 keeps its own blue banner whatever the kind.
    EXPECT_TRUE(page(sample(), shop(), 5, "A4").contains(".banner { background: #1e40af;"));
}

TEST_F(InvoiceHtmlTest, LogoOnlyWithALogo) {
    // The test shop has no logo set, so no image tag appears.
    EXPECT_FALSE(generate_invoice_html(sample(), 1, "A4").contains("<img"));

    QImage logo(60, 30, QImage::Format_ARGB32);
    logo.fill(qRgb(200, 30, 30));
    const QString path = home() + "/logo.png";
    // The logo is a real PNG file under the temporary home, so the page can embed it.
    ASSERT_TRUE(logo.save(path, "PNG"));
    save_shop_info({{"logo_path", path}});
    const QString a4 = generate_invoice_html(sample(), 1, "A4");
    // The logo is embedded as a base64 data URI, so the saved page does not depend on the file
    // staying in place.
    EXPECT_TRUE(a4.contains("<img src=\"data:image/png;base64,"));
    EXPECT_TRUE(a4.contains("alt=\"Logo\" style=\"max-width:120px;max-height:80px;margin-bottom:8px;\""));
    // Template 6 caps the logo at 80 px wide to fit the roll.
    EXPECT_TRUE(generate_invoice_html(sample(), 6, "A4").contains("max-width:80px;max-height:80px"));

    // A logo path that points to no file gives a page without an image rather than a broken one.
    save_shop_info({{"logo_path", home() + "/gone.png"}});
    EXPECT_FALSE(generate_invoice_html(sample(), 1, "A4").contains("<img"));
}

TEST_F(InvoiceHtmlTest, UnknownTemplateIsStyledAsTheFirst) {
    const QString first = page(sample(), shop(), 1, "A5");
    // Ids outside 1–6, including 0 and negatives, give a page byte for byte the same as template
    // 1's.
    for (int id : {0, -3, 7, 99}) EXPECT_EQ(page(sample(), shop(), id, "A5"), first) << id;
    // A different valid template does give a different page, so the equality above is not trivial.
    EXPECT_NE(page(sample(), shop(), 3, "A5"), first);

    EXPECT_EQ(template_names().size(), 6);
    EXPECT_EQ(template_names().front(), "1: Hiện đại");
    EXPECT_EQ(template_names().back(), "6: In K80");
    // The id is read from the number before the colon, even outside 1–6 ("9: lạ" gives 9); a name
    // with no number gives 1.
    EXPECT_EQ(template_id_of("4: Dark Mode"), 4);
    EXPECT_EQ(template_id_of("9: lạ"), 9);
    EXPECT_EQ(template_id_of("Hiện đại"), 1);
}

// Template 4 is not among these cases.
TEST_F(InvoiceHtmlTest, TemplatesDifferInShopLineTableHeadAndFooter) {
    ShopHeader with_mail = shop();
    with_mail.email = "ban@kova.vn";
    struct Case {
        int tpl;
        const char* info;
        const char* printed;
    };
    const Case cases[] = {
        {1, "📍 Địa chỉ: 12 Lê Lợi  |  📞 Điện thoại: 0900 000 111  |  ✉️ Email: ban@kova.vn", "In lúc: 09:30:05 14/03/2025"},
        {2, "📍 12 Lê Lợi  |  📞 0900 000 111</div>", "In: 09:30 14/03/2025"},
        {3, "📍 Địa chỉ: 12 Lê Lợi  |  📞 Điện thoại: 0900 000 111  |  ✉️ Email: ban@kova.vn", "In lúc: 09:30:05 14/03/2025"},
        {5, "📍 12 Lê Lợi  |  📞 0900 000 111  |  ✉️ ban@kova.vn</div>", "In lúc: 09:30:05 14/03/2025"},
        {6, "📍 Địa chỉ: 12 Lê Lợi  |  📞 Điện thoại: 0900 000 111  |  ✉️ Email: ban@kova.vn", "In lúc: 09:30:05 14/03/2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tpl);
        const QString html = page(sample(), with_mail, c.tpl, "A4");
        EXPECT_TRUE(html.contains(c.info));
        EXPECT_TRUE(html.contains(QString("<div class=\"footer\">🙏 Hẹn gặp lại<br>%1</div>").arg(c.printed)));
        // Template 6 is a receipt on the roll, without the columns.
        EXPECT_EQ(html.contains("<th class=\"left\" style=\"width:24%\">Tên SP</th>"), c.tpl != 5 && c.tpl != 6);
        // Only template 5 places the padded block directly after its table.
        EXPECT_EQ(html.contains("</table>\n<div class=\"content-padded\"></div>"), c.tpl == 5);
    }
    // Without an e-mail no template shows an e-mail part.
    for (int tpl = 1; tpl <= 6; ++tpl) EXPECT_FALSE(page(sample(), shop(), tpl, "A4").contains("✉️"));
}

TEST_F(InvoiceHtmlTest, LineRowsAndNotes) {
    InvoicePrint doc = sample();
    // The values are changed after sample() has built its totals, so only the row's cells change.
    doc.lines[0].vat_pct = 8;
    doc.lines[0].tien_thue = 8000;
    doc.lines[0].don_gia = 1234567;
    const QString html = page(doc, shop(), 4, "A4");
    // Cells go: number, code, name, quantity, unit price, VAT rate, tax, amount; money cells are
    // right-aligned with thousands separators.
    EXPECT_TRUE(html.contains("<tr><td>1</td><td>A01</td><td class=\"left\">Nước mắm</td><td>2</td>"
                              "<td class=\"right\">1,234,567</td><td>8%</td><td class=\"right\">8,000</td>"
                              "<td class=\"right\">100,000</td></tr>"));
    EXPECT_TRUE(html.contains("<tr><td>2</td><td>B02</td>"));
    // An empty note gives no notes block at all.
    EXPECT_FALSE(html.contains("class=\"notes\""));
    // Surrounding spaces are trimmed before the note is printed.
    doc.ghichu = "  Giao trước 5 giờ ";
    EXPECT_TRUE(page(doc, shop(), 4, "A4")
                    .contains("<div class=\"notes\"><b>📝 Ghi chú:</b> Giao trước 5 giờ</div>"));
}

TEST_F(InvoiceHtmlTest, TheRollGetsAReceiptWithEachNameOnItsOwnLine) {
    InvoicePrint doc = sample();
    doc.lines[0].vat_pct = 8;
    doc.lines[0].tien_thue = 8000;
    doc.lines[0].don_gia = 1234567;
    // A long name carrying markup characters checks that the receipt escapes it and keeps it whole
    // on its own row.
    doc.lines[1].ten_sp = "Bánh không đường 300g <hộp> & \"quà\" — loại đặc biệt dành cho người ăn kiêng";
    // Each line becomes two rows in its own tbody: the name, then the code, quantity × price and,
    // only when the rate is not zero, VAT with the line amount.
    const QString first = "<tbody><tr class=\"item-name\"><td colspan=\"2\">1. Nước mắm</td></tr>"
                          "<tr class=\"item-figures\"><td class=\"left\"><span class=\"code\">A01</span> · <span class=\"nb\">2 × "
                          "1,234,567</span> · <span class=\"nb\">VAT 8%: 8,000</span></td><td class=\"right\">100,000</td>"
                          "</tr></tbody>";
    const QString second = "<tbody><tr class=\"item-name\"><td colspan=\"2\">2. Bánh không đường 300g &lt;hộp&gt; &amp; "
                           "&quot;quà&quot; — loại đặc biệt dành cho người ăn kiêng</td></tr>"
                           "<tr class=\"item-figures\"><td class=\"left\"><span class=\"code\">B02</span> · <span class=\"nb\">1 × "
                           "20,000</span></td><td class=\"right\">20,000</td></tr></tbody>";
    // Every template on the roll, and template 6 whatever paper is asked.
    const std::pair<int, const char*> receipts[] = {{1, "K80"}, {2, "K80"}, {3, "K80"}, {4, "K80"},
                                                    {5, "K80"}, {6, "K80"}, {6, "A4"}};
    for (const auto& [tpl, paper] : receipts) {
        SCOPED_TRACE(testing::Message() << tpl << " " << paper);
        const QString html = page(doc, shop(), tpl, paper);
        EXPECT_TRUE(html.contains(first));
        EXPECT_TRUE(html.contains(second));
        // Exactly one name row per line, with none for headings or totals.
        EXPECT_EQ(html.count("<tr class=\"item-name\">"), 2);
        EXPECT_FALSE(html.contains("<th>VAT%</th>")) << "no eight columns on 80 mm";
        EXPECT_FALSE(html.contains("zoom:")) << "nothing is shrunk to fit";
        EXPECT_TRUE(html.contains("table.receipt tbody { break-inside: avoid;")) << "a line's rows stay together";
        // The totals were computed in sample() before the lines were changed, so the grand total
        // stays 120,000.
        EXPECT_EQ(grand_of(html), format_money(120000));
    }
    // Pages keep the table, where a long name wraps in its cell rather than being cut.
    for (const char* paper : {"A4", "A5", "A6", "A7"}) {
        SCOPED_TRACE(paper);
        const QString html = page(doc, shop(), 1, paper);
        // The paper pages do not switch to the receipt layout when template 1 is used.
        EXPECT_FALSE(html.contains("item-name"));
        EXPECT_TRUE(html.contains("<td class=\"left\">Bánh không đường 300g &lt;hộp&gt; &amp; &quot;quà&quot; — loại đặc "
                                  "biệt dành cho người ăn kiêng</td>"));
        // The rule lets a long name break anywhere, so it wraps instead of spilling out of the
        // cell.
        EXPECT_TRUE(html.contains("td.left { overflow-wrap: anywhere;"));
        EXPECT_FALSE(html.contains("text-overflow")) << "no name ends in an ellipsis";
    }
}

TEST_F(InvoiceHtmlTest, DateIsTheDocumentsOwnDateElseToday) {
    InvoicePrint doc = sample();
    // With no date set, the page shows the fixed clock's day.
    EXPECT_TRUE(page(doc, shop(), 1, "A4").contains("  |  Ngày: 14/03/2025</div>"));
    doc.ngay = QDate(2025, 1, 2);
    // A set date wins over the clock and is printed as dd/MM/yyyy.
    EXPECT_TRUE(page(doc, shop(), 1, "A4").contains("  |  Ngày: 02/01/2025</div>"));
}

// ---- files ------------------------------------------------------------------------------------

TEST_F(InvoiceHtmlTest, DocumentNumbersBecomeSafeFileNames) {
    struct Case {
        QString number, expected;
    };
    // The expected values show the rules: slashes, backslashes, the other reserved characters and
    // control characters become underscores; a run of dots becomes one dot; dots and spaces at the
    // ends are dropped; nothing left gives "khong_so"; the result is capped at 80 characters. For
    // example "../../etc/passwd" becomes "._._etc_passwd" and then "_._etc_passwd".
    const Case cases[] = {
        {"HDX-2025-03-01-0002", "HDX-2025-03-01-0002"},
        {"HĐ số 5", "HĐ số 5"},
        {"../../etc/passwd", "_._etc_passwd"},
        {"..\\..\\boot.ini", "_._boot.ini"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"x\ny\tz\x01", "x_y_z_"},
        {"ab...cd..", "ab.cd"},
        {" .an ", "an"},
        {"...", "khong_so"},
        {"", "khong_so"},
        {QString(200, u'9'), QString(80, u'9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        const QString safe = safe_file_part(c.number);
        EXPECT_EQ(safe, c.expected);
        // Whatever the input, the result never holds a parent step or a path separator.
        EXPECT_FALSE(safe.contains("..") || safe.contains('/') || safe.contains('\\'));
    }
    // The file name is prefix, safe number and NOW as yyyyMMdd_HHmmss.
    EXPECT_EQ(saved_file_name(DocKind::Sales, "HDX-2025-03-14-0001"), "BAN_HDX-2025-03-14-0001_20250314_093005.html");
    // "../HDN" becomes "_HDN", so the underscore after NHAP is doubled.
    EXPECT_EQ(saved_file_name(DocKind::Purchase, "../HDN"), "NHAP__HDN_20250314_093005.html");
    EXPECT_EQ(saved_file_name(DocKind::Quotation, "BG-2025-03-14-0001"), "BAOGIA_BG-2025-03-14-0001_20250314_093005.html");
}

TEST_F(InvoiceHtmlTest, SavingWritesTheA4PageIntoTheInvoiceFolder) {
    store_discounted_sale();
    const auto doc = load_invoice_print(DocKind::Sales, SALE);
    ASSERT_TRUE(doc);
    // The template is chosen by the caller, while the saved page is always the A4 page.
    const InvoiceFileSaved r = save_invoice_html(*doc, 2);
    const QString name = "BAN_HDX-2025-03-01-0002_20250314_093005.html";
    EXPECT_EQ(r.path, QDir(invoice_dir()).filePath(name));
    EXPECT_EQ(r.status, "💾 Đã lưu hóa đơn HTML: " + name);
    QFile f(r.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    // The saved file matches the A4 page without auto-print, which is why it holds no script.
    EXPECT_EQ(saved, generate_invoice_html(*doc, 2, "A4"));
    EXPECT_FALSE(saved.contains("<script>"));
    // Saving leaves the printed flag untouched.
    EXPECT_EQ(da_in("hoa_don_xuat", SALE), 0) << "saving is not printing";

    // A second save within the same second replaces the file.
    InvoicePrint changed = *doc;
    changed.partner = "Người khác";
    save_invoice_html(changed, 2);
    // Both saves share NOW, so the second writes over the first and the folder still holds one
    // file.
    EXPECT_EQ(QDir(invoice_dir()).entryList(QDir::Files).size(), 1);
    QFile again(r.path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(again.readAll()).contains("Người khác"));
}

TEST_F(InvoiceHtmlTest, HostileNumberIsSavedInsideTheInvoiceFolder) {
    InvoicePrint doc = sample();
    doc.ma_hd = "../../../escaped";
    const InvoiceFileSaved r = save_invoice_html(doc, 1);
    // The file's folder must be the invoice folder itself, not some place reached by walking up
    // from it.
    EXPECT_EQ(QFileInfo(r.path).absolutePath(), QFileInfo(invoice_dir()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(r.path));
    // Nothing named after the number appears in the home folder above.
    EXPECT_EQ(QDir(home()).entryList({"*escaped*"}, QDir::Files).size(), 0);
}

TEST_F(InvoiceHtmlTest, SaveFailureIsAClearMessage) {
    // A plain file put where the folder should be means the save cannot create it.
    QDir(invoice_dir()).removeRecursively();
    write_file(".kova/hoa_don", "a file where the folder should be");
    try {
        save_invoice_html(sample(), 1);
        FAIL() << "saved into a file";
    } catch (const UserError& e) {
        EXPECT_EQ(e.title(), "Lỗi lưu");
        // The message starts with a fixed line and then carries the underlying error after "Lỗi:
        // ".
        EXPECT_TRUE(e.text().startsWith("Không thể lưu file HTML.\nLỗi: ")) << e.text().toStdString();
    }
}

TEST_F(InvoiceHtmlTest, PrintingOpensTheTemporaryPageAndMarksTheInvoice) {
    store_discounted_sale();
    // A second sale exists so the test can show that only the printed number is marked.
    exec("INSERT INTO hoa_don_xuat (ma_hd, tong_tien) VALUES ('HDX-2025-03-01-0003', 1)");
    const auto doc = load_invoice_print(DocKind::Sales, SALE);
    ASSERT_TRUE(doc);
    QString opened;
    // Template 6 with A5 asked prints on K80; the callback receives the temporary page's path in
    // place of a browser.
    const PrintResult r = print_invoice(*doc, 6, "A5", [&](const QString& p) { opened = p; });
    EXPECT_EQ(opened, r.path);
    EXPECT_TRUE(r.path.endsWith(".html"));
    EXPECT_EQ(r.paper, "K80");
    EXPECT_EQ(r.status, "🖨️ Đã in hóa đơn HDX-2025-03-01-0002 (khổ K80) ✅");
    QFile f(r.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    // The printed page is the K80 page with auto-print, which is why the script is present.
    EXPECT_EQ(page, generate_invoice_html(*doc, 6, "K80", true));
    EXPECT_TRUE(page.contains("window.print()"));
    // Printing marks only the row with the printed number; the other sale stays at 0.
    EXPECT_EQ(da_in("hoa_don_xuat", SALE), 1);
    EXPECT_EQ(da_in("hoa_don_xuat", "HDX-2025-03-01-0003"), 0);
}

TEST_F(InvoiceHtmlTest, PrintMarksTheTableOfItsKind) {
    // The same number in both tables shows that printing picks the table by the document's kind.
    exec("INSERT INTO hoa_don_nhap (ma_hd, ncc_id) VALUES ('DOC-1', 3)");
    exec("INSERT INTO hoa_don_xuat (ma_hd) VALUES ('DOC-1')");
    InvoicePrint doc = sample(DocKind::Purchase);
    doc.ma_hd = "DOC-1";
    print_invoice(doc, 1, "A4", {});
    EXPECT_EQ(da_in("hoa_don_nhap", "DOC-1"), 1);
    EXPECT_EQ(da_in("hoa_don_xuat", "DOC-1"), 0);

    doc.kind = DocKind::Quotation;
    // Clears the earlier mark so the quotation print can be seen to mark nothing.
    exec("UPDATE hoa_don_nhap SET da_in = 0");
    const PrintResult r = print_invoice(doc, 1, "A4", {});
    // A quotation still gets the usual status, though no invoice row is marked.
    EXPECT_EQ(r.status, "🖨️ Đã in hóa đơn DOC-1 (khổ A4) ✅");
    EXPECT_EQ(da_in("hoa_don_nhap", "DOC-1"), 0);
    EXPECT_EQ(da_in("hoa_don_xuat", "DOC-1"), 0);
}

TEST_F(InvoiceHtmlTest, BrowserFailureIsReportedAndLeavesNoMark) {
    store_discounted_sale();
    const auto doc = load_invoice_print(DocKind::Sales, SALE);
    ASSERT_TRUE(doc);
    try {
        // The opener throws, standing in for a browser that cannot be started.
        print_invoice(*doc, 1, "A4", [](const QString&) { throw std::runtime_error("no browser"); });
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.title(), "Lỗi in");
        // The message offers saving as HTML instead and ends with the underlying error.
        EXPECT_EQ(e.text(), "Không thể mở trình duyệt để in.\nVui lòng dùng nút 'Lưu HTML' thay thế.\n\nLỗi: no browser");
    }
    // The mark is set only once the page has opened, so a failed print leaves the sale unprinted.
    EXPECT_EQ(da_in("hoa_don_xuat", SALE), 0);
}

}  // namespace
}  // namespace kova
