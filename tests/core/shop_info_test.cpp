/*
 * Tests get_shop_info and save_shop_info over the cau_hinh key-value table of a store that SetUp
 * initializes in a temporary home. Each test changes the table either with raw SQL through exec or
 * with save_shop_info, then reads the whole map back. The map holds the seeded keys, fallbacks for
 * empty or missing profile keys and any other keys passed through. The last test shows that a save
 * which fails partway writes nothing.
 */
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/store/shop_info.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class ShopInfoTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // init_database runs after the base SetUp, so the store is created in the temporary home.
        init_database();
    }
    // Opens a handle for one statement; it closes when the call returns, before the code under
    // test reads.
    static void exec(const char* sql) {
        auto db = get_db();
        db.exec(sql);
    }
};

TEST_F(ShopInfoTest, NewStoreGivesTheSeededProfileAndOtherKeys) {
    const auto info = get_shop_info();
    EXPECT_TRUE(info.at("ten_cua_hang").startsWith("CỬA HÀNG"));
    EXPECT_EQ(info.at("dia_chi"), "123 Nguyễn Huệ, Q.1, TP.HCM");
    EXPECT_EQ(info.at("dien_thoai"), "0900 123 456");
    EXPECT_EQ(info.at("email"), "");
    EXPECT_EQ(info.at("footer"), "Cảm ơn quý khách! Hẹn gặp lại.");
    EXPECT_EQ(info.at("logo_path"), "");
    EXPECT_EQ(info.at("db_migrated_vat_fix"), "1");
}

TEST_F(ShopInfoTest, EmptyOrMissingEntriesFallBackToDefaults) {
    exec("UPDATE cau_hinh SET gia_tri = '' WHERE khoa IN ('ten_cua_hang', 'footer', 'dia_chi')");
    exec("DELETE FROM cau_hinh WHERE khoa IN ('dien_thoai', 'email', 'logo_path')");
    exec("INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('ghi_chu_rieng', 'giữ nguyên')");
    // The fallbacks differ from the seeded values: empty ten_cua_hang and footer get short
    // defaults, while dia_chi becomes an empty string rather than its seeded address. Keys outside
    // the profile, such as ghi_chu_rieng and the marker, pass through. Comparing whole maps also
    // proves that no other keys appear.
    const std::map<QString, QString> expected = {
        {"ten_cua_hang", "CỬA HÀNG"}, {"footer", "Cảm ơn quý khách!"}, {"dia_chi", ""},
        {"dien_thoai", ""},           {"email", ""},                   {"logo_path", ""},
        {"db_migrated_vat_fix", "1"}, {"ghi_chu_rieng", "giữ nguyên"},
    };
    EXPECT_EQ(get_shop_info(), expected);
    // Reading never writes the defaults back.
    auto db = get_db();
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM cau_hinh WHERE khoa = 'email'").getInt(), 0);
}

TEST_F(ShopInfoTest, SaveOverwritesAndInsertsKeys) {
    // A value containing single quotes and an empty value are stored as given; website is a key
    // the table did not have before.
    save_shop_info({{"ten_cua_hang", "TẠP HÓA CÔ BA"},
                    {"footer", "Hẹn gặp lại 'quý khách'"},
                    {"website", "coba.vn"},
                    {"email", ""}});
    const auto info = get_shop_info();
    EXPECT_EQ(info.at("ten_cua_hang"), "TẠP HÓA CÔ BA");
    EXPECT_EQ(info.at("footer"), "Hẹn gặp lại 'quý khách'");
    EXPECT_EQ(info.at("website"), "coba.vn");
    EXPECT_EQ(info.at("dia_chi"), "123 Nguyễn Huệ, Q.1, TP.HCM");  // keys not given stay
}

TEST_F(ShopInfoTest, FailedSaveWritesNothing) {
    exec("CREATE TRIGGER no_zz BEFORE INSERT ON cau_hinh WHEN NEW.khoa = 'zz' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Keys are written in order, so "dia_chi" is written before "zz" fails.
    EXPECT_THROW(save_shop_info({{"dia_chi", "Chợ Lớn"}, {"zz", "x"}}), sql::Exception);
    // The dia_chi write was undone along with the failed one, so the seeded address remains.
    EXPECT_EQ(get_shop_info().at("dia_chi"), "123 Nguyễn Huệ, Q.1, TP.HCM");
}

}  // namespace
}  // namespace kova
