#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/store/money.h"
#include "core/trading/invoice_html.h"

// The printed page, byte for byte, for every template and paper. The pages live in
// tests/data/invoice_html/ and are meant to be opened in a browser and looked at. After an intended
// change to the page, rewrite them with
//     KOVA_UPDATE_GOLDEN=1 build/test/kova_core_tests --gtest_filter='InvoiceGolden*'
// and review the difference before committing it.

namespace kova {
namespace {

QString golden_dir() { return QStringLiteral(KOVA_TEST_DATA_DIR "/invoice_html"); }

// One sale with everything a page can carry: a discount, VAT rates that round at a half (5 % of
// 1,250 is 62.5; 12.5 %), a note, and text that would break the page if it were not escaped.
InvoicePrint hostile_sale() {
    InvoicePrint d;
    d.kind = DocKind::Sales;
    d.ma_hd = QStringLiteral("HDX-2025-03-01-0007<script>alert('x')</script>");
    d.partner = QStringLiteral("Nguyễn \"Bé\" & Co's <b>Shop</b>");
    d.ngay = QDate(2025, 3, 1);
    d.lines = {
        {QStringLiteral("A&B"), QStringLiteral("Nước mắm <Phú Quốc> \"loại 1\""), 2, 1250, 2500, 5, 125},
        {QStringLiteral("LONG"), QStringLiteral("Bánh tráng ").repeated(30).trimmed(), 1, 1250, 1250, 5, 62.5},
        {QStringLiteral("C'3"), QStringLiteral("Cà phê & trà"), 3, 20000, 60000, 12.5, 7500},
    };
    d.totals = totals_of_lines(d.lines);
    d.totals.discount = 6375;  // 10 %
    d.totals.vat = round_dong(d.totals.vat * 0.9);
    d.totals.grand = d.totals.goods - d.totals.discount + d.totals.vat;
    d.ghichu = QStringLiteral("Giao <trước> 5 giờ & gọi \"chị Lan\"");
    return d;
}

ShopHeader hostile_shop() {
    return {QStringLiteral("CỬA HÀNG <KOVA> & Con"), QStringLiteral("12 Lê Lợi, \"Q.1\""),
            QStringLiteral("0900 000 111"), QStringLiteral("shop@kova.vn'><script>"),
            QStringLiteral("Cảm ơn & hẹn gặp lại"), QStringLiteral("data:image/png;base64,iVBORw0KGgo=")};
}

struct Page {
    int tpl;
    QString paper;
};

std::vector<Page> pages() {
    std::vector<Page> out;
    for (int tpl = 1; tpl <= 6; ++tpl)
        for (const QString& paper : paper_sizes())
            if (tpl != K80_TEMPLATE || paper == QLatin1String("K80")) out.push_back({tpl, paper});
    return out;
}

TEST(InvoiceGolden, EveryTemplateAndPaperMatchesItsFile) {
    const bool update = qEnvironmentVariableIntValue("KOVA_UPDATE_GOLDEN") == 1;
    const QDateTime printed_at(QDate(2025, 3, 14), QTime(9, 30, 5));
    if (update) ASSERT_TRUE(QDir().mkpath(golden_dir()));
    for (const Page& p : pages()) {
        const QString name = QStringLiteral("t%1_%2.html").arg(p.tpl).arg(p.paper);
        const QByteArray html = render_invoice_html(hostile_sale(), hostile_shop(), p.tpl, p.paper, printed_at).toUtf8();
        QFile file(golden_dir() + u'/' + name);
        if (update) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
            file.write(html);
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString() << ": run with KOVA_UPDATE_GOLDEN=1";
        EXPECT_EQ(html, file.readAll()) << name.toStdString() << " differs; see the comment at the top";
    }
}

TEST(InvoiceGolden, HostileTextNeverReachesThePageRaw) {
    for (const Page& p : pages()) {
        const QString html = render_invoice_html(hostile_sale(), hostile_shop(), p.tpl, p.paper, QDateTime());
        EXPECT_FALSE(html.contains(QLatin1String("<script>alert"))) << p.tpl;
        EXPECT_FALSE(html.contains(QLatin1String("<b>Shop"))) << p.tpl;
        EXPECT_FALSE(html.contains(QLatin1String("<Phú"))) << p.tpl;
        EXPECT_FALSE(html.contains(QLatin1String("'><script>"))) << p.tpl;
        EXPECT_TRUE(html.contains(QStringLiteral("Nguyễn &quot;Bé&quot; &amp; Co&#39;s &lt;b&gt;Shop&lt;/b&gt;"))) << p.tpl;
        // The line cell and the total round 62.5 the same way.
        EXPECT_TRUE(html.contains(p.paper == QLatin1String("K80") ? QLatin1String("VAT 5%: 63")
                                                                   : QLatin1String("<td class=\"right\">63</td>")))
            << p.tpl;
        EXPECT_TRUE(html.contains(QLatin1String("13%"))) << p.tpl;
    }
}

}  // namespace
}  // namespace kova
