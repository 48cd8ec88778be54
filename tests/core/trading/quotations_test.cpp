#include "core/trading/quotations.h"

#include <SQLiteCpp/SQLiteCpp.h>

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
        a = add_product("A", "Áo thun", 50000, 30, 10);
        b = add_product("B", "Bút bi", 20000, 30, 0);
        kh = add_customer("Chị Lan");
    }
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
    Cart cart;
    add_quotation_line(cart, "A", "1", "");
    add_quotation_line(cart, "A", "1", "");
    EXPECT_EQ(cart.size(), 2u);  // twice the product, two lines
    EXPECT_EQ(quotation_total_text(cart), "Tổng: 100,000 VNĐ | 2 món");
    EXPECT_EQ(quotation_total_text({}), "");
    const Refusal r = refusal_of([&] { add_quotation_line(cart, "ZZ", "1", ""); });
    EXPECT_EQ(r.title, "Lỗi");
    EXPECT_EQ(r.text, "❌ Không tìm thấy 'ZZ'!");
    EXPECT_EQ(default_expiry(), "2025-03-08");
}

TEST_F(QuotationsTest, SaveWritesTheQuotationAndNothingElse) {
    const QStringList before = dump_store();
    const QuotationSaved q = quote({line(a, 2, 50000), line(b, 1, 15000)}, "10", lan());
    EXPECT_EQ(q.ma_bg, "BG-2025-03-01-0001");
    EXPECT_EQ(q.message, "Đã tạo báo giá BG-2025-03-01-0001");
    EXPECT_EQ(rows("SELECT ma_bg, kh_id, kh_ten, tong_tien, giam_gia, ngay_het_han, ghi_chu, trang_thai FROM bao_gia"),
              QStringList{QString("BG-2025-03-01-0001|%1|Chị Lan|115000|10|2025-03-08|gửi anh Ba|moi").arg(kh)});
    EXPECT_EQ(rows("SELECT sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien FROM chi_tiet_bg ORDER BY id"),
              (QStringList{QString("%1|A|Áo thun|2|50000|100000").arg(a), QString("%1|B|Bút bi|1|15000|15000").arg(b)}));
    EXPECT_EQ(dump_store(), before);  // stock, invoices, debts and cash untouched

    quote({line(b, 1, 20000)});
    EXPECT_EQ(rows("SELECT kh_id, kh_ten FROM bao_gia ORDER BY id DESC LIMIT 1"), QStringList{"NULL|Khách lẻ"});
    std::vector<QuotationRow> list = list_quotations();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].texts.at(0), "BG-2025-03-01-0002");
    EXPECT_EQ(list[1].texts, (QStringList{"BG-2025-03-01-0001", "2025-03-01", "Chị Lan", "115,000 VNĐ",
                                          "2025-03-08", "📄 Mới"}));
}

TEST_F(QuotationsTest, SaveRefusals) {
    struct Case {
        Cart cart;
        QString discount, customer, title, text;
    };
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
    EXPECT_EQ(rows("SELECT ma_hd, kh_id, tong_tien, giam_gia, tien_thue, da_thanh_toan, ghi_chu, ngay_ban FROM hoa_don_xuat"),
              QStringList{QString("HDX-2025-03-01-0001|%1|900000|100000|72000|0|Từ báo giá %2|2025-03-01 10:00:00")
                              .arg(kh)
                              .arg(q.ma_bg)});
    EXPECT_EQ(rows("SELECT sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue FROM chi_tiet_xuat ORDER BY id"),
              (QStringList{QString("%1|10|80000|800000|10|80000").arg(a), QString("%1|10|20000|200000|0|0").arg(b)}));
    EXPECT_EQ(stock(a), 20);
    EXPECT_EQ(stock(b), 20);
    // The debt the debt page and the old-debt figures read.
    EXPECT_EQ(debts(), QStringList{QString("khach_hang|%1|972000|0|chua_tra|HĐ HDX-2025-03-01-0001|2025-03-01").arg(kh)});
    EXPECT_TRUE(cash().isEmpty());
    EXPECT_TRUE(quotation_state(q.ma_bg)->converted);
    EXPECT_EQ(list_quotations()[0].texts.at(5), "✅ Đã duyệt");

    // Converted again: a second invoice with the next number.
    EXPECT_EQ(convert_quotation(q.ma_bg).ma_hd, "HDX-2025-03-01-0002");
    EXPECT_EQ(stock(a), 10);
    EXPECT_EQ(convert_again_question(), "Báo giá này đã được chuyển thành hóa đơn. Tạo thêm hóa đơn?");

    // Deleting the quotation leaves its sales; deleting a sale undoes it like any other.
    ASSERT_TRUE(delete_quotation(q.ma_bg));
    EXPECT_EQ(count("bao_gia") + count("chi_tiet_bg"), 0);
    EXPECT_EQ(count("hoa_don_xuat"), 2);
    EXPECT_FALSE(delete_quotation(q.ma_bg));
    delete_invoices(InvoiceKind::Sales, {c.invoice_id});
    EXPECT_EQ(stock(a), 20);
    EXPECT_EQ(debts().size(), 1);
}

TEST_F(QuotationsTest, ConversionBeyondStockIsRefusedWithTheSalesMessage) {
    set_stock(a, 1);
    const QuotationSaved q = quote({line(b, 1, 20000), line(a, 2, 50000)});
    const QStringList before = whole_store();
    const Refusal r = refusal_of([&] { convert_quotation(q.ma_bg); });
    EXPECT_EQ(r.title, "⚠️ Không đủ hàng");
    EXPECT_EQ(r.text, "'Áo thun' chỉ còn 1 (cần 2)!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ.");
    EXPECT_EQ(whole_store(), before);

    const Refusal gone = refusal_of([&] { convert_quotation("BG-none"); });
    EXPECT_EQ(gone.text, "❌ Không tìm thấy báo giá!");
}

TEST_F(QuotationsTest, AStoreFailureDuringConversionRollsBack) {
    const QuotationSaved q = quote({line(a, 2, 50000)}, "0", lan());
    exec("CREATE TRIGGER frozen BEFORE UPDATE ON bao_gia BEGIN SELECT RAISE(ABORT, 'read only'); END");
    const QStringList before = whole_store();
    EXPECT_THROW(convert_quotation(q.ma_bg), SQLite::Exception);
    EXPECT_EQ(whole_store(), before);
}

TEST(QuotationStatus, Labels) {
    EXPECT_EQ(quotation_status_label("moi"), "📄 Mới");
    EXPECT_EQ(quotation_status_label("da_duyet"), "✅ Đã duyệt");
    EXPECT_EQ(quotation_status_label("huy"), "❌ Hủy");
    EXPECT_EQ(quotation_status_label("cho"), "cho");
}

}  // namespace
}  // namespace kova
