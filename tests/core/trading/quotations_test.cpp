/*
 * Tests the quotation workflow: pricing cart lines from typed code, quantity and price, showing
 * totals, saving a quotation, listing quotations, and converting one into an unpaid sales invoice.
 * The fixture adds two products and a customer, and each test saves through the quote helper.
 * Tests then read rows back from the quotation, invoice, stock and debt tables. Refusals and store
 * failures are checked against a snapshot of the whole store, so a refused or failed call must
 * leave every table as it was. A quotation can be converted more than once, and each conversion
 * books a new invoice with the next number.
 */
#include "core/trading/quotations.h"

#include "core/store/sql.h"
#include "core/trading/invoice_print.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/postings.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

class QuotationsTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // A sells at 50000 with 30 in stock and carries 10 % VAT, as later tests show (stock 30
        // falls to 20 after selling 10). B has no VAT.
        a = add_product("A", "Áo thun", 50000, 30, 10);
        b = add_product("B", "Bút bi", 20000, 30, 0);
        kh = add_customer("Chị Lan");
    }
    // Expiry and note are padded with spaces so the stored, trimmed values show that the save
    // trims them. The default choice "0: Khách lẻ" is the walk-in customer, stored with a NULL
    // kh_id.
    QuotationSaved quote(const Cart& cart, const QString& discount = "0", const QString& customer = "0: Khách lẻ") {
        QuotationInput in;
        in.cart = cart;
        in.customer_choice = customer;
        in.discount = discount;
        in.expiry = " 2025-03-08 ";
        in.note = " gửi anh Ba ";
        return save_quotation(in);
    }
    // The store with the quotation tables, to show that a refusal changed nothing.
    static QStringList whole_store() {
        return dump_store() + rows("SELECT * FROM bao_gia ORDER BY id") + rows("SELECT * FROM chi_tiet_bg ORDER BY id");
    }
    // Builds a choice string in the same "id: name" form. The save resolves the number before the
    // colon, and an unknown number is refused (see SaveRefusals).
    QString lan() const { return QString("%1: Chị Lan").arg(kh); }

    qint64 a = 0, b = 0, kh = 0;
};

TEST_F(QuotationsTest, AddLinePricesAndIgnoresWhatDoesNotParse) {
    struct Case {
        const char* code;
        const char* qty;
        const char* price;
        const char* line;  // "ma|ten|sl|don_gia|thanh_tien", or "" when nothing is added
    };
    const Case cases[] = {
        {"A", "2", "0", "A|Áo thun|2|50000|100000"},       // 0 takes the sale price
        {" A ", "", "", "A|Áo thun|1|50000|50000"},        // empty quantity is 1
        {"B", "3", "15000", "B|Bút bi|3|15000|45000"},     // a typed price is the unit price
        {"", "1", "100", ""},
        {"A", "0", "100", ""},
        {"A", "1.5", "100", ""},
        {"A", "x", "100", ""},
        {"A", "1", "abc", ""},
        {"A", "1", "-5", ""},
    };
    for (const Case& c : cases) {
        Cart cart;
        const bool added = add_quotation_line(cart, c.code, c.qty, c.price);
        // A line is expected exactly when the case gives a non-empty expected line. Empty, zero,
        // fractional, non-numeric or negative input adds nothing and raises no refusal.
        EXPECT_EQ(added, QString(c.line) != "") << c.code << "/" << c.qty << "/" << c.price;
        if (!added) {
            EXPECT_TRUE(cart.empty());
            continue;
        }
        ASSERT_EQ(cart.size(), 1u);
        EXPECT_EQ(QString("%1|%2|%3|%4|%5")
                      .arg(cart[0].ma_sp, cart[0].ten_sp)
                      .arg(cart[0].so_luong)
                      .arg(cart[0].don_gia)
                      .arg(cart[0].thanh_tien),
                  c.line);
    }
    // Adding the same product twice gives two separate lines rather than one line with a larger
    // quantity.
    Cart cart;
    add_quotation_line(cart, "A", "1", "");
    add_quotation_line(cart, "A", "1", "");
    EXPECT_EQ(cart.size(), 2u);  // twice the product, two lines
    // The totals as an invoice shows them: VAT and discount when there are any.
    EXPECT_EQ(quotation_total_text(cart), "Tổng tiền hàng: 100,000 VNĐ | Tổng tiền thuế: 10,000 VNĐ\nTổng: 110,000 VNĐ | 2 món");
    // 10 % off 100000 is 10000. VAT is then taken on the discounted 90000, giving 9000, so the
    // total is 99000.
    EXPECT_EQ(quotation_total_text(cart, "10"),
              "Tổng tiền hàng: 100,000 VNĐ | Giảm giá: -10,000 VNĐ | Tổng tiền thuế: 9,000 VNĐ\nTổng: 99,000 VNĐ | 2 món");
    // For display an unparsable discount counts as no discount. Only the save refuses it.
    EXPECT_EQ(quotation_total_text(cart, "abc"), quotation_total_text(cart));  // the save refuses it
    Cart plain;
    add_quotation_line(plain, "B", "2", "");
    // With no VAT and no discount, only the single total line is shown.
    EXPECT_EQ(quotation_total_text(plain), "Tổng: 40,000 VNĐ | 1 món");
    // 25 % of 40000 is 10000, so 30000 is due. No VAT part appears because B carries none.
    EXPECT_EQ(quotation_total_text(plain, "25"), "Tổng tiền hàng: 40,000 VNĐ | Giảm giá: -10,000 VNĐ\nTổng: 30,000 VNĐ | 1 món");
    EXPECT_EQ(quotation_total_text({}), "");
    // An unknown product code is the one input that raises a refusal instead of being silently
    // ignored.
    const Refusal r = refusal_of([&] { add_quotation_line(cart, "ZZ", "1", ""); });
    EXPECT_EQ(r.title, "Lỗi");
    EXPECT_EQ(r.text, "❌ Không tìm thấy 'ZZ'!");
    // Matches the expiry the helper passes, seven days after the 2025-03-01 that saved rows carry.
    EXPECT_EQ(default_expiry(), "2025-03-08");
}

TEST_F(QuotationsTest, SaveWritesTheQuotationAndNothingElse) {
    const QStringList before = dump_store();
    const QuotationSaved q = quote({line(a, 2, 50000), line(b, 1, 15000)}, "10", lan());
    // Numbers follow the pattern BG-date-sequence, with the sequence starting at 0001 for the day.
    EXPECT_EQ(q.ma_bg, "BG-2025-03-01-0001");
    EXPECT_EQ(q.message, "Đã tạo báo giá BG-2025-03-01-0001");
    // tong_tien 115000 is the goods before discount (100000 + 15000). giam_gia keeps the percent,
    // 10, and the status starts as moi.
    EXPECT_EQ(rows("SELECT ma_bg, kh_id, kh_ten, tong_tien, giam_gia, ngay_het_han, ghi_chu, trang_thai FROM bao_gia"),
              QStringList{QString("BG-2025-03-01-0001|%1|Chị Lan|115000|10|2025-03-08|gửi anh Ba|moi").arg(kh)});
    // Each line stores its own VAT rate and tax. A gives 10 % of 100000 = 10000, and B has none.
    EXPECT_EQ(rows("SELECT sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien, vat_pct, tien_thue FROM chi_tiet_bg ORDER BY id"),
              (QStringList{QString("%1|A|Áo thun|2|50000|100000|10|10000").arg(a),
                           QString("%1|B|Bút bi|1|15000|15000|0|0").arg(b)}));
    // What the offer charges: 10 % off goods and VAT alike.
    EXPECT_EQ(rows("SELECT tien_thue, ROUND(thue_vat, 4) FROM bao_gia"), QStringList{"9000|8.6957"});
    EXPECT_EQ(dump_store(), before);  // stock, invoices, debts and cash untouched

    quote({line(b, 1, 20000)});
    // The walk-in choice stores NULL for kh_id and the name Khách lẻ.
    EXPECT_EQ(rows("SELECT kh_id, kh_ten FROM bao_gia ORDER BY id DESC LIMIT 1"), QStringList{"NULL|Khách lẻ"});
    std::vector<QuotationRow> list = list_quotations();
    ASSERT_EQ(list.size(), 2u);
    // The list is newest first.
    EXPECT_EQ(list[0].texts.at(0), "BG-2025-03-01-0002");
    // The listed total 112,500 is the discounted goods 103500 plus the 9000 tax.
    EXPECT_EQ(list[1].texts, (QStringList{"BG-2025-03-01-0001", "2025-03-01", "Chị Lan", "112,500 VNĐ",
                                          "2025-03-08", "📄 Mới"}));
}

TEST_F(QuotationsTest, SaveRefusals) {
    struct Case {
        Cart cart;
        QString discount, customer, title, text;
    };
    // Three cases: an empty cart, a discount above 100, and a customer id that does not exist.
    const std::vector<Case> cases = {
        {{}, "0", "0: Khách lẻ", "Trống", "⚠️ Thêm SP!"},
        {{line(a, 1, 1000)}, "101", "0: Khách lẻ", "Lỗi", "⚠️ Giảm% phải là số từ 0 đến 100!"},
        {{line(a, 1, 1000)}, "0", "77: Không có", "Lỗi", "❌ Không tìm thấy khách hàng!"},
    };
    const QStringList before = whole_store();
    for (const Case& c : cases) {
        const Refusal r = refusal_of([&] { quote(c.cart, c.discount, c.customer); });
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(whole_store(), before) << c.text.toStdString();
    }
}

TEST_F(QuotationsTest, ConversionIsBookedLikeAnUnpaidSale) {
    // 1,000,000 of goods at 10 % off; A carries 10 % VAT.
    const QuotationSaved q = quote({line(a, 10, 80000), line(b, 10, 20000)}, "10", lan());
    ASSERT_FALSE(quotation_state(q.ma_bg)->converted);

    const QuotationConverted c = convert_quotation(q.ma_bg);
    EXPECT_EQ(c.ma_hd, "HDX-2025-03-01-0001");
    EXPECT_EQ(c.message, "Đã tạo đơn bán HDX-2025-03-01-0001 từ báo giá " + q.ma_bg);
    // Unlike the quotation, the invoice stores the discount as an amount (100000). tong_tien
    // 900000 is goods after discount, and tax 72000 is A's 80000 less 10 %. Nothing is paid.
    EXPECT_EQ(rows("SELECT ma_hd, kh_id, tong_tien, giam_gia, tien_thue, da_thanh_toan, ghi_chu, ngay_ban FROM hoa_don_xuat"),
              QStringList{QString("HDX-2025-03-01-0001|%1|900000|100000|72000|0|Từ báo giá %2|2025-03-01 10:00:00")
                              .arg(kh)
                              .arg(q.ma_bg)});
    EXPECT_EQ(rows("SELECT sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue FROM chi_tiet_xuat ORDER BY id"),
              (QStringList{QString("%1|10|80000|800000|10|80000").arg(a), QString("%1|10|20000|200000|0|0").arg(b)}));
    // Both products drop from 30 by the 10 sold.
    EXPECT_EQ(stock(a), 20);
    EXPECT_EQ(stock(b), 20);
    // The debt the debt page and the old-debt figures read.
    EXPECT_EQ(debts(), QStringList{QString("khach_hang|%1|972000|0|chua_tra|HĐ HDX-2025-03-01-0001|2025-03-01").arg(kh)});
    // Booked as an unpaid sale, the conversion writes nothing to cash.
    EXPECT_TRUE(cash().isEmpty());
    EXPECT_TRUE(quotation_state(q.ma_bg)->converted);
    EXPECT_EQ(list_quotations()[0].texts.at(5), "✅ Đã duyệt");

    // Converted again: a second invoice with the next number.
    EXPECT_EQ(convert_quotation(q.ma_bg).ma_hd, "HDX-2025-03-01-0002");
    // The second conversion takes another 10 of A.
    EXPECT_EQ(stock(a), 10);
    EXPECT_EQ(convert_again_question(), "Báo giá này đã được chuyển thành hóa đơn. Tạo thêm hóa đơn?");

    // Deleting the quotation leaves its sales; deleting a sale undoes it like any other.
    ASSERT_TRUE(delete_quotation(q.ma_bg));
    EXPECT_EQ(count("bao_gia") + count("chi_tiet_bg"), 0);
    EXPECT_EQ(count("hoa_don_xuat"), 2);
    // A second delete of the same code reports that nothing was deleted.
    EXPECT_FALSE(delete_quotation(q.ma_bg));
    // Deleting the first invoice restores its stock and removes its debt. The second invoice's
    // debt remains.
    delete_invoices(InvoiceKind::Sales, {c.invoice_id});
    EXPECT_EQ(stock(a), 20);
    EXPECT_EQ(debts().size(), 1);
}

// A customer is charged what the offer said: the page, the list, the sale and its debt agree to
// the đồng, at the VAT rate the line was offered at.
TEST_F(QuotationsTest, TheSaleChargesWhatThePrintedOfferSaid) {
    Cart cart;
    ASSERT_TRUE(add_quotation_line(cart, "A", "10", "80000"));  // A carries 10 % VAT
    EXPECT_EQ(cart.at(0).vat_pct, 10);
    const QuotationSaved q = quote(cart, "10", lan());
    exec("UPDATE san_pham SET thue_vat = 5 WHERE ma_sp = 'A'");  // later rates do not touch the offer

    const std::optional<InvoicePrint> page = load_invoice_print(DocKind::Quotation, q.ma_bg);
    ASSERT_TRUE(page.has_value());
    // 10 × 80000 = 800000, 10 % off is 80000, and VAT at the offered 10 % on 720000 is 72000, so
    // the total is 792000. The later 5 % rate plays no part.
    EXPECT_EQ(page->totals.goods, 800000);
    EXPECT_EQ(page->totals.discount, 80000);
    EXPECT_EQ(page->totals.vat, 72000);
    EXPECT_EQ(page->totals.grand, 792000);
    const QString html = render_invoice_html(*page, ShopHeader{}, 1, "A4", QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
    EXPECT_TRUE(html.contains("792,000 VNĐ"));
    EXPECT_TRUE(html.contains("72,000 VNĐ"));
    EXPECT_EQ(list_quotations().at(0).texts.at(3), "792,000 VNĐ");

    const QuotationConverted c = convert_quotation(q.ma_bg);
    // The amount due after conversion equals the printed total.
    EXPECT_EQ(later_payment_info(InvoiceKind::Sales, c.invoice_id).total, 792000);
    EXPECT_EQ(debts(), QStringList{QString("khach_hang|%1|792000|0|chua_tra|HĐ %2|2025-03-01").arg(kh).arg(c.ma_hd)});
    // The invoice line keeps the 10 % rate from the offer, not the 5 % now on the product.
    EXPECT_EQ(rows("SELECT so_luong, don_gia, vat_pct, tien_thue FROM chi_tiet_xuat"), QStringList{"10|80000|10|80000"});
}

TEST_F(QuotationsTest, AQuotationStoredWithoutVatConvertsWithoutVat) {
    // As stores kept them before line rates were recorded: nothing in the VAT columns.
    exec("INSERT INTO bao_gia (ma_bg, kh_ten, tong_tien, giam_gia, ngay_lap) "
         "VALUES ('BG-2024-12-01-0001', 'Khách lẻ', 800000, 10, '2024-12-01')");
    exec(QString("INSERT INTO chi_tiet_bg (bg_id, sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien) "
                 "SELECT id, %1, 'A', 'Áo thun', 10, 80000, 800000 FROM bao_gia")
             .arg(a));
    EXPECT_EQ(load_invoice_print(DocKind::Quotation, "BG-2024-12-01-0001")->totals.grand, 720000);
    EXPECT_EQ(list_quotations().at(0).texts.at(3), "720,000 VNĐ");

    const QuotationConverted c = convert_quotation("BG-2024-12-01-0001");
    EXPECT_EQ(later_payment_info(InvoiceKind::Sales, c.invoice_id).total, 720000);
    // A walk-in debt carries 0 as the customer id.
    EXPECT_EQ(debts(), QStringList{"khach_hang|0|720000|0|chua_tra|HĐ " + c.ma_hd + "|2025-03-01"});
    EXPECT_EQ(rows("SELECT vat_pct, tien_thue FROM chi_tiet_xuat"), QStringList{"0|0"});
}

TEST_F(QuotationsTest, ConversionBeyondStockIsRefusedWithTheSalesMessage) {
    set_stock(a, 1);
    // B's line is listed first, so the refusal must also undo or skip B's stock change for the
    // snapshot to match.
    const QuotationSaved q = quote({line(b, 1, 20000), line(a, 2, 50000)});
    const QStringList before = whole_store();
    const Refusal r = refusal_of([&] { convert_quotation(q.ma_bg); });
    EXPECT_EQ(r.title, "⚠️ Không đủ hàng");
    EXPECT_EQ(r.text, "'Áo thun' chỉ còn 1 (cần 2)!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ.");
    EXPECT_EQ(whole_store(), before);

    // An unknown quotation code gets its own refusal text.
    const Refusal gone = refusal_of([&] { convert_quotation("BG-none"); });
    EXPECT_EQ(gone.text, "❌ Không tìm thấy báo giá!");
}

TEST_F(QuotationsTest, AStoreFailureDuringConversionRollsBack) {
    const QuotationSaved q = quote({line(a, 2, 50000)}, "0", lan());
    // Any update of bao_gia now aborts, so the conversion fails inside the store. The snapshot
    // then shows the invoice, stock and debt writes were undone with it.
    exec("CREATE TRIGGER frozen BEFORE UPDATE ON bao_gia BEGIN SELECT RAISE(ABORT, 'read only'); END");
    const QStringList before = whole_store();
    EXPECT_THROW(convert_quotation(q.ma_bg), sql::Exception);
    EXPECT_EQ(whole_store(), before);
}

TEST(QuotationStatus, Labels) {
    EXPECT_EQ(quotation_status_label("moi"), "📄 Mới");
    EXPECT_EQ(quotation_status_label("da_duyet"), "✅ Đã duyệt");
    EXPECT_EQ(quotation_status_label("huy"), "❌ Hủy");
    // An unknown status code is shown as it is.
    EXPECT_EQ(quotation_status_label("cho"), "cho");
}

}  // namespace
}  // namespace kova
