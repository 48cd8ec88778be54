/*
 * Tests stock counts: sheets built from all products, from a category or from barcode scans, the
 * per-line differences and totals they show, and posting a sheet. A posting writes one kiem_kho
 * row plus one dieu_chinh_kho row for each product whose count differs from stock. Posting writes
 * nothing for a user without the right, an empty or invalid sheet, or stock that moved since the
 * sheet was read. In that last case reload_count_before refreshes each line's before and keeps
 * what was counted, so a second post applies. Parsing typed counts and scanning codes are tested
 * as separate steps that feed the sheet.
 */
#include <gtest/gtest.h>

#include "core/masterdata/products.h"
#include "core/reports/dashboard.h"
#include "core/trading/postings.h"
#include "core/trading/stock_count.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

// This user may post counts, while no user or one with a "thu_ngan" role is refused, as the
// refusals test shows.
const User STOREKEEPER{5, "kho1", "Trần Văn Kho", "kho", ""};

// Counts on the posting fixture's store: after every test the books are checked, stock included,
// so each adjustment must account for exactly the change it made.
class StockCountTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // Áo thun has 10 in stock and barcode 8930001 in ma_vach; Gạo ST25 carries its barcode in
        // the second barcode column.
        ao_ = add_product("SP01", "Áo thun", 100000, 10, 0, "8930001");    // gia_nhap 70,000
        but_ = add_product("SP02", "Bút bi", 5000, 5);                        // gia_nhap 3,500
        gao_ = add_product("SP03", "Gạo ST25", 20000, 7, 0, "", "8930003");  // gia_nhap 14,000
        // Only Bút bi is in this category, which count_lines_of_category selects by.
        exec("UPDATE san_pham SET danh_muc = 'Văn phòng phẩm' WHERE id = " + QString::number(but_));
    }
    static CountLine& line_of(std::vector<CountLine>& sheet, const QString& ma) {
        for (CountLine& l : sheet)
            if (l.ma_sp == ma) return l;
        // A missing code records a failure and falls back to the first line so the test can go on.
        ADD_FAILURE() << "no line " << ma.toStdString();
        return sheet.front();
    }
    qint64 ao_ = 0, but_ = 0, gao_ = 0;
};

TEST_F(StockCountTest, ACountRaisesAndLowersStockAndKeepsOneAdjustmentPerChangedProduct) {
    EXPECT_EQ(last_count_text(), "🗓️ Chưa kiểm kho lần nào");
    std::vector<CountLine> sheet = count_lines_all();
    ASSERT_EQ(sheet.size(), 3u);
    // Differences valued at gia_nhap: SP01 +2 × 70,000 = 140,000 and SP02 −5 × 3,500 = −17,500;
    // SP03 is unchanged.
    line_of(sheet, "SP01").counted = 12;  // two more found
    line_of(sheet, "SP02").counted = 0;   // all gone
    line_of(sheet, "SP03").counted = 7;   // as stored
    EXPECT_EQ(count_row_texts(line_of(sheet, "SP01")),
              (QStringList{"SP01", "Áo thun", "Cái", "10", "12", "+2", "70,000 VNĐ", "140,000 VNĐ"}));
    EXPECT_EQ(count_row_texts(line_of(sheet, "SP02")).mid(3),
              (QStringList{"5", "0", "-5", "3,500 VNĐ", "-17,500 VNĐ"}));
    const CountTotals t = count_totals(sheet);
    EXPECT_EQ(t.counted, 3);
    // All 3 lines were counted but only 2 differ from stock, and the difference shown is 140,000 −
    // 17,500 = 122,500.
    EXPECT_EQ(t.changed, 2);
    EXPECT_EQ(t.units_up, 2);
    EXPECT_EQ(t.units_down, 5);
    EXPECT_EQ(t.value_up, 140000);
    EXPECT_EQ(t.value_down, 17500);
    EXPECT_EQ(count_summary(sheet),
              "📋 3 SP | ✏️ Đã đếm: 3 | 🔺 Thừa: 2 (140,000 VNĐ) | 🔻 Thiếu: 5 (17,500 VNĐ) | Chênh lệch: 122,500 VNĐ");
    EXPECT_EQ(count_post_question(sheet),
              "Lưu phiếu kiểm kho?\n3 sản phẩm đã đếm, 2 sản phẩm sẽ được điều chỉnh tồn kho.\nChênh lệch: 122,500 VNĐ");

    // The note is stored trimmed, kiem_kho counts the 3 counted lines, and only the 2 changed
    // products get adjustment rows, each with its before and after.
    const CountPosted posted = post_stock_count(STOREKEEPER, sheet, "  Kiểm kho cuối tháng ");
    EXPECT_EQ(posted.changed, 2);
    EXPECT_EQ(posted.message, QString("✅ Đã lưu phiếu kiểm kho #%1: 2 sản phẩm được điều chỉnh.").arg(posted.id));
    EXPECT_EQ(stock(ao_), 12);
    EXPECT_EQ(stock(but_), 0);
    EXPECT_EQ(stock(gao_), 7);
    EXPECT_EQ(rows("SELECT ngay_gio, nguoi, so_sp, ghi_chu FROM kiem_kho"),
              QStringList{"2025-03-01 10:00:00|kho1|3|Kiểm kho cuối tháng"});
    EXPECT_EQ(rows("SELECT kiem_kho_id, ngay_gio, nguoi, sp_id, ton_truoc, ton_sau, ly_do FROM dieu_chinh_kho ORDER BY id"),
              (QStringList{QString("%1|2025-03-01 10:00:00|kho1|%2|10|12|Kiểm kho cuối tháng").arg(posted.id).arg(ao_),
                           QString("%1|2025-03-01 10:00:00|kho1|%2|5|0|Kiểm kho cuối tháng").arg(posted.id).arg(but_)}));
    EXPECT_EQ(last_count_text(), "🗓️ Kiểm kho gần nhất: 2025-03-01 10:00:00 (kho1)");

    // The dashboard reads the counted stock: its value, and the product now out of stock.
    const DashboardFigures f = load_dashboard(QDate(2025, 3, 1));
    // 840,000 + 0 + 98,000: the dashboard values the counted stock at gia_nhap.
    EXPECT_EQ(f.stock_value, 12 * 70000 + 0 * 3500 + 7 * 14000);
    EXPECT_EQ(f.out_of_stock, 1);
    ASSERT_FALSE(f.reorder.empty());
    EXPECT_EQ(f.reorder.front().ma_sp, "SP02");

    // Documents after the count move stock from the counted figure; the books check at the end
    // holds every product to its documents plus the adjustments.
    SaleInput sale;
    sale.cart = {line(ao_, 3, 100000)};
    save_sale(sale);
    // The sale starts from the counted 12: 12 − 3 = 9.
    EXPECT_EQ(stock(ao_), 9);

    // A product with adjustments is traced, so it is not deleted away.
    EXPECT_EQ(products_delete({but_}).skipped, 1);
}

TEST_F(StockCountTest, StockThatMovedSinceTheSheetWasReadIsNotOverwritten) {
    std::vector<CountLine> sheet = count_lines_all();
    // Counts are set against the read stock: SP01 had 10 and SP03 had 7.
    line_of(sheet, "SP01").counted = 9;
    line_of(sheet, "SP03").counted = 6;
    SaleInput sale;
    sale.cart = {line(ao_, 2, 100000)};  // sold after the sheet was read: 10 → 8
    save_sale(sale);
    const QStringList before = dump_store();

    const Refusal r = test::refusal_of([&] { post_stock_count(STOREKEEPER, sheet, {}); });
    EXPECT_EQ(r.title, "⚠️ Tồn kho đã thay đổi");
    // Only SP01 moved, so only it is listed, with the sheet's figure and the stored one.
    EXPECT_EQ(r.text, "Tồn kho của các sản phẩm sau đã thay đổi từ khi lập phiếu:\n• SP01 Áo thun: 10 → 8\n\n"
                      "Số tồn trên phiếu sẽ được cập nhật. Vui lòng kiểm tra lại rồi lưu.");
    EXPECT_EQ(dump_store(), before);
    EXPECT_EQ(count("kiem_kho"), 0);
    EXPECT_EQ(count("dieu_chinh_kho"), 0);

    // The sheet takes the stock stored now and keeps what was counted; posted again, the count
    // applies against the figure it was checked with.
    reload_count_before(sheet);
    EXPECT_EQ(line_of(sheet, "SP01").before, 8);
    EXPECT_EQ(line_of(sheet, "SP01").counted, 9);
    const CountPosted posted = post_stock_count(STOREKEEPER, sheet, {});
    EXPECT_EQ(posted.changed, 2);
    EXPECT_EQ(stock(ao_), 9);
    EXPECT_EQ(stock(gao_), 6);
    // Without a note, ly_do falls back to a default text, and SP01 is adjusted from the reloaded
    // 8, not the stale 10.
    EXPECT_EQ(rows("SELECT ton_truoc, ton_sau, ly_do FROM dieu_chinh_kho ORDER BY id"),
              (QStringList{"8|9|Kiểm kho", "7|6|Kiểm kho"}));
}

TEST_F(StockCountTest, RefusalsWriteNothing) {
    const std::vector<CountLine> all = count_lines_all();
    // Each sheet copies the full sheet and sets counts by product code.
    auto with = [&](std::initializer_list<std::pair<QString, std::optional<qint64>>> counts) {
        std::vector<CountLine> sheet = all;
        for (const auto& [ma, n] : counts) line_of(sheet, ma).counted = n;
        return sheet;
    };
    std::vector<CountLine> twice = with({{"SP01", 3}});
    // A second SP01 line is refused as a duplicate.
    twice.push_back(twice.front());
    std::vector<CountLine> gone = with({{"SP01", 3}});
    // This line names a product id that is not in the store.
    gone.push_back(CountLine{9999, "SP99", "Đã xóa", "Cái", 1, 2, 0});
    struct Case {
        std::optional<User> user;
        std::vector<CountLine> sheet;
        Refusal expected;
    } cases[] = {
        {std::nullopt, with({{"SP01", 3}}), {"Lỗi", "⛔ Tài khoản này không có quyền kiểm kho!"}},
        {User{6, "an", "", "thu_ngan", "ban"}, with({{"SP01", 3}}), {"Lỗi", "⛔ Tài khoản này không có quyền kiểm kho!"}},
        {STOREKEEPER, all, {"Trống", "⚠️ Chưa nhập số lượng kiểm cho sản phẩm nào!"}},
        {STOREKEEPER, with({{"SP01", 3}, {"SP02", -1}}), {"Lỗi", "⚠️ Số lượng kiểm phải là số nguyên ≥ 0!"}},
        {STOREKEEPER, with({{"SP01", MAX_QUANTITY + 1}}), {"Lỗi", "⚠️ Số lượng tối đa là 1,000,000,000!"}},
        {STOREKEEPER, twice, {"Lỗi", "⚠️ 'SP01' có hai dòng trên phiếu!"}},
        {STOREKEEPER, gone, {"Lỗi", "❌ Không tìm thấy 'SP99'!"}},
    };
    const QStringList before = dump_store();
    for (const Case& c : cases) {
        const Refusal r = test::refusal_of([&] { post_stock_count(c.user, c.sheet, {}); });
        EXPECT_EQ(r.title, c.expected.title) << c.expected.text.toStdString();
        EXPECT_EQ(r.text, c.expected.text);
    }
    // One snapshot after all cases shows that no refusal wrote anything.
    EXPECT_EQ(dump_store(), before);
    EXPECT_EQ(count("kiem_kho") + count("dieu_chinh_kho"), 0);
}

TEST_F(StockCountTest, SheetsComeFromACategoryOrFromScans) {
    std::vector<CountLine> sheet = count_lines_of_category("Văn phòng phẩm");
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(sheet[0].ma_sp, "SP02");
    EXPECT_TRUE(count_lines_of_category("Không có").empty());

    // Each scan counts one piece: by ma_vach, by the second barcode column, or by the code.
    EXPECT_EQ(scan_into_sheet(sheet, " 8930001 "), 1);
    EXPECT_EQ(scan_into_sheet(sheet, "8930001"), 1);
    // The second scan adds to the same line (count 2); Gạo is appended at index 2 and SP02 is
    // found by its code at index 0.
    EXPECT_EQ(scan_into_sheet(sheet, "8930003"), 2);
    EXPECT_EQ(scan_into_sheet(sheet, "SP02"), 0);
    EXPECT_EQ(sheet[0].counted, 1);
    EXPECT_EQ(sheet[1].ma_sp, "SP01");
    EXPECT_EQ(sheet[1].counted, 2);
    // An appended line takes its before from the stored stock.
    EXPECT_EQ(sheet[1].before, 10);
    EXPECT_EQ(sheet[2].counted, 1);
    EXPECT_EQ(test::refusal_of([&] { scan_into_sheet(sheet, "123"); }).text, "❌ Không tìm thấy '123'!");
    EXPECT_EQ(test::refusal_of([&] { scan_into_sheet(sheet, " "); }).title, "Trống");
    // Refused scans add no line.
    EXPECT_EQ(sheet.size(), 3u);

    struct Typed {
        QString text;
        std::optional<qint64> value;
        bool refused;
    } typed[] = {{"", std::nullopt, false}, {" 12 ", 12, false}, {"0", 0, false},
                 {"-1", std::nullopt, true}, {"2.5", std::nullopt, true}, {"mười", std::nullopt, true}};
    for (const Typed& t : typed) {
        // Empty text means not counted (no value) and 0 is a valid count; negatives, decimals and
        // words are refused with one text.
        if (t.refused)
            EXPECT_EQ(test::refusal_of([&] { parse_counted(t.text); }).text, "⚠️ Số lượng kiểm phải là số nguyên ≥ 0!");
        else
            EXPECT_EQ(parse_counted(t.text), t.value) << t.text.toStdString();
    }
}

}  // namespace
}  // namespace kova
