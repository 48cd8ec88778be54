/*
 * Tests the quotation page against a seeded database holding two products, A with 10 % VAT, and
 * one customer. Quotations are made through the page's dialog, then previewed and printed,
 * converted to sales, deleted, and pushed into failing stores with SQLite triggers. Results are
 * read from the list model, the recorded message calls and SQL. make_quotation is the shared
 * starting point, so later totals follow from its fixed lines and 10 % discount.
 */
#include <QFile>

#include "ui/masterdata/page_fixture.h"
#include "ui/shell/autocomplete.h"
#include "ui/trading/invoice_dialog.h"
#include "ui/trading/quotation_page.h"

namespace kova {
namespace {

class QuotationPageTest : public test::PageTest {
protected:
    // Both products start with 10 in stock and only A gets VAT. Lan's id is read back as the
    // highest customer id.
    void SetUp() override {
        PageTest::SetUp();
        a_ = add_product("A", "Áo", 50000, 10);
        b_ = add_product("B", "Bút", 20000, 10);
        exec(QString("UPDATE san_pham SET thue_vat = 10 WHERE id = %1").arg(a_));
        exec("INSERT INTO khach_hang (ten_kh) VALUES ('Lan')");
        lan_ = text("SELECT MAX(id) FROM khach_hang").toLongLong();
    }
    ui::QuotationPage& page_widget() { return *app().findChild<ui::QuotationPage*>("quotation_page"); }
    ui::QuotationDialog* open_dialog() {
        open("quotation");
        click("➕ Tạo Báo Giá Mới");
        return visible_dialog<ui::QuotationDialog>();
    }
    static void add_line(ui::QuotationDialog* d, const QString& code, const QString& qty, const QString& price) {
        d->product_field()->set(code);
        d->quantity_box()->set_text(qty);
        d->price_field()->setText(price);
        press(d, "➕ Thêm");
    }
    // A quotation for Lan: A 2 × 50,000 and B 1 × 15,000, 10 % off, saved from the dialog.
    QString make_quotation(const QString& qty_a = "2") {
        ui::QuotationDialog* d = open_dialog();
        EXPECT_NE(d, nullptr);
        d->customer_combo()->setCurrentText(QString("%1: Lan").arg(lan_));
        // Price 0 takes the product's own price, so A goes in at 50,000.
        add_line(d, "A", qty_a, "0");
        // No quantity is typed for B, because the box is back at 1 after the previous add.
        d->product_field()->set("B");
        d->price_field()->setText("15000");
        QTest::keyClick(d->product_field()->line_edit(), Qt::Key_Return);  // Enter adds too
        d->discount_field()->setText("10");
        // Goods are 115,000, less 10 % = 11,500. A's VAT on its discounted amount is 9,000, so the
        // total is 112,500.
        press(d, "💾 Lưu Báo Giá");
        settle();
        return text("SELECT ma_bg FROM bao_gia ORDER BY id DESC LIMIT 1");
    }
    QAbstractItemView* list() { return page_widget().list_view(); }

    qint64 a_ = 0, b_ = 0, lan_ = 0;
};

// An unparsable quantity or price is dropped silently, and an unknown code gets an error box. A
// second add of A at another price makes a separate line.
TEST_F(QuotationPageTest, DialogAddsLinesAndSaves) {
    ui::QuotationDialog* d = open_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "📋 Tạo Báo Giá");
    EXPECT_EQ(d->customer_combo()->currentText(), "0: Khách lẻ");
    EXPECT_EQ(d->expiry_field()->text(), "2026-03-16");
    EXPECT_EQ(d->total_label()->text(), "");

    // What does not parse adds nothing and says nothing.
    add_line(d, "A", "x", "");
    add_line(d, "A", "1", "abc");
    EXPECT_TRUE(d->cart().empty());
    EXPECT_TRUE(dialogs_->calls.empty());
    add_line(d, "ZZ", "1", "");
    EXPECT_EQ(last_box(), "error|Lỗi|❌ Không tìm thấy 'ZZ'!");

    add_line(d, "A", "3", "0");
    add_line(d, "A", "1", "15000");
    EXPECT_EQ(d->cart_model()->values(1).join('|'), "2|A|Áo|1|15,000 VNĐ|15,000 VNĐ");
    // A carries 10 % VAT: the totals show it as an invoice does, and follow the discount as typed.
    EXPECT_EQ(d->total_label()->text(), "Tổng tiền hàng: 165,000 VNĐ | Tổng tiền thuế: 16,500 VNĐ\nTổng: 181,500 VNĐ | 2 món");
    EXPECT_EQ(d->quantity_box()->text(), "1");
    EXPECT_EQ(d->price_field()->text(), "");
    d->discount_field()->setText("10");
    // 10 % off removes 16,500 and scales the VAT to 14,850, so 165,000 − 16,500 + 14,850 =
    // 163,350.
    EXPECT_EQ(d->total_label()->text(),
              "Tổng tiền hàng: 165,000 VNĐ | Giảm giá: -16,500 VNĐ | Tổng tiền thuế: 14,850 VNĐ\nTổng: 163,350 VNĐ | 2 món");
    d->discount_field()->setText("0");
    select(d->cart_view(), {0});
    press(d, "🗑️ Xóa dòng");
    // With row 0 gone only the 15,000 line is left: 1,500 VAT, 16,500 total.
    EXPECT_EQ(d->total_label()->text(), "Tổng tiền hàng: 15,000 VNĐ | Tổng tiền thuế: 1,500 VNĐ\nTổng: 16,500 VNĐ | 1 món");

    press(d, "💾 Lưu Báo Giá");
    settle();
    EXPECT_EQ(last_box(), "info|✅|Đã tạo báo giá BG-2026-03-09-0001");
    EXPECT_EQ(visible_dialog<ui::QuotationDialog>(), nullptr);
    ASSERT_EQ(rows(list()), 1);
    EXPECT_EQ(page_widget().list_model()->values(0),
              (QStringList{"BG-2026-03-09-0001", "2026-03-09", "Khách lẻ", "16,500 VNĐ", "2026-03-16", "📄 Mới"}));
    // Saving a quotation writes no sale and leaves stock untouched.
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_EQ(text("SELECT ton_kho FROM san_pham WHERE ma_sp = 'A'"), "10");
}

TEST_F(QuotationPageTest, AQuotationsLifePrintConvertAndDeleteTheSale) {
    const QString ma_bg = make_quotation();
    ASSERT_EQ(ma_bg, "BG-2026-03-09-0001");
    select(list(), {0});

    ui::InvoiceDialog* preview = page_widget()._bg_view();
    ASSERT_NE(preview, nullptr);
    preview->print_on("A4");
    ASSERT_EQ(dialogs_->browser_opens().size(), 1u);
    QFile page(dialogs_->browser_opens().front());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains("BÁO GIÁ"));
    EXPECT_TRUE(html.contains(ma_bg));
    EXPECT_TRUE(html.contains("Khách hàng"));
    EXPECT_TRUE(html.contains("Lan"));
    // The offer's VAT and total, as the sale below will charge them.
    EXPECT_TRUE(html.contains("9,000 VNĐ"));
    EXPECT_TRUE(html.contains("112,500 VNĐ"));
    const auto* vat = preview->findChild<QLabel*>("total_vat");
    EXPECT_EQ(vat ? vat->text() : QString("<none>"), "9,000 VNĐ");
    EXPECT_EQ(cell(list(), 0, 3), "112,500 VNĐ");
    preview->close();
    settle();

    click("📤 Chuyển Đơn Bán");
    EXPECT_EQ(last_box(), "info|✅|Đã tạo đơn bán HDX-2026-03-09-0001 từ báo giá " + ma_bg);
    EXPECT_EQ(status_text(), "✅ Đã tạo đơn bán HDX-2026-03-09-0001 từ báo giá " + ma_bg);
    EXPECT_EQ(cell(list(), 0, 5), "✅ Đã duyệt");
    // Booked like an unpaid sale: VAT of A, the discount, the debt and the stock.
    EXPECT_EQ(text("SELECT ma_hd || '|' || kh_id || '|' || tong_tien || '|' || giam_gia || '|' || tien_thue || '|' || "
                   "da_thanh_toan || '|' || ghi_chu FROM hoa_don_xuat"),
              QString("HDX-2026-03-09-0001|%1|103500.0|11500.0|9000.0|0.0|Từ báo giá %2").arg(lan_).arg(ma_bg));
    EXPECT_EQ(text("SELECT ghi_chu || '|' || so_tien || '|' || trang_thai FROM cong_no"),
              "HĐ HDX-2026-03-09-0001|112500.0|chua_tra");
    EXPECT_EQ(text("SELECT group_concat(ton_kho) FROM san_pham"), "8,9");

    // Converted already: "no" changes nothing, "yes" makes a second sale.
    dialogs_->answer_yes_no(false);
    click("📤 Chuyển Đơn Bán");
    EXPECT_EQ(last_box(), "ask_yes_no|⚠️ Xác nhận|Báo giá này đã được chuyển thành hóa đơn. Tạo thêm hóa đơn?");
    EXPECT_EQ(count("hoa_don_xuat"), 1);
    dialogs_->answer_yes_no(true);
    click("📤 Chuyển Đơn Bán");
    EXPECT_EQ(count("hoa_don_xuat", "ma_hd = 'HDX-2026-03-09-0002'"), 1);

    // The sale stands in the sales list with its debt and goes like any other.
    app().navigate_to("ban");
    QWidget* ban = app().page_frame("ban");
    QAbstractItemView* sales = named_in<QAbstractItemView>(ban, "Danh sách bán hàng");
    ASSERT_NE(sales, nullptr);
    const int r = find_row(sales, 0, "HDX-2026-03-09-0001");
    ASSERT_GE(r, 0);
    select(sales, {r});
    dialogs_->answer_yes_no(true);
    press(ban, "🗑️ Xóa");
    EXPECT_EQ(count("hoa_don_xuat"), 1);
    EXPECT_EQ(count("cong_no"), 1);
    EXPECT_EQ(text("SELECT group_concat(ton_kho) FROM san_pham"), "8,9");  // 6,8 → back by one sale

    app().navigate_to("quotation");
    select(list(), {0});
    dialogs_->answer_yes_no(true);
    // Deleting the quotation removes its lines as well.
    click("🗑️ Xóa");
    EXPECT_EQ(rows(list()), 0);
    EXPECT_EQ(count("bao_gia") + count("chi_tiet_bg"), 0);
    EXPECT_EQ(count("hoa_don_xuat"), 1);  // the other sale stays
}

// The add row takes the quantities the sales dialog takes, up to the same limit and refused above it
// with the same message.
TEST_F(QuotationPageTest, QuantitiesGoAsFarAsInTheSalesDialog) {
    ui::QuotationDialog* d = open_dialog();
    ASSERT_NE(d, nullptr);
    // Quantities far above stock are accepted. 1,000,000,000 is the largest allowed, and one more
    // is refused.
    add_line(d, "B", "25000", "");
    ASSERT_EQ(d->cart().size(), 1u);
    EXPECT_EQ(d->cart().at(0).so_luong, 25000);
    add_line(d, "B", "1000000000", "");
    EXPECT_EQ(d->cart().size(), 2u);
    add_line(d, "B", "1000000001", "");
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Số lượng tối đa là 1,000,000,000!");
    EXPECT_EQ(d->cart().size(), 2u);
    // The "+" button stops where the sales dialog's does.
    d->quantity_box()->set_text("9999");
    // The step button stops at 9999, well below the typed limit.
    d->quantity_box()->step_up();
    EXPECT_EQ(d->quantity_box()->text(), "9999");
    d->close();
}

// 11 of A against 10 in stock is refused with the sales message, and the quotation keeps its
// status.
TEST_F(QuotationPageTest, ConversionBeyondStockIsRefusedAsASaleIs) {
    make_quotation("11");
    select(list(), {0});
    click("📤 Chuyển Đơn Bán");
    EXPECT_EQ(last_box(), "error|⚠️ Không đủ hàng|'Áo' chỉ còn 10 (cần 11)!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ.");
    EXPECT_EQ(count("hoa_don_xuat") + count("cong_no"), 0);
    EXPECT_EQ(cell(list(), 0, 5), "📄 Mới");
}

TEST_F(QuotationPageTest, StoreFailuresShowLoiAndChangeNothing) {
    const QString ma_bg = make_quotation();
    // The trigger makes the conversion's status update fail. The test expects no sale, debt or
    // stock change to remain afterwards.
    exec("CREATE TRIGGER frozen BEFORE UPDATE ON bao_gia BEGIN SELECT RAISE(ABORT, 'locked rows'); END");
    select(list(), {0});
    click("📤 Chuyển Đơn Bán");
    ASSERT_NE(dialogs_->last(), nullptr);
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last()->text.contains("locked rows")) << last_box().toStdString();
    EXPECT_EQ(count("hoa_don_xuat") + count("cong_no"), 0);
    EXPECT_EQ(text("SELECT group_concat(ton_kho) FROM san_pham"), "10,10");

    // Failing line inserts must leave no new quotation header, and the dialog stays open with its
    // cart for another try.
    exec("CREATE TRIGGER no_lines BEFORE INSERT ON chi_tiet_bg BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    click("➕ Tạo Báo Giá Mới");
    ui::QuotationDialog* d = visible_dialog<ui::QuotationDialog>();
    ASSERT_NE(d, nullptr);
    add_line(d, "B", "1", "");
    press(d, "💾 Lưu Báo Giá");
    settle();
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_EQ(visible_dialog<ui::QuotationDialog>(), d);
    EXPECT_EQ(d->cart().size(), 1u);
    EXPECT_EQ(count("bao_gia"), 1);
    EXPECT_EQ(text("SELECT ma_bg FROM bao_gia"), ma_bg);
    d->close();
}

}  // namespace
}  // namespace kova
