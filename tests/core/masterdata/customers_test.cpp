/*
 * Tests the customer and supplier record functions. The cases cover trimming and defaults on add,
 * whole-number points, update, case- and accent-aware search, deletes blocked by invoices or a
 * busy store, quick add and the drop-down choices. Customer records are brace lists of name,
 * phone, tax code, email, address, type and points. Supplier records use the first five of those
 * fields. Refusals are UserError, which refusal_of turns into "title|text".
 */
#include "core/common/errors.h"
#include "core/masterdata/customers.h"
#include "core/masterdata/suppliers.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

class CustomersTest : public test::StoreTest {
protected:
    static QString refusal_of(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const UserError& e) {
            return e.title() + "|" + e.text();
        }
        return {};
    }
};

TEST_F(CustomersTest, AddTrimsAndDefaults) {
    // An empty type becomes Khách lẻ and empty points become 0, and every text field is trimmed.
    const qint64 id = customer_add({" Chị Lan ", " 0912 ", "MST1", "lan@x.vn", " Q.1 ", "", ""});
    const CustomerRecord c = *customer_get(id);
    EXPECT_EQ(c.ten_kh, "Chị Lan");
    EXPECT_EQ(c.sdt, "0912");
    EXPECT_EQ(c.ma_so_thue, "MST1");
    EXPECT_EQ(c.email, "lan@x.vn");
    EXPECT_EQ(c.dia_chi, "Q.1");
    EXPECT_EQ(c.loai_kh, "Khách lẻ");
    EXPECT_EQ(c.diem_tich_luy, 0);
}

TEST_F(CustomersTest, PointsMustBeAWholeNumber) {
    // Padded and negative whole numbers are accepted as they parse.
    for (const auto& [typed, stored] : std::vector<std::pair<QString, qint64>>{{"50", 50}, {" 7 ", 7}, {"-3", -3}}) {
        const qint64 id = customer_add({"A", "", "", "", "", "Khách lẻ", typed});
        EXPECT_EQ(customer_get(id)->diem_tich_luy, stored);
    }
    const qint64 before = count("khach_hang");
    // A decimal, a word, a thousands separator and a 20-digit value beyond the qint64 range are
    // all refused the same way. The unchanged count shows that no row was added.
    for (const char* bad : {"5.5", "mười", "1,000", "99999999999999999999"})
        EXPECT_EQ(refusal_of([&] { customer_add({"B", "", "", "", "", "", bad}); }),
                  "Lỗi|⚠️ Điểm phải là một số nguyên (VD: 0, 50)!")
            << bad;
    EXPECT_EQ(count("khach_hang"), before);
}

TEST_F(CustomersTest, UpdateRewritesTheSevenColumnsAndRefusesAnEmptyName) {
    const qint64 id = customer_add({"An", "01", "", "", "", "Đại lý", "10"});
    // ghi_chu is not among the seven fields, so the update must leave it alone.
    exec("UPDATE khach_hang SET ghi_chu = 'nhập từ file'");
    customer_update(id, {"An Bình", "02", "MST", "a@b.c", "Huế", "le", "12"});
    CustomerRecord c = *customer_get(id);
    EXPECT_EQ(c.ten_kh, "An Bình");
    EXPECT_EQ(c.loai_kh, "le");  // a type text that is no choice stays as it is
    EXPECT_EQ(c.diem_tich_luy, 12);
    EXPECT_EQ(c.ghi_chu, "nhập từ file");
    EXPECT_EQ(refusal_of([&] { customer_update(id, {"  ", "", "", "", "", "", "0"}); }),
              "Lỗi|⚠️ Tên KH không được để trống!");
    EXPECT_EQ(refusal_of([&] { customer_update(id, {"X", "", "", "", "", "", "abc"}); }),
              "Lỗi|⚠️ Điểm phải là một số nguyên (VD: 0, 50)!");
    // The refused updates left the stored name as it was.
    EXPECT_EQ(customer_get(id)->ten_kh, "An Bình");
}

TEST_F(CustomersTest, SearchByNameOrPhoneLiterally) {
    customer_add({"Chị Lan", "0901", "", "", "", "", ""});
    customer_add({"Anh Tú", "0912", "", "", "", "", ""});
    customer_add({"Cửa hàng 100%", "", "", "", "", "", ""});
    auto names = [](const QString& kw) {
        QStringList out;
        for (const auto& c : customers_search(kw)) out << c.ten_kh;
        return out;
    };
    // An empty keyword returns every customer, in name order.
    EXPECT_EQ(names(""), QStringList({"Anh Tú", "Chị Lan", "Cửa hàng 100%"}));
    EXPECT_EQ(names("090"), QStringList({"Chị Lan"}));
    EXPECT_EQ(names("anh"), QStringList({"Anh Tú"}));
    // "%" matches only the name that contains it, so it is not treated as a wildcard.
    EXPECT_EQ(names("%"), QStringList({"Cửa hàng 100%"}));
    EXPECT_EQ(names("CHỊ LAN"), QStringList({"Chị Lan"}));
    // Case and marks are ignored when the keyword has none. "cưa" does not match Cửa, so a keyword
    // that carries marks must match them.
    EXPECT_EQ(names("chi lan"), QStringList({"Chị Lan"}));
    EXPECT_EQ(names("TU"), QStringList({"Anh Tú"}));
    EXPECT_EQ(names("cua hang"), QStringList({"Cửa hàng 100%"}));
    EXPECT_EQ(names("cưa"), QStringList());
}

TEST_F(CustomersTest, CustomerOnAnInvoiceCannotBeDeletedUntilTheInvoiceGoes) {
    const qint64 id = customer_add({"An", "", "", "", "", "", ""});
    // The invoice id is kept so that the invoice can be removed later, which unblocks the delete.
    const qint64 hd = put_on_sales_invoice(0, id);
    EXPECT_EQ(refusal_of([&] { customer_delete(id); }),
              "Không thể xóa|⚠️ Khách hàng này đang có hóa đơn bán hoặc công nợ liên quan.\n"
              "Vui lòng xóa các dữ liệu liên quan trước!");
    EXPECT_TRUE(customer_get(id));
    exec(QString("DELETE FROM hoa_don_xuat WHERE id = %1").arg(hd));
    EXPECT_TRUE(customer_delete(id));
    EXPECT_FALSE(customer_get(id));
    // Deleting an id that is already gone returns false.
    EXPECT_FALSE(customer_delete(id));
}

TEST_F(CustomersTest, SupplierRulesMirrorCustomers) {
    const qint64 id = supplier_add({" Công ty Minh Long ", " 0903 ", "MST", "ml@x.vn", " Hà Nội "});
    // ghi_chu is set outside the record, so the later check proves that supplier_update leaves it
    // alone.
    exec("UPDATE nha_cung_cap SET ghi_chu = 'giữ'");
    SupplierRecord s = *supplier_get(id);
    EXPECT_EQ(s.ten_ncc, "Công ty Minh Long");
    EXPECT_EQ(s.dia_chi, "Hà Nội");
    EXPECT_EQ(refusal_of([] { supplier_add({" ", "", "", "", ""}); }), "Lỗi|⚠️ Tên NCC không được để trống!");
    EXPECT_EQ(refusal_of([&] { supplier_update(id, {"", "1", "", "", ""}); }), "Lỗi|⚠️ Tên NCC không được để trống!");
    supplier_update(id, {"Minh Long", "0904", "", "", "HCM"});
    s = *supplier_get(id);
    EXPECT_EQ(s.ten_ncc, "Minh Long");
    EXPECT_EQ(s.sdt, "0904");
    EXPECT_EQ(s.ghi_chu, "giữ");
    supplier_add({"Hòa Phát", "0209", "", "", ""});
    EXPECT_EQ(suppliers_search("090").size(), 1u);
    // Phone search matches substrings, so "09" also finds 0209.
    EXPECT_EQ(suppliers_search("09").size(), 2u);
    EXPECT_EQ(suppliers_search("HOA PHAT").size(), 1u);
    EXPECT_EQ(suppliers_search("hòa").size(), 1u);
    EXPECT_EQ(suppliers_search("họa").size(), 0u);

    // An import invoice that references the supplier blocks its delete, just as a sales invoice
    // blocks a customer's.
    exec(QString("INSERT INTO hoa_don_nhap (ma_hd, ncc_id) VALUES ('HDN-1', %1)").arg(id));
    EXPECT_EQ(refusal_of([&] { supplier_delete(id); }),
              "Không thể xóa|⚠️ NCC này đang có hóa đơn nhập hoặc công nợ liên quan.\n"
              "Vui lòng xóa các dữ liệu liên quan trước!");
    exec("DELETE FROM hoa_don_nhap");
    EXPECT_TRUE(supplier_delete(id));
}

TEST_F(CustomersTest, BusyStoreRefusesDeletesWithTheBusyMessage) {
    const qint64 kh = customer_add({"An", "", "", "", "", "", ""});
    const qint64 ncc = supplier_add({"Minh Long", "", "", "", ""});
    // Holds the store's write lock for the rest of the scope, so both deletes meet a busy store.
    // Only the first line of the message is checked, because more text follows it.
    test::WriteLockHolder lock;
    for (const auto& del : std::vector<std::function<void()>>{[&] { customer_delete(kh); }, [&] { supplier_delete(ncc); }}) {
        const QString r = refusal_of(del);
        EXPECT_TRUE(r.startsWith("Lỗi|⚠️ Database đang bận, thử lại sau.\n")) << r.toStdString();
    }
}

TEST_F(CustomersTest, QuickAddTakesTheStoreDefaultsAndTheDropDownListsEveryoneByName) {
    EXPECT_EQ(refusal_of([] { customer_quick_add("  ", "09", ""); }), "Lỗi|⚠️ Nhập tên KH!");
    EXPECT_EQ(count("khach_hang"), 0);
    // The walk-in entry "0: Khách lẻ" is offered even when there are no customers.
    EXPECT_EQ(customer_choices(), QStringList{"0: Khách lẻ"});

    const qint64 b = customer_quick_add(" Bảo ", " 0903 ", " Q.3 ");
    const qint64 a = customer_add({"An", "", "", "", "", "Khách sỉ", ""});
    const CustomerRecord c = *customer_get(b);
    EXPECT_EQ(c.ten_kh, "Bảo");
    EXPECT_EQ(c.sdt, "0903");
    EXPECT_EQ(c.dia_chi, "Q.3");
    EXPECT_EQ(c.loai_kh, "le");  // the column default: a type that names no tier, so retail prices
    EXPECT_EQ(c.diem_tich_luy, 0);
    // Entries read "id: name" after the walk-in entry, sorted by name. An is listed before Bảo
    // although it has the higher id.
    EXPECT_EQ(customer_choices(),
              (QStringList{"0: Khách lẻ", QString("%1: An").arg(a), QString("%1: Bảo").arg(b)}));
}

// The purchase dialog's twin: no walk-in entry, and the ma_so_thue / email / ghi_chu columns keep
// their defaults.
TEST_F(CustomersTest, SupplierQuickAddAndDropDownFollowTheCustomerRules) {
    EXPECT_EQ(refusal_of([] { supplier_quick_add("  ", "09", ""); }), "Lỗi|⚠️ Nhập tên NCC!");
    EXPECT_EQ(count("nha_cung_cap"), 0);
    // Suppliers have no walk-in entry, so the list starts empty.
    EXPECT_EQ(supplier_choices(), QStringList{});

    const qint64 b = supplier_quick_add(" Bình Phát ", " 0903 ", " Q.3 ");
    const qint64 a = supplier_add({"An Khang", "", "", "", ""});
    const SupplierRecord s = *supplier_get(b);
    EXPECT_EQ(s.ten_ncc, "Bình Phát");
    EXPECT_EQ(s.sdt, "0903");
    EXPECT_EQ(s.dia_chi, "Q.3");
    const auto others = [](qint64 id) {
        // quote() tells NULL apart from an empty string. Comparing with a row inserted by name
        // only shows that quick add leaves these columns at their defaults.
        return text(QString("SELECT quote(ma_so_thue) || quote(email) || quote(ghi_chu) FROM nha_cung_cap WHERE id = %1")
                        .arg(id));
    };
    exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Zeta')");
    const qint64 z = text("SELECT MAX(id) FROM nha_cung_cap").toLongLong();
    EXPECT_EQ(others(b), others(z));
    // Entries are sorted by name, whatever their ids.
    EXPECT_EQ(supplier_choices(), (QStringList{QString("%1: An Khang").arg(a), QString("%1: Bình Phát").arg(b),
                                               QString("%1: Zeta").arg(z)}));
}

}  // namespace
}  // namespace kova
