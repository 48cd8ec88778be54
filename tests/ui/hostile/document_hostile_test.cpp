/*
 * Stores each text from hostile_texts() through the sales, purchase, quotation, returns and
 * cash-book screens. It then checks that each text comes back exactly in the database, the list
 * views, the search results and the exported CSV files, and only in escaped form in printed HTML.
 * Each text is pasted as h.typed and must read back as h.kept. Document numbers are collected in
 * hostile_texts() order, so index i pairs a document with text i. The last test opens a printed
 * invoice in headless chromium and inspects the rendered DOM.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QUrl>
#include <map>

#include "core/store/shop_info.h"
#include "core/store/spreadsheet.h"
#include "core/trading/cart.h"
#include "core/trading/invoice_print.h"
#include "core/trading/postings.h"
#include "ui/hostile/hostile_texts.h"
#include "ui/ledgers/cashbook_page.h"
#include "ui/ledgers/debt_page.h"
#include "ui/trading/invoice_list_page.h"
#include "ui/trading/purchase_dialog.h"
#include "ui/trading/quotation_page.h"
#include "ui/trading/returns_page.h"
#include "ui/trading/sales_fixture.h"

namespace kova {
namespace {

using test::HostileText;
using test::hostile_texts;
using test::paste;
using test::stored_values;

// Inserts a row with the values bound and returns its id.
qint64 insert_row(const QString& sql, const QStringList& values) {
    // Values are bound as text at positions 1, 2, ... in order; the rowid is read from the same
    // connection right after the insert.
    auto db = get_db();
    sql::Statement st(db, sql.toStdString());
    for (int i = 0; i < values.size(); ++i) bind_text(st, i + 1, values[i]);
    st.exec();
    return db.getLastInsertRowid();
}

// One product per text, named by it (codes H0, H1, ...), and one partner per text in `table`.
std::vector<qint64> products_and_partners(const QString& table, const QString& name_column) {
    std::vector<qint64> partners;
    int i = 0;
    for (const HostileText& h : hostile_texts()) {
        // Product codes count up from H0 in hostile_texts() order, each priced 1000 with cost 800
        // and stock 100; the returned partner ids follow the same order.
        insert_row("INSERT INTO san_pham (ma_sp, ten_sp, gia_ban, gia_nhap, ton_kho) VALUES (?, ?, 1000, 800, 100)",
                   {QString("H%1").arg(i++), h.kept});
        // The table and column names are spliced into the SQL, and only the value is bound.
        partners.push_back(insert_row(QString("INSERT INTO %1 (%2) VALUES (?)").arg(table, name_column), {h.kept}));
    }
    return partners;
}

// A label whose text came from the store shows it as typed, never as markup.
void expect_plain_labels(QWidget* root) {
    // Only labels showing "<img" are checked; such a label must use Qt::PlainText so its text is
    // not drawn as rich text.
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->text().contains("<img")) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().left(80).toStdString();
        }
    }
}

// A printed page holds each text escaped and no markup of its own.
void expect_escaped(const QString& html, const QStringList& texts) {
    // The raw markup pieces must not appear at all, and each given text must appear in its
    // html_escape form.
    EXPECT_FALSE(html.contains("<img src=x"));
    EXPECT_FALSE(html.contains("onerror=alert(1)>"));
    for (const QString& t : texts) EXPECT_TRUE(html.contains(html_escape(t))) << t.left(60).toStdString();
}

// The rows of a CSV file by their first field.
std::map<QString, QStringList> csv_rows_by_first_field(const QString& path) {
    std::map<QString, QStringList> out;
    // A later row with the same first field replaces an earlier one.
    for (const QStringList& r : read_excel_csv(path).rows) out[r.value(0)] = r;
    return out;
}

// The list page of a document kind shows partner and note of each document as stored, and its
// export reads back to the same texts.
void expect_listed_and_exported(ui::App& app, test::StrictDialogs& dialogs, const QString& key,
                                const std::vector<QString>& numbers, const QString& home) {
    app.navigate_to(key);
    auto* list = app.page_frame(key)->findChild<ui::InvoiceListPage*>();
    ASSERT_NE(list, nullptr);
    QAbstractItemView* view = list->view();
    // The list must show exactly the saved documents, one row each.
    ASSERT_EQ(view->model()->rowCount(), int(numbers.size()));
    std::map<QString, int> row_of;
    // Column 0 holds the document number, so rows are found by number whatever the sort order.
    for (int r = 0; r < view->model()->rowCount(); ++r) row_of[view->model()->index(r, 0).data().toString()] = r;

    const QString path = home + "/" + key + ".csv";
    // The next save-file dialog answers with this path, so export_current writes there.
    dialogs->answer_save_file(path);
    app.export_current();
    const auto exported = csv_rows_by_first_field(path);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const HostileText& h = hostile_texts()[i];
        SCOPED_TRACE(h.name);
        ASSERT_TRUE(row_of.count(numbers[i]));
        const int r = row_of[numbers[i]];
        // Columns 2 and 8 hold the partner and the note, both in the view and in the CSV.
        EXPECT_EQ(view->model()->index(r, 2).data().toString(), h.kept);
        EXPECT_EQ(view->model()->index(r, 8).data().toString(), h.kept);
        ASSERT_TRUE(exported.count(numbers[i]));
        EXPECT_EQ(exported.at(numbers[i]).value(2), h.kept);
        EXPECT_EQ(exported.at(numbers[i]).value(8), h.kept);
    }
}

// Every template prints the partner, the product and the note of each document escaped.
void expect_printed_escaped(DocKind kind, const std::vector<QString>& numbers) {
    for (size_t i = 0; i < numbers.size(); ++i) {
        const HostileText& h = hostile_texts()[i];
        SCOPED_TRACE(h.name);
        const auto doc = load_invoice_print(kind, numbers[i]);
        ASSERT_TRUE(doc.has_value());
        // A quotation's print data carries no note, so ghichu is empty for it.
        EXPECT_EQ(doc->ghichu, kind == DocKind::Quotation ? QString() : h.kept) << "a quotation prints no note";
        EXPECT_EQ(doc->partner, h.kept);
        // Every template from 1 to K80_TEMPLATE is rendered on A4 and checked.
        for (int t = 1; t <= K80_TEMPLATE; ++t) {
            SCOPED_TRACE(t);
            expect_escaped(generate_invoice_html(*doc, t, "A4"), {h.kept});
        }
    }
}

void make_shop_profile_hostile() {
    auto info = get_shop_info();
    // Shop profile fields also go into printed pages, so they get markup, quotes with an
    // ampersand, and a formula-like footer.
    info["ten_cua_hang"] = "<img src=x onerror=alert(1)>";
    info["dia_chi"] = QString::fromUtf8("Nhà \"Hạnh\" & 'Phúc'");
    info["footer"] = "=cmd|' /C calc'!A0";
    save_shop_info(info);
}

// ---------------------------------------------------------------- sales and purchases

class HostileSalesTest : public test::SalesDialogTest {};

TEST_F(HostileSalesTest, NotesAndNamesAreStoredListedExportedAndPrintedLiterally) {
    const std::vector<qint64> customers = products_and_partners("khach_hang", "ten_kh");
    make_shop_profile_hostile();
    ui::SalesDialog& d = open_dialog();
    std::vector<QString> numbers;
    int i = 0;
    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        add_code(QString("H%1").arg(i), "1");
        // The combo text "id: name" picks the customer inserted for this text.
        d.customer_combo()->setCurrentText(QString("%1: %2").arg(customers[size_t(i++)]).arg(h.kept));
        paste(entry("Ghi chú"), h.typed);
        EXPECT_EQ(entry("Ghi chú")->text(), h.kept);
        press("💾 Lưu");
        // No message box or other dialog call may follow a save.
        EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
        numbers.push_back(text("SELECT ma_hd FROM hoa_don_xuat ORDER BY id DESC LIMIT 1"));
        EXPECT_EQ(stored_values("hoa_don_xuat", "ghi_chu", "ma_hd", numbers.back()), QStringList{h.kept});
        // Exactly one invoice is added per save.
        EXPECT_EQ(text("SELECT COUNT(*) FROM hoa_don_xuat"), QString::number(numbers.size()));
    }
    expect_plain_labels(&d);
    d.close();
    settle();

    expect_listed_and_exported(app(), dialogs_, "ban", numbers, home());
    expect_printed_escaped(DocKind::Sales, numbers);

    // The unpaid sales are debts: named as stored, found literally, exported and printed escaped.
    app().navigate_to("debt");
    ui::DebtTab* debts = app().page_frame("debt")->findChild<ui::DebtPage*>()->customers();
    QAbstractItemView* view = debts->view();
    ASSERT_EQ(rows(view), int(numbers.size()));
    // Searching "%" must match only the customer literally named "%", so it does not act as a
    // wildcard.
    debts->search_field()->setText("%");
    EXPECT_EQ(rows(view), 1);
    EXPECT_EQ(cell(view, 0, 1), "%");
    debts->search_field()->setText("");
    const QString path = home() + "/cong_no.csv";
    dialogs_->answer_save_file(path);
    press(debts, "📤 Xuất Excel");
    QStringList exported;
    for (const QStringList& r : read_excel_csv(path).rows) exported << r.value(1);
    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        EXPECT_TRUE(exported.contains(h.kept));
        const int r = find_row(view, 1, h.kept);
        ASSERT_GE(r, 0);
        select(view, {r});
        // Each receipt is written to a file and opened in the browser. The last opened path is
        // read back and checked for both this text and the shop name.
        press(debts, "📋 In biên lai");
        ASSERT_FALSE(dialogs_->browser_opens().empty());
        QFile receipt(dialogs_->browser_opens().back());
        ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
        expect_escaped(QString::fromUtf8(receipt.readAll()), {h.kept, "<img src=x onerror=alert(1)>"});
    }
    // Template 1 must also print the shop name, address and footer escaped.
    expect_escaped(generate_invoice_html(*load_invoice_print(DocKind::Sales, numbers[0]), 1, "A4"),
                   {"<img src=x onerror=alert(1)>", QString::fromUtf8("Nhà \"Hạnh\" & 'Phúc'"), "=cmd|' /C calc'!A0"});
}

class HostilePurchaseTest : public test::DocumentDialogTest<ui::PurchaseDialog> {};

TEST_F(HostilePurchaseTest, NotesAndSupplierNamesAreStoredListedExportedAndPrintedLiterally) {
    const std::vector<qint64> suppliers = products_and_partners("nha_cung_cap", "ten_ncc");
    ui::PurchaseDialog& d = open_document("_open_nhap_popup", "nhap_popup");
    std::vector<QString> numbers;
    int i = 0;
    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        d.quantity_box()->set_text("1");
        d.price_field()->setText("800");
        d.search_field()->set(QString("H%1").arg(i));
        // Return in the search field adds product H<i> with the quantity and price set just
        // before.
        QTest::keyClick(d.search_field()->line_edit(), Qt::Key_Return);
        d.supplier_combo()->setCurrentText(QString("%1: %2").arg(suppliers[size_t(i++)]).arg(h.kept));
        paste(entry("Ghi chú"), h.typed);
        press("💾 Lưu");
        EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
        numbers.push_back(text("SELECT ma_hd FROM hoa_don_nhap ORDER BY id DESC LIMIT 1"));
        EXPECT_EQ(stored_values("hoa_don_nhap", "ghi_chu", "ma_hd", numbers.back()), QStringList{h.kept});
    }
    // One purchase per text.
    ASSERT_EQ(count("hoa_don_nhap"), qint64(hostile_texts().size()));
    expect_plain_labels(&d);
    d.close();
    settle();

    expect_listed_and_exported(app(), dialogs_, "nhap", numbers, home());
    expect_printed_escaped(DocKind::Purchase, numbers);
}

// ---------------------------------------------------------------- quotations and returns

class HostileDocumentPageTest : public test::PageTest {};

TEST_F(HostileDocumentPageTest, QuotationNotesAndCustomerNamesAreStoredListedAndPrintedLiterally) {
    const std::vector<qint64> customers = products_and_partners("khach_hang", "ten_kh");
    open("quotation");
    auto* page_widget = app().findChild<ui::QuotationPage*>("quotation_page");
    ASSERT_NE(page_widget, nullptr);
    std::vector<QString> numbers;
    int i = 0;
    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        click("➕ Tạo Báo Giá Mới");
        auto* d = visible_dialog<ui::QuotationDialog>();
        ASSERT_NE(d, nullptr);
        d->customer_combo()->setCurrentText(QString("%1: %2").arg(customers[size_t(i)]).arg(h.kept));
        d->product_field()->set(QString("H%1").arg(i++));
        d->quantity_box()->set_text("1");
        d->price_field()->setText("1000");
        // The line is added before the note is pasted and the quotation saved.
        press(d, "➕ Thêm");
        paste(d->note_field(), h.typed);
        expect_plain_labels(d);
        press(d, "💾 Lưu Báo Giá");
        settle();
        numbers.push_back(text("SELECT ma_bg FROM bao_gia ORDER BY id DESC LIMIT 1"));
        EXPECT_EQ(stored_values("bao_gia", "ghi_chu", "ma_bg", numbers.back()), QStringList{h.kept});
        // The customer name is stored with the quotation as kh_ten.
        EXPECT_EQ(stored_values("bao_gia", "kh_ten", "ma_bg", numbers.back()), QStringList{h.kept});
    }
    QAbstractItemView* list = page_widget->list_view();
    ASSERT_EQ(rows(list), int(hostile_texts().size()));
    for (size_t k = 0; k < numbers.size(); ++k) {
        const int r = find_row(list, 0, numbers[k]);
        ASSERT_GE(r, 0);
        // Column 2 of the quotation list holds the customer name.
        EXPECT_EQ(cell(list, r, 2), hostile_texts()[k].kept);
    }
    expect_printed_escaped(DocKind::Quotation, numbers);
}

TEST_F(HostileDocumentPageTest, ReturnNotesAreStoredAndListedLiterally) {
    const std::vector<qint64> customers = products_and_partners("khach_hang", "ten_kh");
    std::vector<QString> sales;
    for (size_t i = 0; i < hostile_texts().size(); ++i) {
        SaleInput in;
        // Sales are saved directly through save_sale, one per text, each to the customer named by
        // that text.
        in.cart = {make_cart_line(text(QString("SELECT id FROM san_pham WHERE ma_sp = 'H%1'").arg(i)).toLongLong(),
                                  QString("H%1").arg(i), "x", 1, 1000, 0)};
        in.customer = Partner{customers[i], hostile_texts()[i].kept};
        sales.push_back(save_sale(in).ma_hd);
    }
    open("returns");
    auto* returns = app().findChild<ui::ReturnsPage*>("returns_page");
    ASSERT_NE(returns, nullptr);
    // Tab index 1 holds the customer returns.
    returns->notebook()->setCurrentIndex(1);
    for (size_t i = 0; i < sales.size(); ++i) {
        const HostileText& h = hostile_texts()[i];
        SCOPED_TRACE(h.name);
        click("➕ Tạo Phiếu Trả KH");
        auto* d = visible_dialog<ui::CustomerReturnDialog>();
        ASSERT_NE(d, nullptr);
        // Picks the combo entry whose text starts with this sale's number.
        d->invoice_combo()->setCurrentIndex(d->invoice_combo()->findText(sales[i], Qt::MatchStartsWith));
        press(d, "🔄 Tải SP từ đơn bán");
        paste(d->note_field(), h.typed);
        expect_plain_labels(d);
        press(d, "💾 Lưu phiếu trả");
        settle();
        // Only the first two '|' fields of the last box are compared: its kind and the check mark.
        EXPECT_EQ(last_box().section('|', 0, 1), "info|✅");
        // Here the note and the customer name are the same text, so looking the return up by note
        // must give that customer name.
        EXPECT_EQ(stored_values("phieu_tra_ban", "kh_ten", "ghi_chu", h.kept), QStringList{h.kept});
    }
    QAbstractItemView* list = returns->customers()->list_view();
    ASSERT_EQ(rows(list), int(sales.size()));
    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        // Column 6 holds the note and column 2 the customer.
        const int r = find_row(list, 6, h.kept);
        ASSERT_GE(r, 0);
        EXPECT_EQ(cell(list, r, 2), h.kept);
    }
}

// ---------------------------------------------------------------- cash book

TEST_F(HostileDocumentPageTest, CashNotesAreStoredShownSearchedLiterallyExportedAndPrintedEscaped) {
    make_shop_profile_hostile();
    open("cashbook");
    auto* p = page()->findChild<ui::CashBookPage*>();
    ASSERT_NE(p, nullptr);
    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        ui::CashEntryDialog* add = p->add();
        ASSERT_NE(add, nullptr);
        add->amount_field()->setText("1000");
        paste(add->note_field(), h.typed);
        // Return in the amount field submits the entry dialog, which then closes.
        QTest::keyClick(add->amount_field(), Qt::Key_Return);
        EXPECT_FALSE(add->isVisible());
        EXPECT_EQ(stored_values("thu_chi", "ghi_chu", "ghi_chu", h.kept), QStringList{h.kept});
    }
    QAbstractItemView* view = p->view();
    ASSERT_EQ(rows(view), int(hostile_texts().size()));
    for (const HostileText& h : hostile_texts()) EXPECT_GE(find_row(view, 5, h.kept), 0) << h.name;

    // For each typed wildcard, the shown notes must be exactly the kept texts that contain that
    // character.
    for (const QString needle : {"%", "_"}) {
        SCOPED_TRACE(needle.toStdString());
        p->search_field()->setText(needle);
        QStringList shown_notes;
        for (int r = 0; r < rows(view); ++r) shown_notes << cell(view, r, 5);
        shown_notes.sort();
        QStringList want = test::kept_holding(needle);
        want.sort();
        EXPECT_EQ(shown_notes, want) << "typed wildcards match themselves only";
    }
    p->search_field()->setText("");

    const QString path = home() + "/so_quy.csv";
    dialogs_->answer_save_file(path);
    click("📤 Xuất CSV");
    QStringList exported;
    // Column 5 of the CSV holds the note.
    for (const QStringList& r : read_excel_csv(path).rows) exported << r.value(5);
    for (const HostileText& h : hostile_texts()) EXPECT_TRUE(exported.contains(h.kept)) << h.name;

    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        select(view, {find_row(view, 5, h.kept)});
        // Each cash slip is printed to a file opened in the browser; the last path is read back.
        click("🧾 In phiếu");
        ASSERT_FALSE(dialogs_->browser_opens().empty());
        QFile page_file(dialogs_->browser_opens().back());
        ASSERT_TRUE(page_file.open(QIODevice::ReadOnly));
        expect_escaped(QString::fromUtf8(page_file.readAll()), {h.kept, "<img src=x onerror=alert(1)>"});
    }
}

// ---------------------------------------------------------------- a real browser

// The printed page, opened in a headless browser without network, shows the texts as text: the
// document holds no element that came from the store.
TEST_F(HostileDocumentPageTest, ABrowserShowsThePrintedTextsAsText) {
    const QString browser = QStandardPaths::findExecutable("chromium");
    // The test is skipped, not failed, when chromium is missing, does not start within 20 s, or
    // does not finish within 120 s.
    if (browser.isEmpty()) GTEST_SKIP() << "no chromium on this machine";
    const std::vector<qint64> customers = products_and_partners("khach_hang", "ten_kh");
    make_shop_profile_hostile();
    SaleInput in;
    // The same markup goes into the product name, the customer and the note, next to the shop name
    // set above.
    in.cart = {make_cart_line(text("SELECT id FROM san_pham WHERE ma_sp = 'H1'").toLongLong(), "H1",
                              "<img src=x onerror=alert(1)>", 1, 1000, 0)};
    in.customer = Partner{customers[1], "<img src=x onerror=alert(1)>"};
    in.note = "<img src=x onerror=alert(1)>";
    const QString number = save_sale(in).ma_hd;
    const QString path = home() + "/hd.html";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(generate_invoice_html(*load_invoice_print(DocKind::Sales, number), 1, "A4").toUtf8());
    f.close();

    QProcess p;
    // No proxy and a resolver that maps every host to not-found keep the page offline; --dump-dom
    // prints the DOM to stdout after the page loads.
    p.start(browser, {"--headless", "--no-sandbox", "--disable-gpu", "--no-proxy-server",
                      "--host-resolver-rules=MAP * ~NOTFOUND", "--user-data-dir=" + home() + "/chromium",
                      "--dump-dom", QUrl::fromLocalFile(path).toString()});
    if (!p.waitForStarted(20000)) GTEST_SKIP() << "chromium did not start";
    if (!p.waitForFinished(120000)) {
        // A hung browser is killed and waited for before the test skips.
        p.kill();
        p.waitForFinished();
        GTEST_SKIP() << "chromium did not finish";
    }
    const QString dom = QString::fromUtf8(p.readAllStandardOutput());
    // A complete DOM contains </html>; if it is missing, stderr is shown.
    ASSERT_TRUE(dom.contains("</html>")) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(dom.contains("<img")) << "no image element: the shop has no logo and no text became one";
    EXPECT_GE(dom.count("&lt;img src=x onerror=alert(1)&gt;"), 4) << "shop name, customer, product and note";
}

}  // namespace
}  // namespace kova
