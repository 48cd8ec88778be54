/*
 * Tests the category functions against the StoreTest fixture, whose store already holds a category
 * named "Chung". The functions covered are listing with product counts, the name and VAT choices,
 * add, rename, delete, quick add and the import template. Tests place products with add_product
 * and then move them between categories with raw SQL through exec. Results are read back with
 * category_find, count and text. Refusals arrive as UserError and are checked through refusal_of.
 */
#include <QFile>

#include "core/common/errors.h"
#include "core/masterdata/categories.h"
#include "core/store/schema.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

class CategoriesTest : public test::StoreTest {
protected:
    // Returns the UserError text and checks that its title is "Lỗi". It returns an empty string
    // when fn throws nothing, so a missing refusal fails as a text mismatch. Any other exception
    // type passes through and fails the test.
    static QString refusal_of(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const UserError& e) {
            EXPECT_EQ(e.title(), "Lỗi");
            return e.text();
        }
        return {};
    }
    // Dereferences category_find's result without a check, so callers pass only names that the
    // test knows exist.
    static qint64 id_of(const QString& name) { return category_find(name)->id; }
};

TEST_F(CategoriesTest, ListCountsProductsByName) {
    // The VAT text "10" is read as 10, and the padded note is stored trimmed, as the checks on
    // rows[1] show.
    category_add("Đồ uống", "10", " lạnh ");
    add_product("A", "Nước ngọt");
    add_product("B", "Trà");
    add_product("C", "Bút");
    // After A and B move out, Chung's count of 1 shows that add_product puts new products into
    // Chung.
    exec("UPDATE san_pham SET danh_muc = 'Đồ uống' WHERE ma_sp IN ('A', 'B')");
    const auto rows = categories_list();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ten_danh_muc, "Chung");
    EXPECT_EQ(rows[0].so_sp, 1);
    EXPECT_EQ(rows[1].ten_danh_muc, "Đồ uống");
    EXPECT_EQ(rows[1].so_sp, 2);
    EXPECT_EQ(rows[1].thue_vat, 10);
    EXPECT_EQ(rows[1].ghi_chu, "lạnh");
    // Each choice pairs a category name with its VAT as a double.
    const auto choices = category_choices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1], std::make_pair(QString("Đồ uống"), 10.0));
}

TEST_F(CategoriesTest, NoCategoriesStillOffersChung) {
    // Even with the table empty, the choices still offer Chung at 0 VAT.
    exec("DELETE FROM danh_muc");
    EXPECT_EQ(category_choices(), (std::vector<std::pair<QString, double>>{{"Chung", 0.0}}));
}

TEST_F(CategoriesTest, AddRefusesEmptyAndDuplicateNames) {
    EXPECT_EQ(refusal_of([] { category_add("  ", "0", ""); }), "Tên danh mục không được để trống!");
    EXPECT_EQ(refusal_of([] { category_add("Chung", "5", ""); }), "Danh mục 'Chung' đã tồn tại!");
    // A VAT text that cannot be read is still accepted. The count of 2 shows that the two refused
    // adds wrote nothing.
    category_add("Sữa", "abc", "");
    EXPECT_EQ(category_find("Sữa")->thue_vat, 0);  // an unreadable VAT counts as 0
    EXPECT_EQ(count("danh_muc"), 2);
}

TEST_F(CategoriesTest, RenameMovesProductsButNotTheirVat) {
    category_add("Bánh", "8", "");
    const qint64 p1 = add_product("A", "Bánh quy");
    add_product("B", "Bánh mì");
    // This covers both products as long as their ids are consecutive. Their VAT of 5 differs from
    // the category's 8, so the next check proves the rename does not push the new VAT of 10 onto
    // them.
    exec(QString("UPDATE san_pham SET danh_muc = 'Bánh', thue_vat = 5 WHERE id <= %1 + 1").arg(p1));
    EXPECT_TRUE(category_update(id_of("Bánh"), "Bánh kẹo", "10", "ngọt"));
    EXPECT_EQ(count("san_pham", "danh_muc = 'Bánh kẹo' AND thue_vat = 5"), 2);
    EXPECT_EQ(category_find("Bánh kẹo")->thue_vat, 10);
    EXPECT_FALSE(category_find("Bánh"));
}

TEST_F(CategoriesTest, RenameOntoAnotherNameIsRefusedAndChangesNothing) {
    category_add("Bánh", "8", "");
    add_product("A", "Bánh quy");
    exec("UPDATE san_pham SET danh_muc = 'Bánh'");
    // After the refusal, the product is still in Bánh and the VAT is still 8, so nothing was
    // partly applied.
    EXPECT_EQ(refusal_of([&] { category_update(id_of("Bánh"), "Chung", "0", ""); }), "Danh mục 'Chung' đã tồn tại!");
    EXPECT_EQ(count("san_pham", "danh_muc = 'Bánh'"), 1);
    EXPECT_EQ(category_find("Bánh")->thue_vat, 8);
    // An unknown id gives false rather than a refusal.
    EXPECT_FALSE(category_update(9999, "Mới", "0", ""));
    EXPECT_EQ(refusal_of([&] { category_update(id_of("Bánh"), " ", "0", ""); }), "Tên danh mục không được để trống!");
}

TEST_F(CategoriesTest, DeleteMovesProductsToChungKeepingVat) {
    category_add("Bánh", "8", "");
    for (const char* ma : {"A", "B", "C"}) add_product(ma, ma);
    exec("UPDATE san_pham SET danh_muc = 'Bánh', thue_vat = 8");
    // category_name_for_delete only returns the name. category_delete removes the category and
    // returns the name it removed.
    EXPECT_EQ(category_name_for_delete(id_of("Bánh")), "Bánh");
    EXPECT_EQ(category_delete(id_of("Bánh")), "Bánh");
    // All three products land in Chung and keep their own VAT of 8.
    EXPECT_EQ(count("san_pham", "danh_muc = 'Chung' AND thue_vat = 8"), 3);
    EXPECT_EQ(count("danh_muc"), 1);
}

TEST_F(CategoriesTest, ChungCannotBeDeletedButCanBeRenamed) {
    const qint64 chung = id_of("Chung");
    const QString refused = "Không thể xóa danh mục mặc định 'Chung'!";
    // Chung is protected by its id in both calls, yet the next lines show it can still be renamed,
    // and its products follow the new name.
    EXPECT_EQ(refusal_of([&] { category_name_for_delete(chung); }), refused);
    EXPECT_EQ(refusal_of([&] { category_delete(chung); }), refused);
    EXPECT_EQ(count("danh_muc", "ten_danh_muc = 'Chung'"), 1);

    add_product("A", "Hàng");
    EXPECT_TRUE(category_update(chung, "Tổng hợp", "0", ""));
    EXPECT_EQ(text("SELECT danh_muc FROM san_pham"), "Tổng hợp");
    // init_database adds a fresh, empty Chung beside the renamed one, which makes two rows.
    init_database();  // the next start seeds an empty "Chung" again
    EXPECT_EQ(category_find("Chung")->so_sp, 0);
    EXPECT_EQ(count("danh_muc"), 2);
}

TEST_F(CategoriesTest, DeletingWhileChungIsRenamedStillGivesTheProductsARealCategory) {
    category_update(id_of("Chung"), "Tổng hợp", "0", "");
    category_add("Bánh", "0", "");
    add_product("A", "Bánh quy");
    exec("UPDATE san_pham SET danh_muc = 'Bánh'");
    // Chung exists only under another name here, yet the products still end up in a category that
    // category_find can find under Chung.
    category_delete(id_of("Bánh"));
    EXPECT_EQ(text("SELECT danh_muc FROM san_pham"), "Chung");
    EXPECT_TRUE(category_find("Chung"));
}

TEST_F(CategoriesTest, QuickAddAcceptsExistingNamesSilently) {
    category_add("Bánh", "8", "giòn");
    // A padded name that already exists is accepted without touching its VAT or note. A new name
    // starts at VAT 0.
    category_quick_add(" Bánh ");
    category_quick_add("Kẹo");
    EXPECT_EQ(category_find("Bánh")->thue_vat, 8);
    EXPECT_EQ(category_find("Bánh")->ghi_chu, "giòn");
    EXPECT_EQ(category_find("Kẹo")->thue_vat, 0);
    EXPECT_EQ(refusal_of([] { category_quick_add(""); }), "Tên danh mục không được để trống!");
}

TEST_F(CategoriesTest, TemplateFileHasExactlyFourLines) {
    const QString path = home() + "/" + CATEGORY_TEMPLATE_NAME;
    write_category_template(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Expects a UTF-8 byte order mark, then a header and three sample rows, each ending in CRLF.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") +
                               QString("Tên danh mục,Ghi chú\r\nThực phẩm,Đồ ăn thức uống\r\nVăn phòng phẩm,Bút thước giấy\r\n"
                                       "Điện tử,Thiết bị điện\r\n")
                                   .toUtf8());
}

}  // namespace
}  // namespace kova
