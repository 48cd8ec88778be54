/*
 * Tests how a customer's type picks one of three prices, and the list, add, update and delete of
 * customer types. unit_price takes an optional customer id and a TierPrices. It returns the tier
 * named by the type's gia_ap_dung key, and falls back to retail whenever that cannot be settled.
 * The store starts with the types Khách lẻ, Khách sỉ and Đại lý. Renames and deletes must carry
 * customers along, so their prices keep working.
 */
#include "core/common/errors.h"
#include "core/masterdata/customer_types.h"
#include "core/masterdata/customers.h"
#include "core/store/schema.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

class CustomerTypesTest : public test::StoreTest {
protected:
    // Creates a customer with only a name, a type and "0" points.
    static qint64 customer(const QString& name, const QString& loai) {
        return customer_add({name, "", "", "", "", loai, "0"});
    }
    // Does a linear search by name and returns -1 when absent, which later checks use to test for
    // absence.
    static qint64 type_id(const QString& name) {
        for (const auto& r : customer_types_list())
            if (r.ten_loai == name) return r.id;
        return -1;
    }
};

// Each TierCase is one row of the parameter table, and name becomes the suffix of the generated
// test name.
struct TierCase {
    const char* name;
    const char* loai_kh;  // nullptr: walk-in
    TierPrices prices;
    double expected;
};

class PriceTierTest : public CustomerTypesTest, public ::testing::WithParamInterface<TierCase> {};

TEST_P(PriceTierTest, UnitPriceFollowsTheCustomersType) {
    const TierCase& c = GetParam();
    std::optional<qint64> kh;
    if (c.loai_kh) {
        // The customer is created with a placeholder type, and the real text is then written with
        // raw SQL. This lets texts that are not offered as choices, such as "VIP" or "le", be
        // stored.
        kh = customer("Khách", "x");
        exec(QString("UPDATE khach_hang SET loai_kh = '%1'").arg(c.loai_kh));
    }
    EXPECT_EQ(unit_price(kh, c.prices), c.expected);
}

// For example, Khách sỉ with {100000, 0, 90000} has no wholesale price, so it pays 100000.
// EmptyRetailPrice shows that a retail price of 0 is returned as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceTierTest,
    ::testing::Values(TierCase{"WalkIn", nullptr, {100000, 95000, 90000}, 100000},
                      TierCase{"Retail", "Khách lẻ", {100000, 95000, 90000}, 100000},
                      TierCase{"WholesaleWithPrice", "Khách sỉ", {100000, 95000, 90000}, 95000},
                      TierCase{"WholesaleWithoutPrice", "Khách sỉ", {100000, 0, 90000}, 100000},
                      TierCase{"Agent", "Đại lý", {100000, 95000, 90000}, 90000},
                      TierCase{"AgentWithoutPrice", "Đại lý", {100000, 95000, 0}, 100000},
                      TierCase{"UnknownTypeText", "VIP", {100000, 95000, 90000}, 100000},
                      TierCase{"StoreDefaultLe", "le", {100000, 95000, 90000}, 100000},
                      TierCase{"EmptyRetailPrice", "Khách sỉ", {0, 0, 90000}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomerTypesTest, StoreDefaultLeAndMissingCustomersPayRetail) {
    // The insert bypasses customer_add, so the column default 'le' applies.
    exec("INSERT INTO khach_hang (ten_kh) VALUES ('Quick add')");  // store default 'le'
    const qint64 kh = text("SELECT id FROM khach_hang").toLongLong();
    EXPECT_EQ(text("SELECT loai_kh FROM khach_hang"), "le");
    const TierPrices p{100000, 95000, 90000};
    EXPECT_EQ(unit_price(kh, p), 100000);
    // Neither kh + 50 nor 0 names a row, and both pay retail.
    EXPECT_EQ(unit_price(kh + 50, p), 100000);
    EXPECT_EQ(unit_price(0, p), 100000);
}

TEST_F(CustomerTypesTest, AStoreThatCannotBeReadGivesRetail) {
    const qint64 kh = customer("An", "Đại lý");
    // With the type table gone, even an Đại lý customer pays retail instead of 90000, and no
    // exception escapes.
    exec("DROP TABLE loai_kh");
    EXPECT_EQ(unit_price(kh, {100000, 0, 90000}), 100000);
}

TEST_F(CustomerTypesTest, LabelsAndEntries) {
    // Unknown keys and labels fall back to the gia_ban tier. price_tier_key keeps the part before
    // " - ".
    EXPECT_EQ(price_tier_label("gia_si"), "Giá sỉ");
    EXPECT_EQ(price_tier_label("gia_moi"), "Giá bán");
    EXPECT_EQ(price_tier_entry_for_label("Giá đại lý"), "gia_dai_ly - Giá đại lý");
    EXPECT_EQ(price_tier_entry_for_label("?"), "gia_ban - Giá bán");
    EXPECT_EQ(price_tier_key("gia_si - Giá sỉ"), "gia_si");
}

TEST_F(CustomerTypesTest, ListCountsCustomersAndAddStoresTheKey) {
    // The padded name and note are trimmed. Only the key "gia_si" is stored from the entry text.
    customer_type_add(" VIP ", "gia_si - Giá sỉ", " thân thiết ");
    customer("A", "VIP");
    customer("B", "VIP");
    customer("C", "Đại lý");
    const auto rows = customer_types_list();
    QStringList names;
    for (const auto& r : rows) names << r.ten_loai;
    EXPECT_EQ(names, QStringList({"Khách lẻ", "Khách sỉ", "VIP", "Đại lý"}));
    EXPECT_EQ(rows[2].so_kh, 2);
    EXPECT_EQ(rows[2].gia_ap_dung, "gia_si");
    EXPECT_EQ(rows[2].ghi_chu, "thân thiết");
    EXPECT_EQ(rows[3].so_kh, 1);
    // customer_type_names gives the same names in the same order as the list.
    EXPECT_EQ(customer_type_names(), names);
}

TEST_F(CustomerTypesTest, RefusalsOnAddAndUpdate) {
    // Joins title and text with "|", so that both are checked in one comparison.
    auto refusal = [](const std::function<void()>& fn) -> QString {
        try {
            fn();
        } catch (const UserError& e) {
            return e.title() + "|" + e.text();
        }
        return {};
    };
    EXPECT_EQ(refusal([] { customer_type_add(" ", "gia_ban", ""); }), "Lỗi|⚠️ Tên loại KH không được để trống!");
    EXPECT_EQ(refusal([] { customer_type_add("Đại lý", "gia_ban", ""); }), "Lỗi|⚠️ Loại 'Đại lý' đã tồn tại!");
    EXPECT_EQ(refusal([&] { customer_type_update(type_id("Đại lý"), "Khách sỉ", "gia_ban", ""); }),
              "Lỗi|⚠️ Loại 'Khách sỉ' đã tồn tại!");
    EXPECT_EQ(refusal([&] { customer_type_update(type_id("Đại lý"), "", "gia_ban", ""); }),
              "Lỗi|⚠️ Tên loại KH không được để trống!");
    // The three seeded types remain, and Đại lý keeps gia_dai_ly, so the refused calls changed
    // nothing.
    EXPECT_EQ(count("loai_kh"), 3);
    EXPECT_EQ(count("loai_kh", "gia_ap_dung = 'gia_dai_ly'"), 1);
}

TEST_F(CustomerTypesTest, RenameMovesCustomersAndKeepsTheirPrices) {
    const qint64 kh = customer("An", "Đại lý");
    customer("Bình", "Đại lý");
    // Customers follow the new name, and the key still selects the agent price of 90000.
    EXPECT_TRUE(customer_type_update(type_id("Đại lý"), "Đại lý cấp 1", "gia_dai_ly - Giá đại lý", ""));
    EXPECT_EQ(count("khach_hang", "loai_kh = 'Đại lý cấp 1'"), 2);
    EXPECT_EQ(unit_price(kh, {100000, 0, 90000}), 90000);
    EXPECT_FALSE(customer_type_update(9999, "X", "gia_ban", ""));
}

TEST_F(CustomerTypesTest, DeleteMovesCustomersToRetailAndRetailComesBack) {
    const qint64 kh = customer("An", "Đại lý");
    EXPECT_EQ(customer_type_name(type_id("Đại lý")), "Đại lý");
    // Deleting a type moves its customers to Khách lẻ, so they pay retail.
    EXPECT_TRUE(customer_type_delete(type_id("Đại lý")));
    EXPECT_EQ(customer_get(kh)->loai_kh, "Khách lẻ");
    EXPECT_EQ(unit_price(kh, {100000, 0, 90000}), 100000);

    // Khách lẻ itself can be deleted. The customer keeps that text and still pays retail, and
    // init_database brings the type back.
    EXPECT_TRUE(customer_type_delete(type_id("Khách lẻ")));
    EXPECT_EQ(customer_get(kh)->loai_kh, "Khách lẻ");
    EXPECT_EQ(unit_price(kh, {100000, 0, 90000}), 100000);
    init_database();
    EXPECT_NE(type_id("Khách lẻ"), -1);
    EXPECT_FALSE(customer_type_delete(9999));
}

}  // namespace
}  // namespace kova
