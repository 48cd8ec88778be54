/*
 * Exercises product master data end to end against a test store: generating the next code, full
 * and quick adds with their defaults and refusals, updates and the price history rows they write,
 * search and paging, the store stamp that tells pages when to re-read, deleting around links and a
 * busy store, and CSV export. ProductsTest supplies a minimal form and a helper that turns a
 * refusal into its text while checking its title. ProductUpdateTest seeds one fully filled product
 * before each of its tests. Many tests follow a refusal with a row count, to show that nothing was
 * stored.
 */
#include <QFile>
#include <functional>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/masterdata/product_pager.h"
#include "core/masterdata/products.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/store_stamp.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

using test::StoreTest;

class ProductsTest : public StoreTest {
protected:
    // VAT starts at "0", and the code stays empty unless one is given, so the add path generates a
    // code.
    static ProductForm form(const QString& ten, const QString& ma = {}) {
        ProductForm f;
        f.ten_sp = ten;
        f.ma_sp = ma;
        f.thue_vat = "0";
        return f;
    }
    // The refusal text of running fn, or "" when it did not refuse.
    template <typename Fn>
    static QString refusal_of(Fn fn) {
        try {
            fn();
        } catch (const UserError& e) {
            // Every refusal these tests expect has this same title, so only the text is returned
            // for comparison.
            EXPECT_EQ(e.title(), "Lỗi");
            return e.text();
        }
        return {};
    }
};

// ---------------------------------------------------------------- code generation

struct CodeCase {
    const char* name;
    std::vector<const char*> codes;  // in insertion order: the last one is the newest
    const char* expected;
};

// Each CodeCase runs as its own named test through the fixture, so each case starts from an empty
// store.
class NextCodeTest : public ProductsTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(NextCodeTest, FollowsTheNewestProduct) {
    int i = 0;
    // Names are numbered only to keep the products distinct; the codes and their order are what
    // each case checks.
    for (const char* code : GetParam().codes) add_product(code, QString("Hàng %1").arg(++i));
    EXPECT_EQ(next_product_code(), GetParam().expected);
}

// Each case adds its codes in order, and the newest one decides the result. An uppercase SP
// followed by digits is incremented as a number with no length cap and padded to four digits:
// SP0099 and SP00099 both lead to SP0100. A newest code that does not start with uppercase SP
// restarts at SP0001. A newest SP code with no plain number continues from the greatest
// SP-plus-digits code: SP0009, SP0100 and SP10 give SP0101, and SP12A is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextCodeTest,
    ::testing::Values(
        CodeCase{"EmptyStore", {}, "SP0001"},
        CodeCase{"NextNumber", {"SP0041"}, "SP0042"},
        CodeCase{"CarryIntoHundreds", {"SP0099"}, "SP0100"},
        CodeCase{"GrowsPastFourDigits", {"SP9999"}, "SP10000"},
        CodeCase{"LongCodeKeepsGrowing", {"SP12345"}, "SP12346"},
        CodeCase{"ExtraLeadingZerosDropped", {"SP00099"}, "SP0100"},
        CodeCase{"NoLimitOnLength", {"SP99999999999999999999"}, "SP100000000000000000000"},
        CodeCase{"NewestNotHighest", {"SP0100", "SP0005"}, "SP0006"},
        CodeCase{"NonSpNewestRestarts", {"SP0005", "ABC"}, "SP0001"},
        CodeCase{"LowerCaseIsNotSp", {"SP0005", "sp0007"}, "SP0001"},
        // "SP" and then no plain number: the greatest SP+digits code, compared as numbers.
        CodeCase{"SpNonDigitsContinuesFromHighest", {"SP0009", "SP0100", "SP10", "AB1", "SPX12"}, "SP0101"},
        CodeCase{"SpNonDigitsIgnoresMixedCodes", {"SP0003", "SP12A", "SPX12"}, "SP0004"},
        CodeCase{"SpAloneWithoutNumberedCodes", {"XYZ", "SP"}, "SP0001"},
        CodeCase{"SpNonDigitsWideNumbers", {"SP99999999999999999999", "SP5", "SP-1"}, "SP100000000000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- add

TEST_F(ProductsTest, AddGeneratesTheCodeAndAppliesDefaults) {
    // An existing SP0099 makes the generated code SP0100.
    add_product("SP0099", "Cũ");
    ProductForm f = form("  Bút bi  ");
    f.gia_ban = "12500";
    f.gia_nhap = " 10000.5 ";
    f.thue_vat = "8";
    f.ghi_chu = " ghi chú ";
    const qint64 id = product_add(f);
    // product_add writes the generated code back into the caller's form.
    EXPECT_EQ(f.ma_sp, "SP0100");
    const auto p = product_get(id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ma_sp, "SP0100");
    EXPECT_EQ(p->ten_sp, "Bút bi");
    // An empty category and an empty unit take these defaults.
    EXPECT_EQ(p->danh_muc, "Chung");
    EXPECT_EQ(p->don_vi, "Cái");
    EXPECT_EQ(p->gia_ban, 12500);
    EXPECT_EQ(p->gia_nhap, 10000.5);
    EXPECT_EQ(p->thue_vat, 8);
    EXPECT_EQ(p->ton_kho, 0);
    // An empty minimum stock is stored as 5.
    EXPECT_EQ(p->ton_toi_thieu, 5);
    EXPECT_EQ(p->gia_si, 0);
    EXPECT_EQ(p->ghi_chu, "ghi chú");
}

// The newest product, ABC, is not an SP code, so generation restarts at SP0001. That code exists,
// so the add is refused, and the generated code is left in the form.
TEST_F(ProductsTest, GeneratedCodeThatExistsIsRefusedAndStaysInTheForm) {
    add_product("SP0001", "Một");
    add_product("ABC", "Mới nhất");
    ProductForm f = form("Hai");
    EXPECT_EQ(refusal_of([&] { product_add(f); }), "⚠️ Mã 'SP0001' đã tồn tại!");
    EXPECT_EQ(f.ma_sp, "SP0001");
    EXPECT_EQ(count("san_pham"), 2);
}

TEST_F(ProductsTest, MinimumStockEmptyMeansFiveAndZeroMeansZero) {
    // Empty text takes the default 5, an explicit 0 is kept, and spaces around a number are
    // trimmed.
    for (const auto& [typed, stored] : std::vector<std::pair<QString, qint64>>{{"", 5}, {"0", 0}, {" 12 ", 12}}) {
        ProductForm f = form("Hàng " + typed);
        f.ton_toi_thieu = typed;
        const qint64 id = product_add(f);
        EXPECT_EQ(product_get(id)->ton_toi_thieu, stored) << typed.toStdString();
    }
}

TEST_F(ProductsTest, AddRefusals) {
    const QString numbers = "Giá nhập, giá bán, tồn tối thiểu phải là số!";
    struct Case {
        ProductForm f;
        QString message;
    };
    ProductForm blank = form("   ");
    ProductForm price = form("A", "X1");
    price.gia_ban = "12,500";
    ProductForm stock = form("B", "X2");
    stock.ton_toi_thieu = "5.5";
    ProductForm text_stock = form("C", "X3");
    text_stock.ton_toi_thieu = "năm";
    ProductForm nan = form("D", "X4");
    nan.gia_nhap = "nan";
    ProductForm huge_stock = form("G", "X5");
    huge_stock.ton_toi_thieu = "1000000001";
    // For the whole-number minimum stock, 5.5 and words are refused; 1000000001 is one past the
    // stated cap and gets its own message.
    for (Case c : {Case{blank, "Tên sản phẩm không được để trống!"}, Case{price, numbers}, Case{stock, numbers},
                   Case{text_stock, numbers}, Case{nan, numbers},
                   Case{huge_stock, "⚠️ Số lượng tối đa là 1,000,000,000!"}}) {
        EXPECT_EQ(refusal_of([&] { product_add(c.f); }), c.message) << c.f.ten_sp.toStdString();
    }
    // All six refusals together left the table empty.
    EXPECT_EQ(count("san_pham"), 0);
    ProductForm typed = form("E", "X1");
    product_add(typed);
    // The typed code is trimmed before the duplicate check, so " X1 " collides with X1.
    ProductForm again = form("F", " X1 ");
    EXPECT_EQ(refusal_of([&] { product_add(again); }), "⚠️ Mã 'X1' đã tồn tại!");
}

// ---------------------------------------------------------------- quick add from the sales dialog

TEST_F(ProductsTest, QuickAddStoresTheSalePriceAsDealerPriceAndStartsWithoutStock) {
    add_product("SP0042", "Cũ");
    // The quick form is positional: code, name, danh_muc, don_vi, gia_nhap, gia_ban,
    // ton_toi_thieu, thue_vat.
    const QuickProduct q = product_quick_add({"", " Bút mới ", "", "", "3000", "5000", "", "8"});
    EXPECT_EQ(q.ma_sp, "SP0043");
    EXPECT_EQ(q.ten_sp, "Bút mới");
    EXPECT_EQ(q.gia_ban, 5000);
    EXPECT_EQ(q.gia_nhap, 3000);
    EXPECT_EQ(q.thue_vat, 8);
    const ProductRecord p = *product_get(q.id);
    EXPECT_EQ(p.danh_muc, "Chung");
    EXPECT_EQ(p.don_vi, "Cái");
    EXPECT_EQ(p.gia_nhap, 3000);
    EXPECT_EQ(p.gia_ban, 5000);
    EXPECT_EQ(p.gia_si, 0);
    // gia_dai_ly takes the sale price 5000, while gia_si stays 0.
    EXPECT_EQ(p.gia_dai_ly, 5000);
    EXPECT_EQ(p.gia_von, 0);
    EXPECT_EQ(p.ton_kho, 0);
    EXPECT_EQ(p.ton_toi_thieu, 5);
    EXPECT_EQ(p.thue_vat, 8);
    EXPECT_EQ(p.ghi_chu, "");
}

TEST_F(ProductsTest, QuickAddRefusalsStoreNothing) {
    add_product("SP0001", "Một");
    add_product("ABC", "Mới nhất");  // the next generated code is SP0001 again
    struct Case {
        QuickProductForm f;
        const char* message;
    };
    // The quick add has its own, shorter messages, and a generated SP0001 still collides with the
    // stored one.
    const Case cases[] = {
        {{"", "  ", "", "", "", "", "", ""}, "⚠️ Nhập tên sản phẩm!"},
        {{"", "A", "", "", "1,000", "", "", ""}, "⚠️ Giá phải là số!"},
        {{"", "A", "", "", "", "năm", "", ""}, "⚠️ Giá phải là số!"},
        {{"", "A", "", "", "", "", "2.5", ""}, "⚠️ Tồn tối thiểu phải là số nguyên!"},
        {{"", "A", "", "", "", "", "", ""}, "⚠️ Mã 'SP0001' đã tồn tại!"},
        {{" ABC ", "A", "", "", "", "", "", ""}, "⚠️ Mã 'ABC' đã tồn tại!"},
    };
    // The case message is streamed as well, so a failure shows which case it was.
    for (const Case& c : cases) EXPECT_EQ(refusal_of([&] { product_quick_add(c.f); }), c.message) << c.message;
    EXPECT_EQ(count("san_pham"), 2);
    // A VAT that is no number counts as 0 rather than stopping the add.
    EXPECT_EQ(product_quick_add({"X1", "B", "Đồ uống", "Chai", "", "", "0", "abc"}).thue_vat, 0);
    // The typed category and unit are kept, and an explicit 0 minimum stock is stored as 0.
    EXPECT_EQ(text("SELECT danh_muc || '|' || don_vi || '|' || ton_toi_thieu FROM san_pham WHERE ma_sp = 'X1'"),
              "Đồ uống|Chai|0");
}

// ---------------------------------------------------------------- update and price history

class ProductUpdateTest : public ProductsTest {
protected:
    // Every optional field is filled, so an update can be shown to keep each of them.
    void SetUp() override {
        ProductsTest::SetUp();
        ProductForm f = form("Bình nước", "SP0007");
        f.gia_nhap = "80000";
        f.gia_ban = "100000";
        f.gia_dai_ly = "90000";
        f.ghi_chu = "hàng dễ vỡ";
        f.lo_sx = "L01";
        f.han_sd = "2026-12-31";
        f.hinh_anh = "/tmp/binh.png";
        f.ma_vach = "893000";
        f.thue_vat = "10";
        f.danh_muc = "Gia dụng";
        id = product_add(f);
        // The UPDATE has no WHERE because the seeded product is the only row; ton_kho and gia_si
        // are set outside the form path to show that they survive an update.
        exec("UPDATE san_pham SET ton_kho = 17, gia_si = 85000");
    }
    qint64 id = 0;
};

TEST_F(ProductUpdateTest, UpdateWithoutEditsKeepsEverythingAndWritesNoHistory) {
    const ProductRecord before = *product_get(id);
    // product_update returns the number of history rows it wrote, here 0.
    EXPECT_EQ(product_update(id, product_to_form(before), "Quản trị viên"), 0);
    const ProductRecord after = *product_get(id);
    EXPECT_EQ(after.gia_dai_ly, 90000);
    EXPECT_EQ(after.ghi_chu, "hàng dễ vỡ");
    EXPECT_EQ(after.lo_sx, "L01");
    EXPECT_EQ(after.han_sd, "2026-12-31");
    EXPECT_EQ(after.hinh_anh, "/tmp/binh.png");
    EXPECT_EQ(after.ma_vach, "893000");
    EXPECT_EQ(after.thue_vat, 10);
    EXPECT_EQ(after.danh_muc, "Gia dụng");
    EXPECT_EQ(after.ton_kho, 17);
    EXPECT_EQ(after.gia_si, 85000);
    EXPECT_EQ(count("lich_su_gia"), 0);
}

TEST_F(ProductUpdateTest, EachChangedPriceWritesOneHistoryRow) {
    struct Case {
        const char* gia_nhap;
        const char* gia_ban;
        const char* gia_dai_ly;
        QStringList fields;
    };
    // The cases run in sequence on the same product. The first changes gia_ban to 105000 and
    // writes one row. The second repeats the same values and writes none. The third changes
    // gia_nhap and clears gia_dai_ly to 0, writing two rows in field order.
    const std::vector<Case> cases = {
        {"80000", "105000", "90000", {"gia_ban"}},
        {"80000", "105000", "90000", {}},
        {"81000", "105000", "0", {"gia_nhap", "gia_dai_ly"}},
    };
    for (const Case& c : cases) {
        // Clears the history each round so that only this case's rows are read back.
        exec("DELETE FROM lich_su_gia");
        ProductForm f = product_to_form(*product_get(id));
        f.gia_nhap = c.gia_nhap;
        f.gia_ban = c.gia_ban;
        f.gia_dai_ly = c.gia_dai_ly;
        // The author string passed in is stored on every row written.
        EXPECT_EQ(product_update(id, f, "Chị Hoa"), c.fields.size());
        QStringList written;
        auto db = get_db();
        sql::Statement st(db, "SELECT truong, nguoi_thay_doi FROM lich_su_gia ORDER BY id");
        while (st.executeStep()) {
            written << qtext(st.getColumn(0));
            EXPECT_EQ(qtext(st.getColumn(1)), "Chị Hoa");
        }
        EXPECT_EQ(written, c.fields);
    }
    // Old and new values read back as reals, and clearing a price to 0 counts as a change.
    EXPECT_EQ(text("SELECT gia_cu || '>' || gia_moi FROM lich_su_gia WHERE truong = 'gia_dai_ly'"), "90000.0>0.0");
}

TEST_F(ProductUpdateTest, RefusalsStoreNothing) {
    ProductForm f = product_to_form(*product_get(id));
    f.ten_sp = "  ";
    f.gia_ban = "1";
    try {
        product_update(id, f, "x");
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Tên sản phẩm không được để trống!");
    }
    f.ten_sp = "Tên mới";
    f.ton_toi_thieu = "abc";
    EXPECT_THROW(product_update(id, f, "x"), UserError);
    f.ton_toi_thieu = "1000000001";
    EXPECT_EQ(refusal_of([&] { product_update(id, f, "x"); }), "⚠️ Số lượng tối đa là 1,000,000,000!");
    EXPECT_EQ(product_get(id)->ten_sp, "Bình nước");
    EXPECT_EQ(product_get(id)->gia_ban, 100000);
    EXPECT_EQ(count("lich_su_gia"), 0);
    // An id with no product is refused as well.
    EXPECT_THROW(product_update(id + 100, product_to_form(*product_get(id)), "x"), UserError);
}

// The author is the current user's full name; no user, or an empty full name, gives "?".
TEST_F(ProductUpdateTest, AuthorIsTheUsersFullNameOrQuestionMark) {
    CURRENT_USER().reset();
    EXPECT_EQ(price_change_author(), "?");
    CURRENT_USER() = User{1, "admin", "", "admin", "all"};
    EXPECT_EQ(price_change_author(), "?");
    CURRENT_USER() = User{1, "admin", "Quản trị viên", "admin", "all"};
    EXPECT_EQ(price_change_author(), "Quản trị viên");
    // Resets the user so that later tests do not inherit it.
    CURRENT_USER().reset();
}

TEST_F(ProductUpdateTest, HistoryNewestFirstAndItsText) {
    // The rows are inserted out of date order, with one empty author and one field name the text
    // has no label for.
    exec(QString("INSERT INTO lich_su_gia (sp_id, truong, gia_cu, gia_moi, nguoi_thay_doi, ngay_gio) VALUES "
                 "(%1, 'gia_ban', 100000, 105000, 'Lan', '2025-01-02 08:00:00'),"
                 "(%1, 'gia_von', 1, 2, '', '2025-03-01 09:30:00'),"
                 "(%1, 'la_truong', 5, 6, 'An', '2024-12-31 23:59:59')").arg(id));
    const auto rows = price_history(id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ngay_gio, "2025-03-01 09:30:00");
    // The header is followed by a 45-character rule, then entries newest first. Known fields get a
    // label, and an unknown field shows its raw name. Amounts get comma thousands separators, and
    // an empty author shows as "?".
    EXPECT_EQ(price_history_text("Bình nước", rows),
              "📜 LỊCH SỬ GIÁ: Bình nước\n" + QString(45, '=') + "\n\n"
              "⏰ 2025-03-01 09:30:00\n  Giá vốn: 1 VNĐ → 2 VNĐ\n  👤 ?\n\n"
              "⏰ 2025-01-02 08:00:00\n  Giá bán: 100,000 VNĐ → 105,000 VNĐ\n  👤 Lan\n\n"
              "⏰ 2024-12-31 23:59:59\n  la_truong: 5 VNĐ → 6 VNĐ\n  👤 An\n\n");
    for (int i = 0; i < 60; ++i)
        exec(QString("INSERT INTO lich_su_gia (sp_id, truong, gia_cu, gia_moi) VALUES (%1, 'gia_ban', 1, 2)").arg(id));
    // With 63 rows stored, only 50 come back.
    EXPECT_EQ(price_history(id).size(), 50u);
}

TEST_F(ProductUpdateTest, FormShowsPlainNumbersAndFallbacks) {
    // A stored 12.75 shows as "12.75", an empty ma_vach falls back to the barcode column, and VAT
    // 7 shows as "0".
    exec("UPDATE san_pham SET gia_ban = 12.75, ma_vach = '', barcode = 'B-2', thue_vat = 7");
    const ProductForm f = product_to_form(*product_get(id));
    EXPECT_EQ(f.gia_nhap, "80000");
    EXPECT_EQ(f.gia_ban, "12.75");
    EXPECT_EQ(f.ma_vach, "B-2");
    EXPECT_EQ(f.thue_vat, "0");
    EXPECT_EQ(f.ton_toi_thieu, "5");
}

// ---------------------------------------------------------------- list

TEST_F(ProductsTest, SearchMatchesNameCodeOrCategoryLiterallyOrderedByName) {
    // The names include % and _ so that the search can be shown to match them literally.
    add_product("SP0001", "Vở 100% giấy");
    add_product("SP0002", "Bút bi");
    add_product("K_9", "Thước");
    add_product("SP0004", "An toàn");
    exec("UPDATE san_pham SET danh_muc = 'Văn phòng phẩm' WHERE ma_sp = 'SP0004'");
    exec("UPDATE san_pham SET barcode = 'BC4' WHERE ma_sp = 'SP0004'");
    auto names = [](const std::vector<ProductListRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.ten_sp;
        return out;
    };
    EXPECT_EQ(names(product_search("")), QStringList({"An toàn", "Bút bi", "Thước", "Vở 100% giấy"}));
    EXPECT_EQ(names(product_search(" bút ")), QStringList({"Bút bi"}));  // ASCII letters: any case
    // Code matching finds the three codes that start with sp000 but not K_9.
    EXPECT_EQ(names(product_search("sp000")), QStringList({"An toàn", "Bút bi", "Vở 100% giấy"}));
    EXPECT_EQ(names(product_search("phòng")), QStringList({"An toàn"}));
    // % and _ are matched as literal characters, not as wildcards.
    EXPECT_EQ(names(product_search("%")), QStringList({"Vở 100% giấy"}));
    EXPECT_EQ(names(product_search("_")), QStringList({"Thước"}));
    // Accents and case folded in name and category; an accent typed must be there.
    EXPECT_EQ(names(product_search("BUT BI")), QStringList({"Bút bi"}));
    EXPECT_EQ(names(product_search("van phong")), QStringList({"An toàn"}));
    EXPECT_EQ(names(product_search("THƯỚC")), QStringList({"Thước"}));
    EXPECT_EQ(names(product_search("thươc")), QStringList());
    // The list row's ma_vach shows BC4, the value set in the barcode column.
    EXPECT_EQ(product_search("An")[0].ma_vach, "BC4");
}

// Read a page at a time, the list is the one a single read gives: name order by the store's
// (binary) comparison, ties by id, across every page boundary, for the whole list and a search.
TEST_F(ProductsTest, PagerStitchesPagesIntoTheSameRowsAsOneRead) {
    // The three equal "Bút bi" names need ties broken by id; each code is numbered from the
    // current row count.
    for (const char* ten : {"Đũa", "Bút bi", "an", "Áo", "Bút bi", "Zz", "Ăn", "An", "Bút bi"})
        add_product(QString("SP%1").arg(count("san_pham") + 1, 4, 10, QChar('0')), QString::fromUtf8(ten));
    // Two names that are no valid UTF-8 and equal: the walk must neither repeat nor skip them.
    exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('BAD1', CAST(X'42FF' AS TEXT)), ('BAD2', CAST(X'42FF' AS TEXT))");
    const auto keys = [](const std::vector<ProductListRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << QString("%1#%2").arg(r.ten_sp).arg(r.id);
        return out;
    };
    QStringList names;
    for (const auto& r : product_search("")) names << r.ten_sp;
    // Byte order puts uppercase ASCII before lowercase and accented letters last; the two invalid
    // names read back as shown.
    EXPECT_EQ(names, QStringList({"An", "Bút bi", "Bút bi", "Bút bi", "B\uFFFD", "B\uFFFD", "Zz", "an", "Áo", "Ăn", "Đũa"}));

    // The keywords cover the whole list, a name, a code prefix and a search that matches nothing.
    for (const char* kw : {"", "bút", "sp000", "khong co"}) {
        const QStringList whole = keys(product_search(kw));
        // The page sizes include 1, sizes that do not divide the 11 rows, and one larger than the
        // whole list.
        for (int page : {1, 2, 3, 5, 100}) {
            ProductPager pager(kw);
            EXPECT_EQ(pager.count(), whole.size()) << kw;
            std::vector<ProductListRow> stitched;
            // The guard stops a pager that never reports done, so the test fails instead of
            // hanging.
            for (int guard = 0; guard < 50 && !pager.done(); ++guard) {
                std::vector<ProductListRow> rows = pager.next(page);
                EXPECT_LE(int(rows.size()), page);
                stitched.insert(stitched.end(), rows.begin(), rows.end());
            }
            EXPECT_TRUE(pager.done()) << kw << " by " << page;
            // A finished pager keeps returning an empty page.
            EXPECT_TRUE(pager.next(page).empty());
            EXPECT_EQ(keys(stitched), whole) << kw << " by " << page;
        }
    }
}

// The stamp pages rely on to skip a re-read: reads and refused or rolled-back writes leave it,
// every committed write (ours or another program's) and an exchanged store move it.
TEST_F(ProductsTest, StoreWriteCountMovesWithCommittedWritesOnly) {
    const qint64 id = add_product("SP0001", "Bút bi");
    struct Case {
        const char* what;
        std::function<void()> action;
        bool counted;
    };
    // The cases run in order on one store. The refused add has no name. The rollback comes from
    // the WriteTx going out of scope without a commit. The reopened connection counts as a move.
    const Case cases[] = {
        {"a read", [] { product_search(""); ProductPager("bút").next(10); }, false},
        {"a refused add", [] { ProductForm f; f.thue_vat = "0"; try { product_add(f); } catch (const UserError&) {} }, false},
        {"a write rolled back", [] { auto db = get_db(); WriteTx tx(db); db.exec("DELETE FROM san_pham"); }, false},
        {"an add", [] { ProductForm f; f.ten_sp = "Thước"; f.thue_vat = "0"; product_add(f); }, true},
        {"an update", [id] { ProductForm f = product_to_form(*product_get(id)); f.gia_ban = "9000"; product_update(id, f, "An"); }, true},
        {"a statement outside a transaction", [] { auto db = get_db(); db.exec("UPDATE san_pham SET ghi_chu = 'x'"); }, true},
        {"an exchanged store", [] { note_store_replaced(); }, true},
        {"the connection opened again", [] { close_db(); }, true},
        {"a write by another program", [] {
             // A connection of its own without our commit hook, as another process would have.
             sql::Database other(get_db_path().toStdString(), sql::OPEN_READWRITE);
             // The stamp must move even though this connection runs none of this program's hooks.
             other.exec("UPDATE san_pham SET ghi_chu = 'y'");
         }, true},
        {"a read after all that", [] { product_search(""); }, false},
    };
    for (const Case& c : cases) {
        const StoreStamp before = store_stamp();
        c.action();
        // Only whether the stamp changed is checked, not by how much.
        EXPECT_EQ(store_stamp() != before, c.counted) << c.what;
    }
    // The original product and the one counted add remain, since the rolled-back delete removed
    // nothing.
    EXPECT_EQ(count("san_pham"), 2);
}

// ---------------------------------------------------------------- delete

TEST_F(ProductsTest, DeleteSkipsProductsThatInvoicesUse) {
    const qint64 a = add_product("A", "Một"), b = add_product("B", "Hai"), c = add_product("C", "Ba");
    put_on_sales_invoice(b);
    // The link on b makes it skip, while a and c are still deleted in the same call.
    const DeleteOutcome out = products_delete({a, b, c});
    EXPECT_EQ(out.deleted, 2);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(products_delete_status(out), "🗑️ Đã xóa 2 sản phẩm (1 bị bỏ qua do có liên kết)");
    // With no skips, the status leaves out the part in parentheses.
    EXPECT_EQ(products_delete_status({3, 0}), "🗑️ Đã xóa 3 sản phẩm");
    EXPECT_EQ(text("SELECT group_concat(ma_sp) FROM san_pham"), "B");
}

TEST_F(ProductsTest, PriceHistoryKeepsAProductFromBeingDeleted) {
    const qint64 a = add_product("A", "Một", 1000);
    ProductForm f = product_to_form(*product_get(a));
    f.gia_ban = "2000";
    product_update(a, f, "x");
    // A price history row counts as a link, so the product is skipped.
    EXPECT_EQ(products_delete({a}).skipped, 1);
}

TEST_F(ProductsTest, BusyStoreDeletesNothing) {
    const qint64 a = add_product("A", "Một"), b = add_product("B", "Hai");
    {
        // The write lock is held across the call, so the delete is refused as a whole. The text
        // starts with the busy message and carries more detail after it.
        test::WriteLockHolder lock;
        try {
            products_delete({a, b});
            FAIL() << "no refusal";
        } catch (const UserError& e) {
            EXPECT_EQ(e.title(), "Lỗi");
            EXPECT_TRUE(e.text().startsWith("⚠️ Database đang bận, thử lại sau.\n")) << e.text().toStdString();
            EXPECT_GT(e.text().size(), QString("⚠️ Database đang bận, thử lại sau.\n").size());
        }
    }
    EXPECT_EQ(count("san_pham"), 2);
}

TEST_F(ProductsTest, DeleteQuestionPreviewsTenNamesCutTo25) {
    QStringList names;
    for (int i = 1; i <= 12; ++i) names << QString("Sản phẩm số %1").arg(i);
    names[0] = "Một cái tên rất dài vượt quá hai mươi lăm ký tự";
    // 24 x's and an emoji make 25 characters when the emoji counts as one, so the cut keeps the
    // first emoji whole.
    names[1] = QString(24, 'x') + "😀😀";
    const QString q = products_delete_question(names);
    // The long first name is cut to 25 characters, which leaves the trailing space.
    EXPECT_TRUE(q.startsWith("Xóa 12 sản phẩm?\n\n  • Một cái tên rất dài vượt \n  • " + QString(24, 'x') + "😀\n"));
    // Only the first ten names are listed, followed by the count of the other two.
    EXPECT_TRUE(q.contains("  • Sản phẩm số 10\n  ... và 2 SP khác\n\n⚠️ SP đã có trong hóa đơn sẽ bị bỏ qua."
                           "\nHành động không thể hoàn tác!"));
    EXPECT_FALSE(q.contains("số 11"));
    EXPECT_EQ(products_delete_question({"A"}),
              "Xóa 1 sản phẩm?\n\n  • A\n\n⚠️ SP đã có trong hóa đơn sẽ bị bỏ qua.\nHành động không thể hoàn tác!");
}

// ---------------------------------------------------------------- CSV export

TEST_F(ProductsTest, CsvExportQuotesAndFormats) {
    // The name holds a quote and a comma so that the export's quoting can be checked.
    const qint64 id = add_product("SP0001", "Ống \"PVC\", 21mm", 15000);
    exec("UPDATE san_pham SET gia_nhap = 12000.5, thue_vat = 10, ton_kho = 3, ton_toi_thieu = 2, "
         "ngay_tao = '2025-05-06', don_vi = 'Cây'");
    add_product("SP0002", "Áo", 0);
    exec("UPDATE san_pham SET ngay_tao = '2025-05-07' WHERE ma_sp = 'SP0002'");
    const QString path = home() + "/out.csv";
    // The export returns the number of rows written.
    EXPECT_EQ(export_products_csv(path), 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // These three leading bytes are skipped before the text is compared.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Text columns are always quoted, prices and VAT get one decimal place, counts stay whole,
    // lines end in CRLF, and the later-created row comes first.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              "ID,Mã SP,Tên SP,Danh mục,ĐVT,Giá nhập,Giá bán,VAT%,Tồn kho,Tối thiểu,Ngày tạo\r\n"
              "2,\"SP0002\",\"Áo\",\"Chung\",\"Cái\",0.0,0.0,0.0,0,5,2025-05-07\r\n" +
                  QString("%1,\"SP0001\",\"Ống \"\"PVC\"\", 21mm\",\"Chung\",\"Cây\",12000.5,15000.0,10.0,3,2,2025-05-06\r\n")
                      .arg(id));
}

TEST_F(ProductsTest, CsvExportIntoAnUnwritablePlaceIsRefusedWithTheFileName) {
    add_product("SP0001", "A");
    // The folder does not exist, so the file cannot be created.
    const QString path = home() + "/khong_co_thu_muc/out.csv";
    try {
        export_products_csv(path);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_TRUE(e.text().contains(path));
    }
    set_fixed_now(QDateTime(QDate(2025, 3, 9), QTime(10, 0)));
    // The default file name takes the date of the fixed clock.
    EXPECT_EQ(products_csv_default_name(), "san_pham_2025-03-09.csv");
}

}  // namespace
}  // namespace kova
