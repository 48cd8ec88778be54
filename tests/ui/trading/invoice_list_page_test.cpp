/*
 * Drives the sales and purchase invoice lists of the main window from end to end. Each test writes
 * invoices through the fixture and opens a page by name. It then clicks, types or sends shortcuts
 * and checks the table rows, the summary line, the status bar, the message boxes recorded by
 * dialogs_ and any CSV written. The clock is fixed at Monday 2026-03-09 10:00, so date presets and
 * default export names come from that day unless a test moves the clock. parse_csv reads exports
 * back so that quoting is checked by field count as well as by raw text.
 */
#include <QDir>
#include <QFile>
#include <QKeySequence>

#include "core/store/config.h"
#include "core/store/csv_writer.h"
#include "ui/trading/invoice_dialog.h"
#include "ui/trading/invoice_list_fixture.h"
#include "ui/trading/sales_dialog.h"

namespace kova {
namespace {

// Fields of one CSV text as RFC 4180 reads them: records end in CRLF, quotes undone.
QList<QStringList> parse_csv(const QString& text) {
    // Only a CRLF closes a record. Text after the last CRLF is therefore not returned, and a lone
    // CR or LF stays inside the field.
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote, so "gói ""quà""" gives gói
            // "quà"; a single quote ends the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote starts quoting anywhere in a field and is itself dropped.
            quoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return records;
}

class InvoiceListScreenTest : public test::InvoiceListPageTest {
protected:
    // Counts runs of the operation registered in place of the purchase dialog.
    int purchase_dialogs_ = 0;
};

TEST_F(InvoiceListScreenTest, ShowingThePageListsNewestFirstWithStatusesAndSums) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 108000, 9000, 0, "giao sáng");        // nothing paid
    sale("HDX-2", "2026-03-02 09:30:00", lan_, 108000, 9000, 50000);                  // part paid
    sale("HDX-3", "2026-03-03 10:00:00", 0, 100000, 10000, 100000);                   // goods paid, VAT not
    sale("HDX-4", "2026-03-04 11:00:00", 0, 80000, 0, 100000, "sửa giảm, trả dư");   // paid beyond the total
    sale("HDX-5", "2026-03-05 12:00:00", lan_, 20000, 0, 20000);                      // paid
    purchase("HDN-1", "2026-03-05 12:00:00", hai_long_, 1, 0, 0);

    open("ban");
    // Shown totals include tax. HDX-2 is 108,000 + 9,000 = 117,000 at 9,000/108,000 = 8.33%, shown
    // as 8%, with 50,000 paid and 67,000 owed. HDX-4's overpayment gives a negative debt yet
    // counts as paid. HDX-3 is part paid because 100,000 covers the goods but not the VAT.
    EXPECT_EQ(shown(), (QStringList{
                           "HDX-5|2026-03-05 12:00:00|Chị Lan|20,000 VNĐ|0%|20,000 VNĐ|0 VNĐ|✅ Đã TT|",
                           "HDX-4|2026-03-04 11:00:00|Khách lẻ|80,000 VNĐ|0%|100,000 VNĐ|-20,000 VNĐ|✅ Đã TT|sửa giảm, trả dư",
                           "HDX-3|2026-03-03 10:00:00|Khách lẻ|110,000 VNĐ|10%|100,000 VNĐ|10,000 VNĐ|🟡 TT 1 phần|",
                           "HDX-2|2026-03-02 09:30:00|Chị Lan|117,000 VNĐ|8%|50,000 VNĐ|67,000 VNĐ|🟡 TT 1 phần|",
                           "HDX-1|2026-03-01 08:00:00|Chị Lan|117,000 VNĐ|8%|0 VNĐ|117,000 VNĐ|⚠️ Chưa TT|giao sáng",
                       }));
    QStringList headings;
    for (int c = 0; c < tree()->model()->columnCount(); ++c)
        headings << tree()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings.join('|'), "Mã HĐ|Ngày|KH|Tổng tiền|VAT%|Đã trả|Còn nợ|Trạng thái|Ghi chú");
    // Sums over the five sales: total 20,000+80,000+110,000+117,000+117,000 = 444,000 and paid
    // 270,000. Owed is 0−20,000+10,000+67,000+117,000 = 174,000 and VAT is 10,000+9,000+9,000 =
    // 28,000. The purchase HDN-1 is not counted.
    EXPECT_EQ(summary(),
              "📊 5 đơn | Tổng TT: 444,000 VNĐ | Đã trả: 270,000 VNĐ | Còn nợ: 174,000 VNĐ | VAT: 28,000 VNĐ");
    EXPECT_EQ(status_text(), "📤 Đã load 5 đơn bán hàng");
    // The app resolves the page's table by the name ban_tree.
    EXPECT_EQ(app().field("ban_tree"), tree());

    // Only what is still owed, and back.
    click("💰 Công nợ");
    // The toggle keeps only rows with something owed, which drops HDX-5 and the overpaid HDX-4.
    // The sums follow: 344,000 total, 150,000 paid, 194,000 owed.
    EXPECT_EQ(numbers(), (QStringList{"HDX-3", "HDX-2", "HDX-1"}));
    EXPECT_EQ(summary(), "📊 3 đơn | Tổng TT: 344,000 VNĐ | Đã trả: 150,000 VNĐ | Còn nợ: 194,000 VNĐ | VAT: 28,000 VNĐ"
                         " | 🧾 CÔNG NỢ");
    EXPECT_TRUE(list()->unpaid_only());
    click("💰 Công nợ");
    EXPECT_EQ(rows(tree()), 5);
    EXPECT_FALSE(summary().endsWith("CÔNG NỢ"));
}

TEST_F(InvoiceListScreenTest, PurchasePageIsTheTwinWithSuppliers) {
    purchase("HDN-1", "2026-03-01 08:00:00", hai_long_, 40000, 4000, 10000, "lô 7");
    purchase("HDN-2", "2026-03-02 08:00:00", 0, 10000, 0, 10000);
    // A sale on the same date checks that the purchase page reads only purchases.
    sale("HDX-1", "2026-03-02 08:00:00", lan_, 1, 0, 0);

    open("nhap");
    // HDN-1 is 40,000 + 4,000 = 44,000 at 10%, with 10,000 paid and 34,000 owed; HDN-2 has no
    // supplier and shows '?'.
    EXPECT_EQ(shown(), (QStringList{"HDN-2|2026-03-02 08:00:00|?|10,000 VNĐ|0%|10,000 VNĐ|0 VNĐ|✅ Đã TT|",
                                    "HDN-1|2026-03-01 08:00:00|Công ty Hải Long|44,000 VNĐ|10%|10,000 VNĐ|34,000 VNĐ|"
                                    "🟡 TT 1 phần|lô 7"}));
    EXPECT_EQ(tree()->model()->headerData(2, Qt::Horizontal).toString(), "NCC");
    EXPECT_EQ(summary(), "📊 2 đơn | Tổng: 54,000 VNĐ | Đã trả: 20,000 VNĐ | Còn nợ: 34,000 VNĐ | VAT: 4,000 VNĐ");
    EXPECT_EQ(status_text(), "📥 Đã load 2 đơn nhập hàng");
}

TEST_F(InvoiceListScreenTest, SearchAndDatesFilterAndStayBetweenVisits) {
    sale("HDX-1", "2026-03-01 23:59:59", lan_, 1000, 0, 0, "giao sáng");
    sale("HDX-2", "2026-03-02 00:00:00", 0, 1000, 0, 0);
    sale("HDX-3", "2026-03-08 23:59:00", lan_, 1000, 0, 0);
    sale("HDX-4", "2026-03-09 07:00:00", 0, 1000, 0, 0, "50% cọc");
    open("ban");

    set("🔍 Tìm", "Lan");
    click("🔍 Lọc");
    // Only the two invoices of the customer Lan match.
    EXPECT_EQ(numbers(), (QStringList{"HDX-3", "HDX-1"}));
    // Typed wildcards keep their LIKE meaning.
    set("🔍 Tìm", "HDX-_");
    // Return in the search field applies the filter as the button does, and all four numbers of
    // the form HDX-? match.
    QTest::keyClick(field("🔍 Tìm"), Qt::Key_Return);
    EXPECT_EQ(rows(tree()), 4);
    set("🔍 Tìm", "50%");
    click("🔍 Lọc");
    // Only HDX-4, whose note contains 50, matches.
    EXPECT_EQ(numbers(), QStringList{"HDX-4"});

    // Calendar days: the whole of the "to" day counts.
    set("🔍 Tìm", "");
    set("📅 Từ", "2026-03-02");
    set("Đến", "2026-03-08");
    click("🔍 Lọc");
    // HDX-2 at 00:00:00 on the from day and HDX-3 at 23:59 on the to day are in. HDX-1 at 23:59:59
    // the day before and HDX-4 on the 9th are out.
    EXPECT_EQ(numbers(), (QStringList{"HDX-3", "HDX-2"}));
    // The app also reaches the page's from field by the name ban_from_var.
    EXPECT_EQ(app().field("ban_from_var"), list()->from_field());

    // Another page and back: the filters are as the user left them.
    app().navigate_to("sanpham");
    app().navigate_to("ban");
    // Leaving the page and coming back must keep both the field texts and the filtered rows.
    EXPECT_EQ(get("📅 Từ"), "2026-03-02");
    EXPECT_EQ(numbers(), (QStringList{"HDX-3", "HDX-2"}));

    // The reset button clears the search and both dates, then lists every invoice again.
    click("🔄 Tất cả");
    EXPECT_EQ(get("📅 Từ"), "");
    EXPECT_EQ(get("Đến"), "");
    EXPECT_EQ(get("🔍 Tìm"), "");
    EXPECT_EQ(rows(tree()), 4);
}

TEST_F(InvoiceListScreenTest, AnUnreadableDateIsReportedAndTheRowsStay) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1000, 0, 0);
    open("ban");
    set("Đến", "9/3/2026");
    click("🔍 Lọc");
    // An unreadable date shows an error and leaves the earlier rows in the table.
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Ngày không hợp lệ: '9/3/2026'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).");
    EXPECT_EQ(numbers(), QStringList{"HDX-1"});
}

TEST_F(InvoiceListScreenTest, DatePresetsUseTheDayTheyArePressed) {
    // Monday 2026-03-09 at start; the window stays open past midnight into Tuesday.
    sale("HDX-1", "2026-01-31 12:00:00", 0, 1000, 0, 0);
    sale("HDX-2", "2026-02-01 00:00:00", 0, 1000, 0, 0);
    sale("HDX-3", "2026-02-28 23:59:59", 0, 1000, 0, 0);
    sale("HDX-4", "2026-03-02 08:00:00", 0, 1000, 0, 0);  // Monday of last week
    sale("HDX-5", "2026-03-08 22:00:00", 0, 1000, 0, 0);  // Sunday of last week
    sale("HDX-6", "2026-03-09 09:00:00", 0, 1000, 0, 0);
    sale("HDX-7", "2026-03-10 01:00:00", 0, 1000, 0, 0);
    open("ban");

    struct Case {
        const char* button;
        QString from, to;
        QStringList shown;
    };
    // Week presets start on Monday and end today. "30 ngày" starts 30 days back: 2026-03-09 − 30 =
    // 2026-02-07, so HDX-2 on 02-01 and HDX-1 on 01-31 fall out. HDX-7 on the 10th is outside
    // every case because each one ends on the 9th.
    const QList<Case> on_monday = {
        {"Hôm nay", "2026-03-09", "2026-03-09", {"HDX-6"}},
        {"Tuần này", "2026-03-09", "2026-03-09", {"HDX-6"}},
        {"Tuần trước", "2026-03-02", "2026-03-08", {"HDX-5", "HDX-4"}},
        {"Tháng này", "2026-03-01", "2026-03-09", {"HDX-6", "HDX-5", "HDX-4"}},
        {"Tháng trước", "2026-02-01", "2026-02-28", {"HDX-3", "HDX-2"}},
        {"30 ngày", "2026-02-07", "2026-03-09", {"HDX-6", "HDX-5", "HDX-4", "HDX-3"}},
    };
    for (const Case& c : on_monday) {
        click(QString::fromUtf8(c.button));
        EXPECT_EQ(get("📅 Từ") + ".." + get("Đến"), c.from + ".." + c.to) << c.button;
        EXPECT_EQ(numbers(), c.shown) << c.button;
    }

    // Moving the clock past midnight shows that presets read the clock when pressed. Today becomes
    // the 10th, and this week runs from Monday the 9th to Tuesday the 10th.
    set_fixed_now(QDateTime(QDate(2026, 3, 10), QTime(0, 30)));
    click("Hôm nay");
    EXPECT_EQ(get("📅 Từ"), "2026-03-10");
    EXPECT_EQ(numbers(), QStringList{"HDX-7"});
    click("Tuần này");
    EXPECT_EQ(get("📅 Từ") + ".." + get("Đến"), "2026-03-09..2026-03-10");
}

TEST_F(InvoiceListScreenTest, ExportWritesTheShownRowsQuoted) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1234567, 0, 0, "gói \"quà\", giao sau");
    sale("HDX-2", "2026-03-02 08:00:00", 0, 500, 0, 500);
    sale("HDX-3", "2026-03-03 08:00:00", 0, 900, 0, 0);
    open("ban");
    click("💰 Công nợ");  // HDX-2 is paid: not shown, not exported
    ASSERT_EQ(rows(tree()), 2);

    const QString path = QDir::homePath() + "/xuat.csv";
    dialogs_->answer_save_file(path);
    click("📤 Xuất CSV");
    const auto* chooser = dialogs_->last("save_file");
    ASSERT_NE(chooser, nullptr);
    // The chooser is offered csv_export_dir plus a name built from the clock's date.
    EXPECT_EQ(chooser->text, csv_export_dir() + "/ban_hang_2026-03-09.csv");
    EXPECT_EQ(chooser->detail, "CSV files (*.csv)");
    EXPECT_EQ(status_text(), "📤 Đã xuất: xuat.csv");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark, which is cut off before the text is
    // compared.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString content = QString::fromUtf8(bytes.mid(3));
    // Fields with a comma or a quote are wrapped in quotes, with inner quotes doubled. Records end
    // in CRLF, and rows keep the table's order: HDX-3 before HDX-1.
    EXPECT_EQ(content, "Mã HĐ,Ngày,KH,Tổng tiền,VAT%,Đã trả,Còn nợ,Trạng thái,Ghi chú\r\n"
                       "HDX-3,2026-03-03 08:00:00,Khách lẻ,900 VNĐ,0%,0 VNĐ,900 VNĐ,⚠️ Chưa TT,\r\n"
                       "HDX-1,2026-03-01 08:00:00,Chị Lan,\"1,234,567 VNĐ\",0%,0 VNĐ,\"1,234,567 VNĐ\",⚠️ Chưa TT,"
                       "\"gói \"\"quà\"\", giao sau\"\r\n");
    // Reading the file back proves the quoting: every record, header included, still splits into
    // the nine columns.
    const QList<QStringList> records = parse_csv(content);
    ASSERT_EQ(records.size(), 3);
    for (const QStringList& r : records) EXPECT_EQ(r.size(), 9) << r.join('|').toStdString();
    EXPECT_EQ(records[2][3], "1,234,567 VNĐ");
    EXPECT_EQ(records[2][8], "gói \"quà\", giao sau");
}

// A long list reaches the table a part at a time as it scrolls; the summary, the status and an
// export cover every row read, in order, striped as if all were there.
TEST_F(InvoiceListScreenTest, LongListArrivesInPartsAndExportsWhole) {
    constexpr int N = 130;
    for (int i = 1; i <= N; ++i)
        sale(QString("HDX-%1").arg(i, 3, 10, QChar('0')), QString("2026-03-01 08:%1:00").arg(i % 60, 2, 10, QChar('0')),
             0, 1000, 0, 0);
    open("ban");
    // Summary and status count all 130 rows (130 × 1,000 = 130,000), although the model holds only
    // its first part.
    EXPECT_EQ(summary(), QString("📊 %1 đơn | Tổng TT: 130,000 VNĐ | Đã trả: 0 VNĐ | Còn nợ: 130,000 VNĐ | VAT: 0 VNĐ")
                             .arg(N));
    EXPECT_EQ(status_text(), QString("📤 Đã load %1 đơn bán hàng").arg(N));
    auto* model = list()->model();
    // first is the size of the first part; it must lie between 1 and N−1 for parts to be seen at
    // all.
    const int first = model->row_count();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, N);
    while (model->canFetchMore({})) model->fetchMore({});
    ASSERT_EQ(model->row_count(), N);
    for (int r = 0; r < N; ++r) {
        // The minute wraps every 60 rows (i % 60), so HDX-130 at 08:10 must come before HDX-119 at
        // 08:59. The expected order is by number, not by time alone.
        EXPECT_EQ(model->value(r, 0), QString("HDX-%1").arg(N - r, 3, 10, QChar('0'))) << r;
        // Stripes alternate by row index across part borders.
        EXPECT_TRUE(model->has_tag(r, r % 2 == 0 ? ui::TAG_EVEN : ui::TAG_ODD)) << r;
    }

    click("🔄 Tất cả");  // read again: the parts start over
    // Reading again drops the model back to the first part's size.
    EXPECT_EQ(model->row_count(), first);
    const QString path = QDir::homePath() + "/tat_ca.csv";
    dialogs_->answer_save_file(path);
    click("📤 Xuất CSV");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The export has 131 records, the header plus all 130 rows, although only the first part is
    // loaded.
    EXPECT_EQ(parse_csv(QString::fromUtf8(f.readAll().mid(3))).size(), N + 1);
}

TEST_F(InvoiceListScreenTest, ExportRefusalsAndAWriteFailureAreReported) {
    open("ban");
    click("📤 Xuất CSV");
    EXPECT_EQ(last_box(), "warning|Trống|⚠️ Chưa có dữ liệu để xuất!");

    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1000, 0, 0);
    // The filter reloads the page so the new sale is listed.
    click("🔍 Lọc");
    dialogs_->clear_calls();
    dialogs_->answer_save_file("");  // cancelled
    click("📤 Xuất CSV");
    // An empty answer is a cancel: the chooser is the only recorded call, and the status line
    // still shows the load.
    EXPECT_EQ(dialogs_->calls.size(), 1u);
    EXPECT_EQ(status_text(), "📤 Đã load 1 đơn bán hàng");

    const QString path = QDir::homePath() + "/khong-co/ban.csv";
    dialogs_->answer_save_file(path);
    click("📤 Xuất CSV");
    const auto* error = dialogs_->last();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, "error");
    EXPECT_EQ(error->title, "Lỗi");
    // A path in a missing folder cannot be written. The error names the path, no file appears, and
    // the status line stays on the load message.
    EXPECT_TRUE(error->text.startsWith("❌ Không ghi được tệp:\n" + path + "\n\n")) << error->text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(status_text(), "📤 Đã load 1 đơn bán hàng");
}

TEST_F(InvoiceListScreenTest, ShortcutsReachThePageByName) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1000, 0, 0);
    purchase("HDN-1", "2026-03-01 08:00:00", hai_long_, 1000, 0, 0);
    open("ban");

    // Ctrl+F: the search field takes the focus.
    app().quick_search();
    EXPECT_TRUE(list()->search_field()->hasFocus());
    // The search field is also registered with the app under ban_search_entry.
    EXPECT_EQ(app().field("ban_search_entry"), list()->search_field());

    // Ctrl+S and the header's button: the page's export.
    const QString path = QDir::homePath() + "/ctrl_s.csv";
    dialogs_->answer_save_file(path);
    // Ctrl+S on the window reaches the export of the page being shown.
    QTest::keySequence(&app(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(status_text(), "📤 Đã xuất: ctrl_s.csv");
    ASSERT_TRUE(QFile::exists(path));

    app().navigate_to("nhap");
    EXPECT_EQ(status_text(), "📥 Đã load 1 đơn nhập hàng");
    app().quick_search();
    // On the purchase page the search shortcut focuses that page's own field, registered under the
    // nhap_ name.
    EXPECT_EQ(QApplication::focusWidget(), app().field("nhap_search_entry"));
    dialogs_->answer_save_file(QDir::homePath() + "/nhap.csv");
    app().export_current();
    // The default name follows the page: nhap_hang with the clock's date.
    EXPECT_EQ(dialogs_->last("save_file")->text, csv_export_dir() + "/nhap_hang_2026-03-09.csv");
    EXPECT_EQ(status_text(), "📤 Đã xuất: nhap.csv");
}

TEST_F(InvoiceListScreenTest, ViewOpensTheInvoiceDialogOfTheSelectedRow) {
    sale("HDX-1", "2026-03-01 08:00:00", lan_, 1000, 0, 0);
    const qint64 second = sale("HDX-2", "2026-03-02 08:00:00", lan_, 2000, 0, 0);
    open("ban");

    click("📋 Xem & In");  // no selection: nothing
    EXPECT_EQ(visible_dialog<ui::InvoiceDialog>(), nullptr);
    EXPECT_TRUE(dialogs_->calls.empty());

    select_numbers({"HDX-2", "HDX-1"});
    // With two rows selected, the dialog opens for HDX-2, which is both the top row and the first
    // one selected.
    click("📋 Xem & In");
    ui::InvoiceDialog* dlg = visible_dialog<ui::InvoiceDialog>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->windowTitle().contains("HDX-2")) << dlg->windowTitle().toStdString();
    dlg->close();
    settle();

    // Double click on a row; a row whose invoice was deleted meanwhile is reported, not shown.
    exec(QString("DELETE FROM hoa_don_xuat WHERE id = %1").arg(second));
    select_numbers({"HDX-2"});
    // The deleted invoice is still listed because the page was not reloaded. Opening it finds no
    // invoice, so an error box appears instead of the dialog.
    emit tree()->doubleClicked(tree()->model()->index(find_row(tree(), 0, "HDX-2"), 1));
    EXPECT_EQ(visible_dialog<ui::InvoiceDialog>(), nullptr);
    EXPECT_EQ(dialogs_->last()->kind, "error");
}

TEST_F(InvoiceListScreenTest, NewInvoiceButtonsRunTheDialogsByName) {
    open("ban");
    click("➕ Thêm Đơn Bán");
    EXPECT_NE(visible_dialog<ui::SalesDialog>(), nullptr);
    visible_dialog<ui::SalesDialog>()->close();
    settle();

    // Registering under the name the purchase button runs replaces that operation, so the click is
    // counted instead of opening a dialog.
    app().register_operation("_open_nhap_popup", [this] { ++purchase_dialogs_; });
    app().navigate_to("nhap");
    QPushButton* add = nullptr;
    // The button is found by its accessible name within the nhap page frame.
    for (QPushButton* b : app().page_frame("nhap")->findChildren<QPushButton*>())
        if (b->accessibleName() == "➕ Thêm Đơn Nhập") add = b;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(purchase_dialogs_, 1);
}

}  // namespace
}  // namespace kova
