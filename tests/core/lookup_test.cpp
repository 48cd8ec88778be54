/*
 * Tests the autocomplete queries _ac_query_sanpham, _ac_query_barcode, _ac_query_ncc and
 * _ac_query_kh against a seeded store. Each returns pairs of shown text and value. The fixture
 * inserts three named products, thirty products sharing one name, two suppliers and two customers.
 * The tests check display formats, the cap of twenty results, LIKE wildcards typed by the user
 * being treated literally, and matching that ignores case and accents.
 */
#include "core/masterdata/lookup.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class LookupTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // The tables must exist before the seed rows are inserted.
        init_database();
        auto db = get_db();
        db.exec(R"SQL(
            INSERT INTO san_pham (ma_sp, ten_sp, ma_vach, barcode) VALUES ('SP0001', 'Bút bi xanh', '8930001', '');
            INSERT INTO san_pham (ma_sp, ten_sp, ma_vach, barcode) VALUES ('SP0002', 'Vở 100% giấy', '', '8930002');
            INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('AB_1', 'Thước kẻ');
            INSERT INTO nha_cung_cap (ten_ncc, sdt) VALUES ('Công ty Minh Long', '0901');
            INSERT INTO nha_cung_cap (ten_ncc, sdt) VALUES ('Đại lý Hòa', '');
            INSERT INTO khach_hang (ten_kh, sdt) VALUES ('Chị Lan', '0912');
            INSERT INTO khach_hang (ten_kh, sdt) VALUES ('Anh Tú', '');
        )SQL");
        // Thirty rows share one name, so the query at the "Hàng loạt" check returns more matches
        // than the cap allows and must stop at 20.
        for (int i = 0; i < 30; ++i)
            db.exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('X" + std::to_string(i) + "', 'Hàng loạt')");
    }
};

TEST_F(LookupTest, DisplayTextsValuesAndLimits) {
    using S = Suggestions;
    // "sp000" matches SP0001 and SP0002 but none of the X codes or AB_1.
    EXPECT_EQ(_ac_query_sanpham("bút"), S({{"SP0001 - Bút bi xanh", "SP0001"}}));
    EXPECT_EQ(_ac_query_sanpham("sp000").size(), 2);
    EXPECT_EQ(_ac_query_sanpham("Hàng loạt").size(), 20);
    // The barcode query searches both ma_vach and barcode: SP0001 has the prefix in the first
    // column, SP0002 in the second.
    EXPECT_EQ(_ac_query_barcode("893"), S({{"📷 SP0001 - Bút bi xanh", "SP0001"}, {"📷 SP0002 - Vở 100% giấy", "SP0002"}}));
    // A single space matches every supplier, and an empty phone number is shown as "(?)".
    EXPECT_EQ(_ac_query_ncc(" "), S({{"Công ty Minh Long (0901)", "Công ty Minh Long"}, {"Đại lý Hòa (?)", "Đại lý Hòa"}}));
    EXPECT_EQ(_ac_query_kh("091"), S({{"Chị Lan (0912)", "Chị Lan"}}));
    EXPECT_EQ(_ac_query_kh("Tú"), S({{"Anh Tú (?)", "Anh Tú"}}));
}

TEST_F(LookupTest, TypedWildcardsAreLiteral) {
    // "%" and "_" in the keyword match only those characters: "%" finds only the name containing
    // "100%", and "B_1" finds only AB_1 instead of matching any character in the middle.
    EXPECT_EQ(_ac_query_sanpham("100%").size(), 1);
    EXPECT_EQ(_ac_query_sanpham("%").size(), 1);
    EXPECT_EQ(_ac_query_sanpham("B_1").size(), 1);   // only "AB_1", not every "B?1"
    EXPECT_EQ(_ac_query_sanpham("_").size(), 1);
    EXPECT_TRUE(_ac_query_sanpham("không có").isEmpty());
}

TEST_F(LookupTest, KeywordsMatchWithoutAccentsAndCase) {
    struct Case {
        // A function pointer lets one table of cases cover all four query functions.
        Suggestions (*source)(const QString&);
        QString kw;
        QStringList values;
    };
    const QList<Case> cases = {
        {_ac_query_sanpham, "BUT BI", {"SP0001"}},
        {_ac_query_sanpham, "thuoc ke", {"AB_1"}},
        {_ac_query_sanpham, "VỞ", {"SP0002"}},
        {_ac_query_sanpham, "vỡ", {}},
        {_ac_query_ncc, "dai ly hoa", {"Đại lý Hòa"}},
        {_ac_query_ncc, "ĐẠI", {"Đại lý Hòa"}},
        {_ac_query_ncc, "cong ty", {"Công ty Minh Long"}},
        {_ac_query_kh, "CHỊ LAN", {"Chị Lan"}},
        {_ac_query_kh, "anh tu", {"Anh Tú"}},
        {_ac_query_kh, "tụ", {}},
        {_ac_query_barcode, "xyz", {"SP0003"}},
    };
    {
        // The extra product is inserted in its own block so the handle is released before the
        // queries run.
        auto db = get_db();
        db.exec("INSERT INTO san_pham (ma_sp, ten_sp, ma_vach) VALUES ('SP0003', 'Mực', 'XYZ-1')");
    }
    for (const Case& c : cases) {
        QStringList values;
        for (const auto& [shown, value] : c.source(c.kw)) values << value;
        EXPECT_EQ(values, c.values) << c.kw.toStdString();
    }
}

}  // namespace
}  // namespace kova
