/*
 * Tests the inventory screen's logic: load_inventory reads the products, filter_inventory narrows
 * them by typed text, category and stock state, inventory_row_texts formats one row and
 * inventory_summary totals the rows shown. SetUp inserts five products, among them one with an
 * empty category, one with a NULL purchase price and one at -3 in stock, and loads them once into
 * inv, which every fixture test reads. Passing "Tất cả" as category or state keeps every product.
 * The StockState test needs no store and checks states and colour keys alone.
 */
#include <gtest/gtest.h>

#include "core/reports/inventory.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

// ma, ten, danh_muc, ton_kho, ton_toi_thieu, gia_nhap
class InventoryTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        exec("INSERT INTO danh_muc (ten_danh_muc) VALUES ('Đồ uống'), ('Bánh kẹo')");
        exec("INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, don_vi, ton_kho, ton_toi_thieu, gia_nhap, gia_ban) VALUES "
             "('CF01', 'Cà phê sữa', 'Đồ uống', 'Ly', 10, 5, 2500, 4000),"
             "('TR01', 'Trà đá', 'Đồ uống', 'Ly', 5, 5, 1000, 2000),"
             "('BK01', 'Bánh quy', 'Bánh kẹo', 'Hộp', 0, 5, 20000, 30000),"
             "('BK02', 'Kẹo dẻo', 'Bánh kẹo', 'Gói', 6, 5, NULL, 5000),"
             "('XX01', 'Hàng âm', '', 'Cái', -3, 5, 1000, 0)");
        // Loaded once after the inserts, so every test works on this snapshot rather than on the
        // live table.
        inv = load_inventory();
    }
    QStringList codes(const QString& text, const QString& category, const QString& state) const {
        QStringList out;
        for (const InventoryItem* it : filter_inventory(inv.items, text, category, state)) out << it->ma_sp;
        return out;
    }
    Inventory inv;
};

TEST_F(InventoryTest, LoadsByCategoryThenNameWithItsRowTexts) {
    EXPECT_EQ(inv.categories, (QStringList{"Bánh kẹo", "Chung", "Đồ uống"}));
    // XX01 leads because its stored category is empty, which sorts before every name, although it
    // is listed and shown as Chung.
    EXPECT_EQ(codes("", "Tất cả", "Tất cả"), (QStringList{"XX01", "BK01", "BK02", "CF01", "TR01"}));
    // The last text is stock times purchase price: -3 × 1,000 gives -3,000, so a negative stock
    // lowers the value.
    EXPECT_EQ(inventory_row_texts(inv.items[0]).join('|'), "XX01|Hàng âm|Chung|Cái|-3|5|1,000 VNĐ|0 VNĐ|-3,000 VNĐ");
    // The NULL purchase price reads as 0 VNĐ, and the value 6 × 0 is 0.
    EXPECT_EQ(inventory_row_texts(inv.items[2]).join('|'), "BK02|Kẹo dẻo|Bánh kẹo|Gói|6|5|0 VNĐ|5,000 VNĐ|0 VNĐ");
    EXPECT_EQ(inventory_row_texts(inv.items[3]).value(8), "25,000 VNĐ");  // 10 × 2,500
}

TEST_F(InventoryTest, FiltersCombineTextCategoryAndState) {
    struct Case {
        const char *text, *category, *state;
        QStringList codes;
    };
    const Case cases[] = {
        {"", "Tất cả", "🟡 Sắp hết", {"TR01"}},  // stock 5 at minimum 5; 0, 6 and -3 are not
        {"", "Tất cả", "🔴 Hết hàng", {"BK01"}},
        {"", "Tất cả", "🟢 Còn hàng", {"BK02", "CF01"}},
        {"", "Đồ uống", "Tất cả", {"CF01", "TR01"}},  // no text typed: the category alone
        {"ca phe", "Tất cả", "Tất cả", {"CF01"}},     // no accents, any case
        {"CÀ", "Tất cả", "Tất cả", {"CF01"}},
        {"bk", "Tất cả", "Tất cả", {"BK01", "BK02"}},  // the code
        {"  keo ", "Bánh kẹo", "🟢 Còn hàng", {"BK02"}},
        {"keo", "Đồ uống", "Tất cả", {}},
        {"", "Tất cả", "Tất cả", {"XX01", "BK01", "BK02", "CF01", "TR01"}},  // negative only here
    };
    for (const Case& k : cases) EXPECT_EQ(codes(k.text, k.category, k.state), k.codes) << k.text << k.category << k.state;
}

TEST_F(InventoryTest, SummaryCountsWhatIsShown) {
    // Three categories counting Chung, one out (BK01), one low (TR01), and value 10 × 2,500 + 5 ×
    // 1,000 + 0 + 6 × 0 − 3 × 1,000 = 27,000; the negative XX01 is counted in neither state.
    EXPECT_EQ(inventory_summary(filter_inventory(inv.items, "", "Tất cả", "Tất cả")),
              "📂 3 danh mục | 📦 5 SP | 🔴 Hết: 1 | 🟡 Sắp hết: 1 | 💰 Giá trị tồn: 27,000 VNĐ");
    // Only the drinks: 10 × 2,500 + 5 × 1,000 = 30,000, with TR01 the one running low.
    EXPECT_EQ(inventory_summary(filter_inventory(inv.items, "", "Đồ uống", "Tất cả")),
              "📂 1 danh mục | 📦 2 SP | 🔴 Hết: 0 | 🟡 Sắp hết: 1 | 💰 Giá trị tồn: 30,000 VNĐ");
    // An empty list still gives the full line with every figure at zero.
    EXPECT_EQ(inventory_summary({}), "📂 0 danh mục | 📦 0 SP | 🔴 Hết: 0 | 🟡 Sắp hết: 0 | 💰 Giá trị tồn: 0 VNĐ");
}

// Stock at or below the minimum but above zero is running low, zero is out even when the minimum
// is zero, and a negative stock has a state of its own, coloured as a warning rather than as
// danger.
TEST(StockState, ColoursAndStates) {
    struct Case {
        qint64 stock, minimum;
        StockState state;
        const char* color;
    };
    const Case cases[] = {
        {6, 5, StockState::InStock, "success"},    {5, 5, StockState::RunningLow, "warning"},
        {1, 5, StockState::RunningLow, "warning"}, {0, 5, StockState::OutOfStock, "danger"},
        {-1, 5, StockState::Negative, "warning"},  {0, 0, StockState::OutOfStock, "danger"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(stock_state(k.stock, k.minimum), k.state) << k.stock;
        EXPECT_EQ(stock_state_color(k.state), k.color) << k.stock;
    }
}

}  // namespace
}  // namespace kova
