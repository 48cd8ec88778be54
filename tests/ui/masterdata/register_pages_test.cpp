/*
 * Exercises the customer, supplier, employee, category and customer-type pages through the shared
 * PageTest fixture, with one small fixture per page that only names its table. Each test seeds
 * rows through core functions or raw SQL, opens the page by its navigation key and drives it by
 * accessible names. It then checks the store, the table model, the status line and the recorded
 * dialog calls. Some tests cross pages, checking that a rename or delete on one register shows up
 * in another page's table or another table's rows.
 */
#include "core/masterdata/customers.h"
#include "core/masterdata/employees.h"
#include "core/store/db.h"
#include "ui/masterdata/page_fixture.h"

namespace kova {
namespace {

using test::PageTest;

// ---------------------------------------------------------------- customers

class CustomerPageTest : public PageTest {
protected:
    QAbstractItemView* tree() const { return table("Danh sách khách hàng"); }
};

// customer_add takes seven strings, and the last one is the points value. The raw INSERT leaves
// loai_kh at whatever default the table holds.
TEST_F(CustomerPageTest, FirstDisplayListsEveryCustomerAndTheFormsNames) {
    customer_add({"Chị Lan", "0901", "", "", "Q.1", "Đại lý", "5"});
    exec("INSERT INTO khach_hang (ten_kh) VALUES ('Khách nhanh')");  // a quick-add: type 'le'
    open("khachhang");
    EXPECT_EQ(rows(tree()), 2);
    EXPECT_EQ(status_text(), "👥 Đã load 2 khách hàng");
    // The stored type is shown as is, "le", in column 4.
    EXPECT_EQ(cell(tree(), 1, 4), "le");
    for (const char* name : {"Tên KH", "SĐT", "Mã số thuế", "Email", "Địa chỉ", "Điểm", "🔍 Tìm"})
        EXPECT_NE(field(name), nullptr) << name;
    EXPECT_EQ(combo("Loại KH")->currentText(), "Khách lẻ");
    // An empty form starts the points field at "0".
    EXPECT_EQ(get("Điểm"), "0");

    select(tree(), {find_row(tree(), 1, "Khách nhanh")});
    // The drop-down shows the stored "le" although it is not one of its choices.
    EXPECT_EQ(combo("Loại KH")->currentText(), "le");  // shown although it is no choice
    dialogs_->answer_yes_no(true);
    click("✏️ Cập nhật");
    // Updating without picking a type keeps the stored "le".
    EXPECT_EQ(text("SELECT loai_kh FROM khach_hang WHERE ten_kh = 'Khách nhanh'"), "le");
    EXPECT_EQ(dialogs_->last()->text, "Đã cập nhật Khách hàng!");
}

TEST_F(CustomerPageTest, StoredTypeThatIsNoChoiceIsShownButNeverOffered) {
    customer_add({"Chị Lan", "", "", "", "", "Đại lý", "0"});
    exec("INSERT INTO khach_hang (ten_kh) VALUES ('Khách nhanh')");
    open("khachhang");
    QComboBox* loai = combo("Loại KH");
    const QStringList choices = {"Khách lẻ", "Khách sỉ", "Đại lý"};
    select(tree(), {find_row(tree(), 1, "Khách nhanh")});
    EXPECT_EQ(loai->currentText(), "le");
    // offered() walks the entries with the arrow keys and compares them with the open list. The
    // stored "le" must appear in neither.
    EXPECT_EQ(offered(loai), choices);
    EXPECT_EQ(loai->currentText(), "le");

    // Another customer: "le" is gone for good; an update of the first keeps it unless a type is picked.
    select(tree(), {find_row(tree(), 1, "Chị Lan")});
    EXPECT_EQ(loai->currentText(), "Đại lý");
    // After another customer is selected, the temporary "le" entry is gone from the drop-down's
    // items.
    EXPECT_EQ(loai->findText("le"), -1);
    EXPECT_EQ(offered(loai), choices);
    select(tree(), {find_row(tree(), 1, "Khách nhanh")});
    // Up from the stored text lands on the last real choice.
    QTest::keyClick(loai, Qt::Key_Up);
    EXPECT_EQ(loai->currentText(), "Đại lý");  // the last real choice, not the hidden stored text
    dialogs_->answer_yes_no(true);
    click("✏️ Cập nhật");
    EXPECT_EQ(text("SELECT loai_kh FROM khach_hang WHERE ten_kh = 'Khách nhanh'"), "Đại lý");
}

// After an add, the points field is back at "0" and the type back at "Khách lẻ", so the second add
// stores 0 points.
TEST_F(CustomerPageTest, AddThenAddAgainStartsFromZeroPoints) {
    open("khachhang");
    set("Tên KH", "An");
    set("Điểm", "50");
    combo("Loại KH")->setCurrentText("Đại lý");
    click("➕ Thêm");
    EXPECT_EQ(dialogs_->last()->title, "✅ Thành công");
    EXPECT_EQ(dialogs_->last()->text, "Đã thêm Khách hàng 'An'!");
    EXPECT_EQ(text("SELECT loai_kh || '|' || diem_tich_luy FROM khach_hang"), "Đại lý|50");
    EXPECT_EQ(get("Điểm"), "0");
    EXPECT_EQ(combo("Loại KH")->currentText(), "Khách lẻ");
    set("Tên KH", "Bình");
    click("➕ Thêm");
    EXPECT_EQ(text("SELECT diem_tich_luy FROM khach_hang WHERE ten_kh = 'Bình'"), "0");
}

TEST_F(CustomerPageTest, MendedValidations) {
    const qint64 id = customer_add({"An", "", "", "", "", "", "1"});
    open("khachhang");
    set("Tên KH", "Bình");
    set("Điểm", "5 điểm");
    click("➕ Thêm");
    EXPECT_EQ(dialogs_->last()->kind, "error");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Điểm phải là một số nguyên (VD: 0, 50)!");
    EXPECT_EQ(get("Tên KH"), "Bình");  // the form keeps what was typed
    EXPECT_EQ(count("khach_hang"), 1);

    select(tree(), {0});
    set("Tên KH", "  ");
    dialogs_->answer_yes_no(true);
    click("✏️ Cập nhật");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Tên KH không được để trống!");
    EXPECT_EQ(customer_get(id)->ten_kh, "An");
}

TEST_F(CustomerPageTest, CustomerWithAnInvoiceCannotBeDeleted) {
    const qint64 id = customer_add({"An", "0901", "", "", "", "", "0"});
    // The customer is put on a sales invoice, which blocks deleting it.
    put_on_sales_invoice(0, id);
    open("khachhang");
    click("🗑️ Xóa");
    // Deleting with nothing selected shows the "Chưa chọn" box.
    EXPECT_EQ(dialogs_->last()->title, "Chưa chọn");
    select(tree(), {0});
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    // The page asks first, then refuses, and leaves the form filled.
    EXPECT_EQ(dialogs_->last("ask_yes_no")->title, "⚠️ Xác nhận XÓA");
    EXPECT_EQ(dialogs_->last()->kind, "error");
    EXPECT_EQ(dialogs_->last()->title, "Không thể xóa");
    EXPECT_EQ(get("Tên KH"), "An");
    EXPECT_EQ(count("khach_hang"), 1);

    // Once the invoices are removed, the same delete succeeds and the table is empty.
    exec("DELETE FROM hoa_don_xuat");
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    EXPECT_EQ(dialogs_->last()->text, "Đã xóa Khách hàng!");
    EXPECT_EQ(rows(tree()), 0);
}

// A search filter is kept across a visit to another page. "📋 Tất cả" clears both the filter and
// the search field.
TEST_F(CustomerPageTest, SearchSurvivesPageChanges) {
    customer_add({"Chị Lan", "0901", "", "", "", "", ""});
    customer_add({"Anh Tú", "0912", "", "", "", "", ""});
    open("khachhang");
    set("🔍 Tìm", "090");
    click("🔍 Tìm");
    EXPECT_EQ(rows(tree()), 1);
    app().navigate_to("sanpham");
    app().navigate_to("khachhang");
    EXPECT_EQ(rows(tree()), 1);
    click("📋 Tất cả");
    EXPECT_EQ(rows(tree()), 2);
    EXPECT_EQ(get("🔍 Tìm"), "");
}

// ---------------------------------------------------------------- suppliers

class SupplierPageTest : public PageTest {
protected:
    QAbstractItemView* tree() const { return table("Danh sách nhà cung cấp"); }
};

TEST_F(SupplierPageTest, AddSearchUpdateAndRefusedDelete) {
    open("ncc");
    // The supplier register starts empty.
    EXPECT_EQ(status_text(), "🚚 Đã load 0 nhà cung cấp");
    set("Tên NCC", "Minh Long");
    set("SĐT", "0903");
    set("Địa chỉ", "Hà Nội");
    click("➕ Thêm");
    EXPECT_EQ(dialogs_->last()->text, "Đã thêm NCC 'Minh Long'!");
    EXPECT_EQ(status_text(), "✅ Đã thêm NCC 'Minh Long'");
    set("Tên NCC", "Hòa Phát");
    set("SĐT", "0288");
    click("➕ Thêm");
    set("🔍 Tìm", "090");
    click("🔍 Tìm");
    ASSERT_EQ(rows(tree()), 1);
    select(tree(), {0});
    EXPECT_EQ(get("Địa chỉ"), "Hà Nội");

    set("Tên NCC", "");
    dialogs_->answer_yes_no(true);
    click("✏️ Cập nhật");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Tên NCC không được để trống!");
    EXPECT_EQ(count("nha_cung_cap", "ten_ncc = 'Minh Long'"), 1);

    // An import invoice is linked to "Minh Long" so that deleting it is refused.
    exec("INSERT INTO hoa_don_nhap (ma_hd, ncc_id) SELECT 'HDN-1', id FROM nha_cung_cap WHERE ten_ncc = 'Minh Long'");
    // Clearing the selection and selecting again makes the form reload row 0, including the name
    // blanked above.
    select(tree(), {});
    select(tree(), {0});
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    EXPECT_EQ(dialogs_->last()->title, "Không thể xóa");
    EXPECT_EQ(dialogs_->last()->text,
              "⚠️ NCC này đang có hóa đơn nhập hoặc công nợ liên quan.\nVui lòng xóa các dữ liệu liên quan trước!");
    EXPECT_EQ(get("Tên NCC"), "Minh Long");
    // Both suppliers remain after the refused delete.
    EXPECT_EQ(count("nha_cung_cap"), 2);
}

// ---------------------------------------------------------------- employees

class EmployeesPageTest : public PageTest {
protected:
    QAbstractItemView* tree() const { return table("Danh sách nhân viên"); }
};

TEST_F(EmployeesPageTest, AddWithDefaultsAndCommissionRoundTrip) {
    open("employees");
    // The form starts with the bare code "dang_lam", while the choices offered read "code -
    // label".
    EXPECT_EQ(combo("Trạng thái")->currentText(), "dang_lam");
    EXPECT_EQ(offered(combo("Trạng thái")), QStringList({"dang_lam - Đang làm", "nghi_viec - Nghỉ việc"}));
    set("Họ tên", "Trần Bình");
    set("Hoa hồng %", "2.5");
    set("Lương CB", "5000000");
    click("➕ Thêm");
    EXPECT_EQ(dialogs_->last()->text, "Đã thêm nhân viên 'Trần Bình'!");
    EXPECT_EQ(status_text(), "✅ Đã thêm nhân viên");
    // Defaults fill the empty fields: chuc_vu "Nhân viên", the fixed test day as hire date, and
    // status dang_lam.
    EXPECT_EQ(text("SELECT chuc_vu || '|' || ngay_vao_lam || '|' || trang_thai FROM employees"),
              "Nhân viên|2026-03-09|dang_lam");
    ASSERT_EQ(rows(tree()), 1);
    EXPECT_EQ(cell(tree(), 0, 4), "5,000,000 VNĐ");
    // A commission of 2.5 is shown as "2.5%" and comes back into the form as "2.5".
    EXPECT_EQ(cell(tree(), 0, 5), "2.5%");
    EXPECT_EQ(cell(tree(), 0, 7), "Đang làm");

    select(tree(), {0});
    EXPECT_EQ(get("Hoa hồng %"), "2.5");
    click("✏️ Cập nhật");
    EXPECT_EQ(dialogs_->last()->text, "Đã cập nhật nhân viên!");
    EXPECT_EQ(text("SELECT hoa_hong_pct FROM employees"), "2.5");
}

TEST_F(EmployeesPageTest, ClearAfterALeftEmployeeAddsAWorkingOne) {
    EmployeeForm left;
    left.ho_ten = "An";
    left.trang_thai = "nghi_viec";
    employee_add(left);
    open("employees");
    select(tree(), {0});
    EXPECT_EQ(combo("Trạng thái")->currentText(), "nghi_viec - Nghỉ việc");
    click("🧹 Clear");
    // Clear resets the status to dang_lam even though a departed employee was on show.
    EXPECT_EQ(combo("Trạng thái")->currentText(), "dang_lam");
    set("Họ tên", "Bình");
    set("Lương CB", "5,000,000");
    click("➕ Thêm");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Lương và hoa hồng phải là số!");
    set("Lương CB", "");
    click("➕ Thêm");
    EXPECT_EQ(text("SELECT trang_thai FROM employees WHERE ho_ten = 'Bình'"), "dang_lam");

    select(tree(), {find_row(tree(), 1, "Bình")});
    set("Họ tên", "");
    click("✏️ Cập nhật");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Họ tên không được để trống!");
    dialogs_->answer_yes_no(true);
    // The selected "Bình" is deleted, leaving only "An".
    click("🗑️ Xóa");
    EXPECT_EQ(status_text(), "🗑️ Đã xóa nhân viên");
    EXPECT_EQ(count("employees"), 1);
}

// ---------------------------------------------------------------- categories

class CategoriesPageTest : public PageTest {
protected:
    QAbstractItemView* tree() const { return table("Danh sách danh mục"); }
};

// Renaming a category moves its products with it, and the product page shows the new name.
TEST_F(CategoriesPageTest, RenameMovesProductsAndTheProductPageShowsIt) {
    exec("INSERT INTO danh_muc (ten_danh_muc, thue_vat) VALUES ('Bánh', 8)");
    add_product("A", "Bánh quy");
    add_product("B", "Bánh mì");
    exec("UPDATE san_pham SET danh_muc = 'Bánh'");
    open("categories");
    const int r = find_row(tree(), 1, "Bánh");
    // Column 2 shows the category's VAT and column 3 its product count.
    EXPECT_EQ(cell(tree(), r, 2), "8%");
    EXPECT_EQ(cell(tree(), r, 3), "2");
    select(tree(), {r});
    EXPECT_EQ(combo("VAT%")->currentText(), "8");
    set("Tên danh mục", "Bánh kẹo");
    click("✏️ Cập nhật");
    EXPECT_EQ(dialogs_->last()->text, "Đã cập nhật danh mục!");
    EXPECT_EQ(cell(tree(), find_row(tree(), 1, "Bánh kẹo"), 3), "2");
    app().navigate_to("sanpham");
    // The product table is found here by object name instead of accessible name.
    auto* products = app().page_frame("sanpham")->findChild<QAbstractItemView*>("sp_tree");
    EXPECT_EQ(cell(products, 0, 3), "Bánh kẹo");
}

// "Chung" already exists, so adding it shows only the error, with no second dialog.
TEST_F(CategoriesPageTest, DuplicateAddShowsOnlyTheError) {
    open("categories");
    set("Tên danh mục", "Chung");
    click("➕ Thêm");
    ASSERT_EQ(dialogs_->calls.size(), 1u);
    EXPECT_EQ(dialogs_->last()->text, "Danh mục 'Chung' đã tồn tại!");
    set("Tên danh mục", "Sữa");
    click("➕ Thêm");
    EXPECT_EQ(dialogs_->last()->text, "Đã thêm danh mục 'Sữa'!");
}

// The default "Chung" is protected by the selected row, not by the name typed in the form.
TEST_F(CategoriesPageTest, ChungCannotBeDeletedEvenWithAnotherNameInTheForm) {
    open("categories");
    select(tree(), {find_row(tree(), 1, "Chung")});
    set("Tên danh mục", "Khác");
    click("🗑️ Xóa");
    EXPECT_EQ(dialogs_->last()->kind, "error");
    EXPECT_EQ(dialogs_->last()->text, "Không thể xóa danh mục mặc định 'Chung'!");
    EXPECT_EQ(count("danh_muc", "ten_danh_muc = 'Chung'"), 1);
}

TEST_F(CategoriesPageTest, DeleteMovesProductsToChung) {
    exec("INSERT INTO danh_muc (ten_danh_muc) VALUES ('Bánh')");
    for (const char* ma : {"A", "B", "C"}) add_product(ma, ma);
    exec("UPDATE san_pham SET danh_muc = 'Bánh', thue_vat = 8");
    open("categories");
    select(tree(), {find_row(tree(), 1, "Bánh")});
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text,
              "Xóa danh mục 'Bánh'?\n\nSản phẩm thuộc danh mục này sẽ được chuyển về 'Chung'.");
    EXPECT_EQ(dialogs_->last()->text, "Đã xóa danh mục 'Bánh'!");
    // The three products move to "Chung" and keep their VAT of 8.
    EXPECT_EQ(count("san_pham", "danh_muc = 'Chung' AND thue_vat = 8"), 3);
    EXPECT_EQ(cell(tree(), 0, 3), "3");
}

TEST_F(CategoriesPageTest, TemplateFile) {
    open("categories");
    const QString path = home() + "/mau.csv";
    dialogs_->answer_save_file(path);
    click("📄 Tạo file mẫu");
    // The first save dialog suggests the template's own file name.
    EXPECT_TRUE(dialogs_->of_kind("save_file")[0].text.endsWith("/Mau_Import_DanhMuc.csv"));
    EXPECT_EQ(status_text(), "📄 Đã tạo file mẫu: mau.csv");
    EXPECT_EQ(dialogs_->last()->title, "✅");
    EXPECT_EQ(dialogs_->last()->text, "Đã tạo file mẫu!\n\n" + path + "\n\nCột: Tên danh mục, Ghi chú");
    EXPECT_TRUE(QFile::exists(path));
    dialogs_->answer_open_file("");
    click("📥 Import Excel");
    EXPECT_EQ(dialogs_->last()->title, "Chọn file Excel/CSV để import 📂");
}

// ---------------------------------------------------------------- customer types

class CustomerTypesPageTest : public PageTest {
protected:
    QAbstractItemView* tree() const { return table("Danh sách loại khách hàng"); }
};

// Three customer types exist from the start. Updating "Khách sỉ" without edits shows no dialog and
// keeps its tier gia_si.
TEST_F(CustomerTypesPageTest, WholesaleIsListedAndKeptByAnUpdate) {
    open("customer_types");
    EXPECT_EQ(status_text(), "🏷️ Đã load 3 loại khách hàng");
    const int r = find_row(tree(), 1, "Khách sỉ");
    EXPECT_EQ(cell(tree(), r, 2), "Giá sỉ");
    select(tree(), {r});
    EXPECT_EQ(combo("Giá áp dụng")->currentText(), "gia_si - Giá sỉ");
    click("✏️ Cập nhật");
    EXPECT_TRUE(dialogs_->calls.empty());
    EXPECT_EQ(text("SELECT gia_ap_dung FROM loai_kh WHERE ten_loai = 'Khách sỉ'"), "gia_si");
}

TEST_F(CustomerTypesPageTest, RenameAndDeleteMoveCustomers) {
    customer_add({"An", "", "", "", "", "Đại lý", "0"});
    customer_add({"Bình", "", "", "", "", "Đại lý", "0"});
    open("customer_types");
    select(tree(), {find_row(tree(), 1, "Đại lý")});
    set("Tên loại KH", "Đại lý cấp 1");
    click("✏️ Cập nhật");
    int r = find_row(tree(), 1, "Đại lý cấp 1");
    ASSERT_GE(r, 0);
    // The renamed type keeps its two customers, shown in column 3.
    EXPECT_EQ(cell(tree(), r, 3), "2");

    select(tree(), {r});
    dialogs_->answer_yes_no(true);
    click("🗑️ Xóa");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->title, "⚠️ Xác nhận");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text, "Xóa loại 'Đại lý cấp 1'?\n\nKH thuộc loại này sẽ chuyển về 'Khách lẻ'.");
    // Deleting the type moves both customers to "Khách lẻ".
    EXPECT_EQ(count("khach_hang", "loai_kh = 'Khách lẻ'"), 2);
    EXPECT_EQ(cell(tree(), find_row(tree(), 1, "Khách lẻ"), 3), "2");
}

TEST_F(CustomerTypesPageTest, EmptyNameIsRefusedAndKeepsWhatWasTyped) {
    for (const char* action : {"➕ Thêm", "✏️ Cập nhật"}) {
        // The window is rebuilt for each action, so the second pass starts from a fresh form.
        open("customer_types");
        if (QString(action) == "✏️ Cập nhật") select(tree(), {find_row(tree(), 1, "Đại lý")});
        set("Tên loại KH", "   ");
        set("Ghi chú", "khách mua theo thùng");
        combo("Giá áp dụng")->setCurrentIndex(1);
        const QString tier = combo("Giá áp dụng")->currentText();
        click(action);
        // Both actions refuse a blank name and keep the notes and the chosen price tier, and
        // nothing is written.
        EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Tên loại KH không được để trống!") << action;
        EXPECT_EQ(get("Ghi chú"), "khách mua theo thùng") << action;
        EXPECT_EQ(combo("Giá áp dụng")->currentText(), tier) << action;
        EXPECT_EQ(count("loai_kh"), 3) << action;
        EXPECT_EQ(count("loai_kh", "ghi_chu = 'khách mua theo thùng'"), 0) << action;
    }
}

// A duplicate name is refused too, but unlike a blank one it also clears the form.
TEST_F(CustomerTypesPageTest, DuplicateNameIsRefusedAndTheFormCleared) {
    open("customer_types");
    set("Tên loại KH", "Đại lý");
    click("➕ Thêm");
    EXPECT_EQ(dialogs_->last()->text, "⚠️ Loại 'Đại lý' đã tồn tại!");
    EXPECT_EQ(get("Tên loại KH"), "");
    EXPECT_EQ(rows(tree()), 3);
}

}  // namespace
}  // namespace kova
