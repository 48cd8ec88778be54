/*
 * Drives the inventory, dashboard and statistics pages in the running main window against a small
 * seeded store. It checks what they show: table rows, summary lines, cards, status texts, message
 * boxes and chart shapes. The store's figures are chosen so each expected total can be traced by
 * hand. Pages are opened by name, controls are found by their visible text, and dialogs are
 * answered and inspected through dialogs_. The chart tests at the end call the drawing functions
 * directly and inspect the shapes they return, so layout rules are checked without painting.
 */
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "core/store/db.h"
#include "core/store/short_amount.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/reports/charts.h"
#include "ui/shell/figure_label.h"
#include "ui/reports/reports.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/datepicker.h"
#include "ui/trading/sales_dialog.h"

namespace kova {
namespace {

// Counts the shapes of one kind in a drawing, such as the bars drawn as Rect.
int shapes_of(const ui::ChartDrawing& d, ui::ChartShape::Kind kind) {
    return int(std::count_if(d.begin(), d.end(), [kind](const ui::ChartShape& s) { return s.kind == kind; }));
}

// Collects the text of every Text shape in drawing order, which the chart tests compare as lists.
QStringList texts(const ui::ChartDrawing& d) {
    QStringList out;
    for (const ui::ChartShape& s : d)
        if (s.kind == ui::ChartShape::Text) out << s.text;
    return out;
}

// The report pages in the real window (clock: Monday 2026-03-09 10:00) on a small shop:
//   CF01 Cà phê sữa (Đồ uống) 10 in stock, minimum 5, bought 10 × 2,000 and 10 × 3,000, sells 4,000
//   TR01 Trà đá     (Đồ uống)  5 in stock, minimum 5, gia_nhap 1,000
//   BK01 Bánh quy   (Bánh kẹo) 0 in stock
// Today two sales (one with VAT), three days ago one; an old customer debt and a fresh one.
class ReportPageTest : public test::PageTest {
protected:
    // The detail rows point at the rows inserted above by the ids they get in insertion order:
    // sp_id 1 is CF01 and 2 is TR01. The customer debts leave (50,000 − 10,000) + 7,000 = 47,000
    // open.
    void fill_shop() {
        exec("INSERT INTO danh_muc (ten_danh_muc) VALUES ('Đồ uống'), ('Bánh kẹo')");
        exec("INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, don_vi, ton_kho, ton_toi_thieu, gia_nhap, gia_ban) VALUES "
             "('CF01', 'Cà phê sữa', 'Đồ uống', 'Ly', 10, 5, 2500, 4000),"
             "('TR01', 'Trà đá', 'Đồ uống', 'Ly', 5, 5, 1000, 2000),"
             "('BK01', 'Bánh quy', 'Bánh kẹo', 'Hộp', 0, 5, 20000, 30000)");
        exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Đại Phát')");
        exec("INSERT INTO hoa_don_nhap (ma_hd, ncc_id, tong_tien, ngay_nhap) VALUES "
             "('HDN-1', 1, 20000, '2026-02-01 08:00:00'), ('HDN-2', 1, 30000, '2026-03-09 07:00:00')");
        exec("INSERT INTO chi_tiet_nhap (hd_nhap_id, sp_id, so_luong, don_gia, thanh_tien) VALUES "
             "(1, 1, 10, 2000, 20000), (2, 1, 10, 3000, 30000)");
        exec("INSERT INTO hoa_don_xuat (ma_hd, tong_tien, tien_thue, ngay_ban) VALUES "
             "('HDX-1', 8000, 800, '2026-03-09 06:30:00'), ('HDX-2', 2000, 0, '2026-03-09 09:00:00'),"
             "('HDX-3', 40000, 0, '2026-03-06 15:00:00')");
        exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) VALUES "
             "(1, 1, 2, 4000, 8000), (2, 2, 1, 2000, 2000), (3, 1, 10, 4000, 40000)");
        exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ngay_phat_sinh) VALUES "
             "('khach_hang', 1, 50000, 10000, 'dang_tra', '2026-02-01'),"
             "('khach_hang', 1, 7000, 0, 'chua_tra', '2026-03-09'),"
             "('nha_cung_cap', 1, 30000, 0, 'chua_tra', '2026-03-09')");
    }
    ui::InventoryPage* inventory() const { return page()->findChild<ui::InventoryPage*>(); }
    ui::DashboardPage* dashboard() const { return page()->findChild<ui::DashboardPage*>(); }
    ui::StatisticsPage* statistics() const { return page()->findChild<ui::StatisticsPage*>(); }
    // Reads column c of each row already fetched into the view, not rows still waiting to be
    // fetched.
    static QStringList column(QAbstractItemView* view, int c) {
        QStringList out;
        for (int r = 0; r < rows(view); ++r) out << cell(view, r, c);
        return out;
    }
    // The single click before the double click makes the row current, as a user's double click
    // would; the hit point is the centre of column 1.
    void double_click_row(QAbstractItemView* view, int row) {
        view->selectionModel()->clearSelection();
        const QRect r = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
};

// ---------------------------------------------------------------- inventory

TEST_F(ReportPageTest, InventoryFiltersTheCachedListAndSumsWhatIsShown) {
    fill_shop();
    open("inventory");
    ui::InventoryPage* p = inventory();
    QAbstractItemView* view = p->view();
    EXPECT_EQ(status_text(), "📦 Đã load tồn kho: 3 sản phẩm");
    EXPECT_EQ(column(view, 0), (QStringList{"BK01", "CF01", "TR01"}));
    // CF01's stock value is 10 × 2,500 = 25,000; the summary adds TR01's 5 × 1,000 and BK01's zero
    // for 30,000.
    EXPECT_EQ(shown(view).value(1), "CF01|Cà phê sữa|Đồ uống|Ly|10|5|2,500 VNĐ|4,000 VNĐ|25,000 VNĐ");
    EXPECT_EQ(p->summary_label()->text(),
              "📂 2 danh mục | 📦 3 SP | 🔴 Hết: 1 | 🟡 Sắp hết: 1 | 💰 Giá trị tồn: 30,000 VNĐ");
    EXPECT_EQ(offered(combo("Danh mục")), (QStringList{"Tất cả", "Bánh kẹo", "Chung", "Đồ uống"}));
    // Row colours: out danger, at the minimum warning, above it success.
    const auto fg = [&](int r) { return view->model()->index(r, 0).data(Qt::ForegroundRole).value<QBrush>().color(); };
    // Rows are sorted by code: row 0 is BK01 at 0, row 1 CF01 above its minimum, row 2 TR01
    // exactly at 5.
    EXPECT_EQ(fg(0), ui::color("danger"));
    EXPECT_EQ(fg(1), ui::color("success"));
    EXPECT_EQ(fg(2), ui::color("warning"));

    // The store changes; the filters keep working on what was loaded.
    exec("UPDATE san_pham SET ton_kho = 50 WHERE ma_sp = 'TR01'");
    combo("Danh mục")->setCurrentText("Đồ uống");  // before ever typing: the placeholder does not filter
    EXPECT_EQ(column(view, 0), (QStringList{"CF01", "TR01"}));
    combo("Trạng thái")->setCurrentText("🟡 Sắp hết");
    // TR01 still counts as at its minimum although the store now says 50, because filtering works
    // on the list loaded at opening; its value stays 5 × 1,000.
    EXPECT_EQ(column(view, 0), QStringList{"TR01"});
    EXPECT_EQ(p->summary_label()->text(), "📂 1 danh mục | 📦 1 SP | 🔴 Hết: 0 | 🟡 Sắp hết: 1 | 💰 Giá trị tồn: 5,000 VNĐ");
    combo("Trạng thái")->setCurrentText("Tất cả");
    // The search ignores case and accents, so CA PHE finds Cà phê sữa.
    QTest::keyClicks(p->search_field()->line_edit(), "CA PHE");
    EXPECT_EQ(column(view, 0), QStringList{"CF01"});

    // "🔄 Làm mới" reads the store and lists everything; the next filter change narrows again.
    click("🔄 Làm mới");
    EXPECT_EQ(column(view, 0), (QStringList{"BK01", "CF01", "TR01"}));
    // After the refresh the combos keep their text but the list stays unfiltered until the next
    // change, so row 2 is TR01 with its new stock of 50.
    EXPECT_EQ(cell(view, 2, 4), "50");
    EXPECT_EQ(combo("Danh mục")->currentText(), "Đồ uống");
    QTest::keyClick(p->search_field()->line_edit(), Qt::Key_Backspace);
    // Backspace leaves CA PH together with the still-chosen category, which again narrows the list
    // to CF01.
    EXPECT_EQ(column(view, 0), QStringList{"CF01"});
}

TEST_F(ReportPageTest, InventoryOfAnEmptyStoreStaysEmpty) {
    // With the categories deleted and no products, filtering and searching an empty list give no
    // rows and an all-zero summary.
    exec("DELETE FROM danh_muc");
    open("inventory");
    combo("Trạng thái")->setCurrentText("🔴 Hết hàng");
    QTest::keyClicks(inventory()->search_field()->line_edit(), "x");
    EXPECT_EQ(rows(inventory()->view()), 0);
    EXPECT_EQ(inventory()->summary_label()->text(),
              "📂 0 danh mục | 📦 0 SP | 🔴 Hết: 0 | 🟡 Sắp hết: 0 | 💰 Giá trị tồn: 0 VNĐ");
    EXPECT_EQ(status_text(), "📦 Đã load tồn kho: 0 sản phẩm");
}

// Longer than one page of the table: the table takes the rows a page at a time as it scrolls, while
// the filters and the summary always cover every product, fetched into the table or not.
TEST_F(ReportPageTest, InventoryLongListFiltersAndSumsRowsNotYetInTheTable) {
    // P0001…P0500 in one category, 100 each at 1,000, every tenth out of stock.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
         "INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, ton_kho, ton_toi_thieu, gia_nhap) "
         "SELECT printf('P%04d', i), printf('Hàng %04d', i), 'Kho', CASE WHEN i % 10 = 0 THEN 0 ELSE 100 END, 5, 1000 "
         "FROM n");
    open("inventory");
    ui::InventoryPage* p = inventory();
    QAbstractItemView* view = p->view();
    // PAGE_ROWS is how many rows the table takes at a time; it must be below 500 for the lazy
    // fetching to show.
    const int page = ui::InventoryPage::PAGE_ROWS;
    ASSERT_LT(page, 500);
    EXPECT_EQ(rows(view), page);
    // The summary covers all 500 products while only one page is fetched: 50 are out of stock, and
    // 450 × 100 × 1,000 = 45,000,000.
    EXPECT_EQ(p->summary_label()->text(),
              "📂 1 danh mục | 📦 500 SP | 🔴 Hết: 50 | 🟡 Sắp hết: 0 | 💰 Giá trị tồn: 45,000,000 VNĐ");

    // Scrolling to the end brings in every row once, in order.
    for (int tries = 0; rows(view) < 500 && tries < 10; ++tries) {
        view->scrollToBottom();
        QCoreApplication::processEvents();
    }
    QStringList all;
    for (int i = 1; i <= 500; ++i) all << QString("P%1").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(column(view, 0), all);
    // Columns the insert left out show their defaults: unit Cái and gia_ban 0.
    EXPECT_EQ(shown(view).value(499), "P0500|Hàng 0500|Kho|Cái|0|5|1,000 VNĐ|0 VNĐ|0 VNĐ");

    struct Case {
        const char *text, *state;
        int count;
        const char *last, *summary;
    };
    // hang 049 matches Hàng 0490 to 0499: ten products, of which 0490 is out of stock, so the
    // value is 9 × 100 × 1,000 = 900,000.
    const Case cases[] = {
        {"", "🔴 Hết hàng", 50, "P0500", "📂 1 danh mục | 📦 50 SP | 🔴 Hết: 50 | 🟡 Sắp hết: 0 | 💰 Giá trị tồn: 0 VNĐ"},
        {"hang 049", "Tất cả", 10, "P0499",
         "📂 1 danh mục | 📦 10 SP | 🔴 Hết: 1 | 🟡 Sắp hết: 0 | 💰 Giá trị tồn: 900,000 VNĐ"},
        {"", "🟢 Còn hàng", 450, "P0499",
         "📂 1 danh mục | 📦 450 SP | 🔴 Hết: 0 | 🟡 Sắp hết: 0 | 💰 Giá trị tồn: 45,000,000 VNĐ"},
    };
    for (const Case& k : cases) {
        p->search_field()->line_edit()->setText(k.text);
        combo("Trạng thái")->setCurrentText(k.state);
        EXPECT_EQ(p->summary_label()->text(), k.summary) << k.text << k.state;
        // Until fetch_all the table holds at most one page, so the last row is checked only after
        // it.
        EXPECT_EQ(rows(view), std::min(k.count, page)) << k.text << k.state;
        static_cast<ui::TableModel*>(view->model())->fetch_all();
        EXPECT_EQ(rows(view), k.count) << k.text << k.state;
        EXPECT_EQ(cell(view, rows(view) - 1, 0), k.last) << k.text << k.state;
    }
}

TEST_F(ReportPageTest, DoubleClickStartsASaleWithTheProductInTheCart) {
    fill_shop();
    open("inventory");
    QAbstractItemView* view = inventory()->view();
    // Row 1 is CF01, which is in stock, so the sale opens with one of it in the cart and an empty
    // search field.
    double_click_row(view, 1);
    auto* sale = visible_dialog<ui::SalesDialog>();
    ASSERT_NE(sale, nullptr);
    ASSERT_EQ(sale->cart().size(), 1u);
    EXPECT_EQ(sale->cart()[0].ma_sp, "CF01");
    EXPECT_EQ(sale->cart()[0].so_luong, 1);
    EXPECT_EQ(sale->search_field()->get(), "");
    dialogs_->answer_yes_no(true);  // the cart is given up on purpose
    sale->close();
    settle();

    // Out of stock: the sales dialog refuses as for a typed code and keeps the code in the field.
    double_click_row(view, 0);
    sale = visible_dialog<ui::SalesDialog>();
    ASSERT_NE(sale, nullptr);
    EXPECT_TRUE(sale->cart().empty());
    EXPECT_EQ(sale->search_field()->get(), "BK01");
    EXPECT_TRUE(last_box().startsWith("error|⚠️ Vượt tồn kho|'Bánh quy' chỉ còn 0"));
    sale->close();
    settle();
}

TEST_F(ReportPageTest, DoubleClickDoesNothingForAUserWhoMayNotSell) {
    fill_shop();
    open("inventory");
    // These permissions lack ban, so the double click opens nothing and shows no message.
    CURRENT_USER() = User{2, "kho", "Thủ kho", "kho", "inventory,sanpham"};
    double_click_row(inventory()->view(), 1);
    EXPECT_EQ(visible_dialog<ui::SalesDialog>(), nullptr);
    EXPECT_EQ(last_box(), "");
}

// ---------------------------------------------------------------- dashboard

TEST_F(ReportPageTest, DashboardCardsListAndChartAgreeWithTheStore) {
    fill_shop();
    open("dashboard");
    ui::DashboardPage* d = dashboard();
    QStringList values;
    // The values are read in card order; 47,000 matches the customer debt still open, and 30,000
    // at index 9 matches the supplier's.
    for (int i = 0; i < ui::DashboardPage::CARDS; ++i) values << d->card(i)->value_label()->text();
    // Revenue 8,800 + 2,000; profit (8,000 − 2 × 2,500) + (2,000 − 1,000); unit cost of CF01 is
    // (10 × 2,000 + 10 × 3,000) ÷ 20, its gia_nhap 2,500 only by chance of the figures — see TR01.
    EXPECT_EQ(values, (QStringList{"3", "30,000 VNĐ", "10,800 VNĐ", "4,000 VNĐ", "1", "1", "1", "2", "47,000 VNĐ",
                                   "30,000 VNĐ", "40,000 VNĐ"}));
    // Card 10's colour is part of the check: warning here, success on an empty store.
    EXPECT_EQ(d->card(10)->value_label()->styleSheet(), QString("color: %1;").arg(ui::color_hex("warning")));
    // The reorder list holds BK01, out of stock, and TR01, at its minimum; CF01 is above its
    // minimum and is left out.
    EXPECT_EQ(shown(d->reorder_view()), (QStringList{"BK01|Bánh quy|0|5|🔴 Hết hàng", "TR01|Trà đá|5|5|⚠ Sắp hết"}));
    EXPECT_TRUE(static_cast<ui::TableModel*>(d->reorder_view()->model())->has_tag(0, ui::TAG_HETHANG));
    EXPECT_EQ(status_text(), "✅ Dashboard đã được làm mới");

    const ui::ChartDrawing chart = d->canvas()->drawing();
    EXPECT_EQ(shapes_of(chart, ui::ChartShape::Rect), 2);  // 03-06 and 03-09; the days between have no bar
    EXPECT_TRUE(texts(chart).contains("03-06"));
    // The day's 10,800 is labelled in short form with a decimal comma.
    EXPECT_TRUE(texts(chart).contains("10,8 k"));

    // A change elsewhere calls the hook by name.
    exec("UPDATE san_pham SET ton_kho = 0 WHERE ma_sp = 'TR01'");
    // Card 5 counts out-of-stock products: one before the update, two once TR01 is at 0.
    app().run_operation("refresh_dashboard");
    EXPECT_EQ(d->card(5)->value_label()->text(), "2");
}

// A figure on a card is drawn whole within its label at 1366 × 768: in its own font, a smaller
// one, or its short form; the label's text, accessible name and tooltip keep the whole figure.
TEST_F(ReportPageTest, CardFiguresAreNeverCutAt1366x768) {
    // The price and debt are large enough that whole figures with separators overflow a card at
    // this window size.
    exec("INSERT INTO san_pham (ma_sp, ten_sp, ton_kho, ton_toi_thieu, gia_nhap, gia_ban) VALUES "
         "('BIG', 'Kho lớn', 1000000, 5, 2951410124, 1)");
    exec("INSERT INTO hoa_don_xuat (ma_hd, tong_tien, tien_thue, ngay_ban) VALUES "
         "('HDX-1', 2951410124, 0, '2026-03-09 08:00:00')");
    exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ngay_phat_sinh) VALUES "
         "('khach_hang', 1, 654600000000, 0, 'chua_tra', '2026-01-01')");
    open("dashboard");
    // The window is resized after opening so the cards lay out at this width before they are
    // measured.
    app().resize(1366, 768);
    QApplication::processEvents();
    ui::DashboardPage* d = dashboard();
    int shortened = 0;
    for (int i = 0; i < ui::DashboardPage::CARDS; ++i) {
        auto* l = qobject_cast<ui::FigureLabel*>(d->card(i)->value_label());
        ASSERT_NE(l, nullptr) << "a card's value is a figure label";
        const QString whole = l->text();
        const ui::FigureLabel::Shown s = l->shown();
        ASSERT_GT(l->contentsRect().width(), 0) << i;
        // The shown text must fit in the font it is shown in, and it is either the whole figure or
        // exactly shorten_figure of it.
        EXPECT_LE(QFontMetrics(s.font).horizontalAdvance(s.text), l->contentsRect().width()) << whole.toStdString();
        EXPECT_TRUE(s.text == whole || s.text == shorten_figure(whole)) << s.text.toStdString();
        EXPECT_EQ(l->accessibleName(), whole);
        shortened += s.text != whole;
    }
    const QString stock_value = d->card(1)->value_label()->text();  // 1,000,000 × 2,951,410,124 đồng
    EXPECT_TRUE(stock_value.startsWith("2,951,410,124,")) << stock_value.toStdString();
    const auto shown = [&](int i) { return qobject_cast<ui::FigureLabel*>(d->card(i)->value_label())->shown().text; };
    // 2,951,410,124,000,000 ÷ 10^9 = 2,951,410.124, shown as 2951410 tỷ; the chart test below
    // shows tỷ labelling units of 10^9.
    EXPECT_EQ(shown(1), "2951410 tỷ VNĐ");
    EXPECT_GE(shortened, 1);
    EXPECT_EQ(d->card(2)->value_label()->text(), "2,951,410,124 VNĐ");  // whole, in a smaller font or as is
    EXPECT_EQ(shown(2), "2,951,410,124 VNĐ");

    // The tooltip gives the whole figure.
    QLabel* stock = d->card(1)->value_label();
    // The help event goes straight to the label, so the tooltip appears without moving the mouse.
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), stock->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(stock, &tip);
    EXPECT_EQ(QToolTip::text(), stock_value);
    // Hiding the tooltip keeps it from lingering into later tests.
    QToolTip::hideText();
}

TEST_F(ReportPageTest, DashboardOfAnEmptyStoreShowsZerosAndNoWarning) {
    open("dashboard");
    ui::DashboardPage* d = dashboard();
    for (int i = 0; i < ui::DashboardPage::CARDS; ++i)
        EXPECT_TRUE(d->card(i)->value_label()->text() == "0" || d->card(i)->value_label()->text() == "0 VNĐ") << i;
    EXPECT_EQ(d->card(10)->value_label()->styleSheet(), QString("color: %1;").arg(ui::color_hex("success")));
    EXPECT_EQ(rows(d->reorder_view()), 0);
    // With no sales, the chart draws only a message and no bars.
    EXPECT_EQ(texts(d->canvas()->drawing()), QStringList{"Chưa có dữ liệu doanh thu 7 ngày"});
    QTest::qWait(700);  // past the start-up warning's timer
    EXPECT_EQ(last_box(), "");
}

TEST_F(ReportPageTest, StartupWarningComesAfterTheWindowAndOnlyWithWhatTheUserMayOpen) {
    fill_shop();
    open("dashboard");
    // Right after opening no warning has been shown yet; it comes from a timer once the window is
    // up.
    EXPECT_EQ(last_box(), "");
    QTest::qWait(700);
    // One product out of stock (BK01), one at its minimum (TR01), and one customer debt older than
    // 15 days (the 50,000 one).
    EXPECT_EQ(last_box(), "warning|⚠️ Cảnh báo|🔴 1 sản phẩm HẾT HÀNG\n⚠️ 1 sản phẩm SẮP HẾT\n"
                          "⏰ 1 khoản nợ KH quá 15 ngày\n\nKiểm tra ngay để tránh gián đoạn!");
    struct Case {
        const char* permissions;
        const char* box;
    };
    const Case cases[] = {
        {"ban", ""},  // a cashier hears nothing
        {"ban,debt", "warning|⚠️ Cảnh báo|⏰ 1 khoản nợ KH quá 15 ngày\n\nKiểm tra ngay để tránh gián đoạn!"},
        {"sanpham", "warning|⚠️ Cảnh báo|🔴 1 sản phẩm HẾT HÀNG\n⚠️ 1 sản phẩm SẮP HẾT\n\nKiểm tra ngay để tránh gián đoạn!"},
    };
    for (const Case& k : cases) {
        CURRENT_USER() = User{3, "u", "U", "thu_ngan", k.permissions};
        // Clearing the recorded calls makes last_box show only what this run produced, and empty
        // when nothing was shown.
        dialogs_->clear_calls();
        // The warning runs again by name for each user and lists only the parts that user's
        // permissions cover.
        app().run_operation("_alert_low_stock");
        EXPECT_EQ(last_box(), k.box) << k.permissions;
    }
}

// ---------------------------------------------------------------- statistics

TEST_F(ReportPageTest, StatisticsShowsTodayThenTheChosenReport) {
    fill_shop();
    open("thongke");
    ui::StatisticsPage* s = statistics();
    QAbstractItemView* view = s->view();
    // Today has two orders: revenue 8,800 + 2,000 = 10,800, cost 2 × 2,500 + 1,000 = 6,000, profit
    // 4,800 and 5,400 an order.
    EXPECT_EQ(shown(view), QStringList{"1|2026-03-09|2|10,800 VNĐ|6,000 VNĐ|4,800 VNĐ|5,400 VNĐ"});
    EXPECT_EQ(s->card(0).value->text() + "|" + s->card(0).sub->text(), "2 đơn|1 ngày");
    EXPECT_EQ(status_text(), "📈 Đã load doanh thu HÔM NAY: 10,800 VNĐ");

    click("📆 7 ngày");
    // The seven-day list holds only the days that had sales.
    EXPECT_EQ(column(view, 1), (QStringList{"2026-03-06", "2026-03-09"}));
    const ui::ChartDrawing chart = s->canvas()->drawing();
    EXPECT_EQ(shapes_of(chart, ui::ChartShape::Rect), 3);  // the title band and two bars
    EXPECT_TRUE(texts(chart).contains("Doanh thu — 7 NGÀY QUA"));

    // The best-seller report reads the date fields; the period on screen is what they show.
    click("📅 Tháng này");
    click("🏆 Top bán chạy");
    EXPECT_EQ(static_cast<ui::TableModel*>(view->model())->columns(),
              (QStringList{"STT", "Mã SP", "Tên SP", "SL bán", "Doanh thu", "Giá vốn", "Lợi nhuận", "Tỷ suất"}));
    // CF01 sold 2 + 10 = 12 for 48,000 at a cost of 12 × 2,500 = 30,000; 18,000 ÷ 48,000 = 37.5 %
    // is shown rounded as 38%.
    EXPECT_EQ(shown(view), (QStringList{"1|CF01|Cà phê sữa|12|48,000 VNĐ|30,000 VNĐ|18,000 VNĐ|38%",
                                            "2|TR01|Trà đá|1|2,000 VNĐ|1,000 VNĐ|1,000 VNĐ|50%"}));
    // Alignment comes from the model's TextAlignmentRole: the order number is centred, figures
    // right, names left.
    const auto align = [&](int c) { return Qt::Alignment(view->model()->index(0, c).data(Qt::TextAlignmentRole).toInt()); };
    EXPECT_TRUE(align(0) & Qt::AlignHCenter);
    EXPECT_TRUE(align(3) & Qt::AlignRight);  // "SL bán"
    EXPECT_TRUE(align(5) & Qt::AlignRight);  // "Giá vốn"
    EXPECT_TRUE(align(2) & Qt::AlignLeft);
    EXPECT_EQ(status_text(), "🏆 Đã load top 2 SP bán chạy (2026-03-01 → 2026-03-09)");

    click("📊 P&L Tháng");
    // For the month, revenue is 8,800 + 2,000 + 40,000 = 50,800 and cost 6,000 + 25,000 = 31,000.
    // That gives a profit of 19,800, 19,800 ÷ 50,800 ≈ 39.0 %, over three orders.
    EXPECT_EQ(shown(view), QStringList{"2026-03|50,800 VNĐ|31,000 VNĐ|19,800 VNĐ|39.0%|3"});
    // With a single month, the monthly average equals that month's revenue.
    EXPECT_EQ(s->card(3).title->text() + "|" + s->card(3).value->text(), "📈 TB doanh thu/tháng|50,800 VNĐ");

    // Showing the sub-page again runs today's revenue again.
    app().on_settings_sub_click("ncc");
    app().on_settings_sub_click("thongke");
    EXPECT_EQ(column(view, 1), QStringList{"2026-03-09"});
}

// "Từ"/"Đến" never show other dates than the report on screen, and each quick date is one button.
TEST_F(ReportPageTest, StatisticsDateFieldsShowThePeriodOnScreen) {
    fill_shop();
    open("thongke");
    ui::StatisticsPage* s = statistics();
    const auto range = [&] { return s->from_field()->text() + " " + s->to_field()->text(); };
    EXPECT_EQ(range(), "2026-03-09 2026-03-09");  // today's revenue, shown at opening
    // Each button sets both fields to its own period; the 7- and 30-day periods count today as
    // their last day.
    const struct {
        const char *button, *range, *status;
    } cases[] = {
        {"🗓️ Tháng trước", "2026-02-01 2026-02-28", "📈 Đã load doanh thu THÁNG 2/2026:"},
        {"📆 7 ngày", "2026-03-03 2026-03-09", "📈 Đã load doanh thu 7 NGÀY QUA:"},
        {"📊 30 ngày", "2026-02-08 2026-03-09", "📈 Đã load doanh thu 30 NGÀY QUA:"},
        {"📅 Tháng này", "2026-03-01 2026-03-09", "📈 Đã load doanh thu THÁNG 3/2026:"},
        {"📊 P&L Tháng", "2026-03-01 2026-03-09", "📊 P&L 03/2026:"},
        {"📅 Hôm nay", "2026-03-09 2026-03-09", "📈 Đã load doanh thu HÔM NAY:"},
    };
    for (const auto& c : cases) {
        click(c.button);
        EXPECT_EQ(range(), c.range) << c.button;
        // Only the start of the status is compared, since the amounts follow it.
        EXPECT_TRUE(status_text().startsWith(c.status)) << c.button << ": " << status_text().toStdString();
    }
    // Showing the sub-page again shows today again, fields included.
    click("🗓️ Tháng trước");
    app().on_settings_sub_click("ncc");
    app().on_settings_sub_click("thongke");
    EXPECT_EQ(range(), "2026-03-09 2026-03-09");

    QStringList buttons;
    for (QPushButton* b : s->findChildren<QPushButton*>()) buttons << b->text();
    // Each period's text matches exactly one button, so no quick date appears twice.
    for (const char* period : {"Hôm nay", "7 ngày", "30 ngày", "Tháng này", "Tháng trước"})
        EXPECT_EQ(buttons.filter(QString::fromUtf8(period)).size(), 1) << period << ": " << buttons.join(" ; ").toStdString();
}

TEST_F(ReportPageTest, StatisticsExportWritesTheShownTable) {
    fill_shop();
    open("thongke");
    click("🗓️ Tháng trước");
    click("📤 Xuất CSV");
    // Last month has no sales, so exporting only warns and writes nothing.
    EXPECT_EQ(last_box(), "warning|Trống|⚠️ Chưa có dữ liệu báo cáo!");

    click("📆 7 ngày");
    const QString path = home() + "/bao_cao.csv";
    // The save dialog is answered in advance with a path under the test home; the name it suggests
    // ends in today's date.
    dialogs_->answer_save_file(path);
    click("📤 Xuất CSV");
    EXPECT_TRUE(dialogs_->last("save_file")->text.endsWith("/bao_cao_2026-03-09.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A three-byte prefix comes first and rows end in CRLF. Money cells are quoted because the
    // figures contain commas. The older day's cost is 10 × 2,500 = 25,000.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QString::fromUtf8("\xEF\xBB\xBF") +
                  "STT,Ngày,Số đơn,Doanh thu,Giá vốn,Lợi nhuận,TB/đơn\r\n"
                  "1,2026-03-06,1,\"40,000 VNĐ\",\"25,000 VNĐ\",\"15,000 VNĐ\",\"40,000 VNĐ\"\r\n"
                  "2,2026-03-09,2,\"10,800 VNĐ\",\"6,000 VNĐ\",\"4,800 VNĐ\",\"5,400 VNĐ\"\r\n");
    // The status names only the file, not its folder.
    EXPECT_EQ(status_text(), "📤 Đã xuất: bao_cao.csv");
}

// ---------------------------------------------------------------- charts

TEST(WeekChart, BarsOnlyForSalesDaysAtMostFiftySixWide) {
    struct Case {
        std::vector<DayRevenue> days;
        int bars;
        double width;
    };
    // Two bars or one in 600 × 220 stay at the 56 cap, while seven bars in 100 × 100 share a 320
    // width and get 25 each.
    const Case cases[] = {
        {{{"2026-03-01", 500}, {"2026-03-05", 1000}}, 2, 56},
        {{{"2026-03-05", 1000}}, 1, 56},
        {{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}}, 7, 25},  // drawn as 320 wide
    };
    const QSize sizes[] = {{600, 220}, {600, 220}, {100, 100}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<QRectF> bars;
        for (const ui::ChartShape& s : ui::week_chart(cases[i].days, sizes[i]))
            if (s.kind == ui::ChartShape::Rect) bars.push_back(s.rect);
        ASSERT_EQ(int(bars.size()), cases[i].bars) << i;
        for (const QRectF& r : bars) EXPECT_DOUBLE_EQ(r.width(), cases[i].width) << i;
        // Bars stand on a baseline 40 above the bottom of a drawing at least 200 tall: 220 − 40 =
        // 180, and 200 − 40 = 160 for the 100-high case.
        EXPECT_DOUBLE_EQ(bars.back().bottom(), std::max(sizes[i].height(), 200) - 40) << i;
    }
    // The tallest bar fills the plot height (h − 70); half the value, half the height.
    const ui::ChartDrawing d = ui::week_chart({{"2026-03-01", 500}, {"2026-03-05", 1000}}, {600, 220});
    std::vector<double> heights;
    for (const ui::ChartShape& s : d)
        if (s.kind == ui::ChartShape::Rect) heights.push_back(s.rect.height());
    // At 220 high the plot is 220 − 70 = 150, so 1,000 gets 150 and 500 gets 75.
    EXPECT_EQ(heights, (std::vector<double>{75, 150}));
}

// A cut figure reads as another number ("1,234,56…"): the labels are short forms, whole.
TEST(WeekChart, MoneyLabelsAreShortFormsNeverCut) {
    QStringList labels;
    for (const ui::ChartShape& s :
         ui::week_chart({{"2026-03-01", 1234567}, {"2026-03-02", 1000}, {"2026-03-03", 2951410124.7}}, {600, 220}))
        if (s.kind == ui::ChartShape::Text) labels << s.text;
    // Each bar adds its value label, then its date: 1,234,567 as 1,23 tr, 1,000 as 1 k, and
    // 2,951,410,124.7 as 2,95 tỷ.
    EXPECT_EQ(labels, (QStringList{"1,23 tr", "03-01", "1 k", "03-02", "2,95 tỷ", "03-03"}));
}

TEST(BarChart, LabelsTurnAndThinOutWithMoreBars) {
    struct Case {
        int n;
        int value_labels, axis_labels;
        double angle;
    };
    // Up to 8 bars the labels lie flat, and from 9 to 15 they turn 45 degrees. From 16 the value
    // labels are dropped. At 21 the axis labels go too, so angle keeps its starting 0.
    const Case cases[] = {{8, 8, 8, 0}, {9, 9, 9, 45}, {15, 15, 15, 45}, {16, 0, 16, 45}, {20, 0, 20, 45}, {21, 0, 0, 0}};
    for (const Case& k : cases) {
        ChartData data{"T", "primary", {}, false};
        for (int i = 0; i < k.n; ++i) data.bars.emplace_back(QString("L%1").arg(i), 1000.0 * (i + 1));
        int values = 0, axis = 0;
        double angle = 0;
        for (const ui::ChartShape& s : ui::bar_chart(data, {500, 250})) {
            if (s.kind != ui::ChartShape::Text) continue;
            // Axis labels are the bar names starting with L; value labels are told apart by their
            // 7-point font.
            if (s.text.startsWith("L")) {
                ++axis;
                angle = s.angle;
            } else if (s.font.pointSize() == 7) {
                ++values;
            }
        }
        EXPECT_EQ(values, k.value_labels) << k.n;
        EXPECT_EQ(axis, k.axis_labels) << k.n;
        EXPECT_EQ(angle, k.angle) << k.n;
    }
    // With no bars, the chart draws only its message.
    EXPECT_EQ(texts(ui::bar_chart({"T", "primary", {}, false}, {500, 250})), QStringList{"Chưa có dữ liệu"});
}

// Scale and value labels are short forms of money and quantities alike, never a cut number.
TEST(BarChart, ScaleAndValueLabelsAreShortForms) {
    struct Case {
        ChartData data;
        QStringList values, scale;  // scale: a quarter, half, three quarters and the top
    };
    // Scale steps are quarters of the top value: 587,738,040 ÷ 4 ≈ 146.9 million shows as 146,9
    // tr, and 12,345 ÷ 4 ≈ 3,086 as 3,09 k; small quantities stay plain.
    const Case cases[] = {
        {{"Doanh thu", "primary", {{"03-01", 2351}, {"03-02", 587738040}}, false},
         {"2,35 k", "587,7 tr"},
         {"146,9 tr", "293,9 tr", "440,8 tr", "587,7 tr"}},
        {{"Top 1", "warning", {{"Cà phê", 12345}}, true}, {"12,3 k"}, {"3,09 k", "6,17 k", "9,26 k", "12,3 k"}},
        {{"Top 1", "warning", {{"Trà", 40}}, true}, {"40"}, {"10", "20", "30", "40"}},
    };
    for (const Case& k : cases) {
        QStringList values, scale;
        for (const ui::ChartShape& s : ui::bar_chart(k.data, {500, 250})) {
            if (s.kind != ui::ChartShape::Text) continue;
            // Right-aligned texts form the scale, and 7-point bold texts are the bar values.
            if (s.align & Qt::AlignRight)
                scale << s.text;
            else if (s.font.pointSize() == 7 && s.font.bold())
                values << s.text;
        }
        EXPECT_EQ(values, k.values) << k.data.title.toStdString();
        EXPECT_EQ(scale, k.scale) << k.data.title.toStdString();
    }
}

TEST_F(ReportPageTest, TheCanvasPaintsItsBarsInTheRampColours) {
    ui::ChartCanvas canvas(nullptr);
    canvas.resize(600, 220);
    const std::vector<DayRevenue> days{{"2026-03-01", 500}, {"2026-03-05", 1000}};
    // The drawing is passed as a function of size, which the canvas calls with its own size, so
    // the drawing read back matches the bars in the grabbed image.
    canvas.set_drawing([days](QSize size) { return ui::week_chart(days, size); });
    const QImage shot = canvas.grab().toImage();
    std::vector<QRectF> bars;
    for (const ui::ChartShape& s : canvas.drawing())
        if (s.kind == ui::ChartShape::Rect) bars.push_back(s.rect);
    ASSERT_EQ(bars.size(), 2u);
    // The centre pixel of each bar shows that bar's own ramp colour.
    EXPECT_EQ(shot.pixelColor(bars[0].center().toPoint()), QColor("#3b82f6"));
    EXPECT_EQ(shot.pixelColor(bars[1].center().toPoint()), QColor("#4f8cf7"));
    // A corner pixel outside the plot shows the white background.
    EXPECT_EQ(shot.pixelColor(5, 5), ui::color("white"));
}

}  // namespace
}  // namespace kova
