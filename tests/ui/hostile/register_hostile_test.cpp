/*
 * Runs every hostile text through each register page and the shop-profile form in the real window.
 * It checks that the field keeps the text as one line, that the store holds it under bound values,
 * and that the list, the form, a literal search and the CSV export all give it back unchanged.
 * HostileRegisterTest is parameterized by RegisterPage rows, which name the page key, table, list,
 * add button and free-text fields with their table and export columns. Each round pastes one text
 * into every field of a new row, so the first field's kept text finds that row again.
 * HostileShopProfileTest spreads the texts over the five profile fields in rounds and reopens the
 * page to read them back.
 */
#include <QCoreApplication>
#include <algorithm>

#include "core/store/shop_info.h"
#include "core/store/spreadsheet.h"
#include "ui/hostile/hostile_texts.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/shell/page_tables.h"

namespace kova {
namespace {

using test::HostileText;
using test::hostile_texts;
using test::paste;

// A free-text field of a register form: its caption, its store column, the table column that
// shows it and the column of the page's CSV export that holds it (-1: not shown / not exported).
struct FormField {
    const char* caption;
    const char* column;
    // Index of the list column that shows this field. With -1 the field is edited and stored but
    // skipped by the listed-cell check.
    int shown;
    // Index into each CSV row, read with QStringList::value, so an index past the row's end gives
    // an empty string. -1 skips the export check for this field.
    int exported = -1;
};

// One parameter row per register page; name becomes the test's name suffix through the
// instantiation's name generator.
struct RegisterPage {
    const char* name;
    // Passed to open and show_page_again. Settings keys are reached through the settings submenu
    // instead of navigate_to.
    const char* key;
    // Table that stored_values queries, keyed by the first field's column.
    const char* table;
    // Passed to table() to find the page's list view.
    const char* tree;
    const char* add;
    // The first field must have a shown column, and an exported one on pages with an export
    // button, since find_row and the export lookup use them.
    std::vector<FormField> fields;  // the first one finds the row again
    // Caption and value pairs set again before every add, such as the password an account needs.
    std::vector<std::pair<const char*, const char*>> also = {};  // other fields an add needs
    bool searchable = false;        // has a "🔍 Tìm" field with its button
    const char* export_button = nullptr;
};

class HostileRegisterTest : public test::PageTest, public ::testing::WithParamInterface<RegisterPage> {
protected:
    // Leaving for the dashboard first makes the return a real page change, so the list is the one
    // the page shows on being opened.
    void show_page_again(const QString& key) {
        app().navigate_to("dashboard");
        // Settings pages open through the settings submenu handler, all other pages through
        // navigate_to.
        if (ui::is_settings_key(key)) app().on_settings_sub_click(key);
        else app().navigate_to(key);
    }
    // The texts of a table column, sorted.
    static QStringList column_texts(QAbstractItemView* view, int column) {
        QStringList out;
        for (int r = 0; r < rows(view); ++r) out << cell(view, r, column);
        // Sorted so the comparison with the expected list ignores the order in which the table
        // lists its rows.
        out.sort();
        return out;
    }
};

TEST_P(HostileRegisterTest, EveryTextIsStoredShownSearchedAndExportedLiterally) {
    const RegisterPage& p = GetParam();
    open(p.key);
    QAbstractItemView* view = table(p.tree);
    ASSERT_NE(view, nullptr);
    // Rows already present; the later counts expect exactly one new row per hostile text on top of
    // these.
    const int rows_before = rows(view);
    QCoreApplication::processEvents();
    // Size and field widths are taken before any text is added, to compare once the
    // 10,000-character row is listed.
    const QSize window = app().size();
    std::vector<int> widths;
    for (const FormField& f : p.fields) widths.push_back(field(f.caption)->width());
    const FormField& key = p.fields.front();

    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        for (const auto& [caption, value] : p.also) set(caption, value);
        // Every field gets the same text, so the row can be found by any of them.
        for (const FormField& f : p.fields) paste(field(f.caption), h.typed);
        // Compared with kept, so the bell, tab and newline cases check the field's own replacement
        // rather than the typed text.
        for (const FormField& f : p.fields) EXPECT_EQ(get(f.caption), h.kept) << f.caption << ": the field holds one line";
        click(p.add);
        // Any dialog other than an info box means the add was refused; its title and text go into
        // the failure message.
        for (const auto& c : dialogs_->calls) EXPECT_EQ(c.kind, "info") << c.title.toStdString() << c.text.toStdString();
        // Cleared so the next text's add is judged only by its own dialogs.
        dialogs_->clear_calls();
        // Exactly one stored row per column is expected, so a duplicated or missing row fails
        // here.
        for (const FormField& f : p.fields)
            EXPECT_EQ(test::stored_values(p.table, f.column, key.column, h.kept), QStringList{h.kept}) << f.column;
    }
    // The sql text's DROP TABLE must not have run: the products table still exists whichever page
    // is tested.
    EXPECT_EQ(text("SELECT COUNT(*) FROM sqlite_master WHERE name = 'san_pham'"), "1");

    show_page_again(p.key);
    ASSERT_EQ(rows(view), rows_before + int(hostile_texts().size())) << "every row is listed";
    for (const HostileText& h : hostile_texts()) {
        SCOPED_TRACE(h.name);
        // find_row searches the key field's list column; the ASSERT stops this text's checks if no
        // row holds it.
        const int r = find_row(view, key.shown, h.kept);
        ASSERT_GE(r, 0);
        for (const FormField& f : p.fields)
            if (f.shown >= 0) EXPECT_EQ(cell(view, r, f.shown), h.kept) << f.caption;
        // Selecting the row loads it into the form, where every field must show the stored text
        // again.
        select(view, {r});
        for (const FormField& f : p.fields) EXPECT_EQ(get(f.caption), h.kept) << f.caption << ": the form shows it";
    }
    // The 10,000-character name neither widens the window nor squeezes the form.
    QCoreApplication::processEvents();
    EXPECT_EQ(app().size(), window);
    // Widths are compared by index, in the order they were recorded before the adds.
    for (size_t i = 0; i < p.fields.size(); ++i) EXPECT_EQ(field(p.fields[i].caption)->width(), widths[i]) << p.fields[i].caption;

    if (p.searchable) {
        for (const QString needle : {"%", "_"}) {
            SCOPED_TRACE(needle.toStdString());
            set("🔍 Tìm", needle);
            click("🔍 Tìm");
            // For "%" only the percent text holds it, so one row is expected; for "_" the sql
            // text's san_pham also holds it, so two rows are expected.
            QStringList want = test::kept_holding(needle);
            want.sort();
            EXPECT_EQ(column_texts(view, key.shown), want) << "typed wildcards match themselves only";
        }
        set("🔍 Tìm", "");
        click("🔍 Tìm");
    }

    if (p.export_button) {
        const QString path = home() + "/xuat.csv";
        // The save dialog is answered in advance with this path, so the export writes there
        // without prompting.
        dialogs_->answer_save_file(path);
        click(p.export_button);
        const SheetData sheet = read_excel_csv(path);
        // A quote, comma or newline that split a CSV record would change this count.
        ASSERT_EQ(sheet.rows.size(), qsizetype(rows_before + int(hostile_texts().size())));
        for (const HostileText& h : hostile_texts()) {
            SCOPED_TRACE(h.name);
            // Finds the record by the key field's export column. value() gives an empty string for
            // a short record instead of failing.
            const auto row = std::find_if(sheet.rows.begin(), sheet.rows.end(),
                                          [&](const QStringList& r) { return r.value(key.exported) == h.kept; });
            ASSERT_NE(row, sheet.rows.end()) << "the export reads back to the same text";
            for (const FormField& f : p.fields)
                if (f.exported >= 0) EXPECT_EQ(row->value(f.exported), h.kept) << f.caption;
        }
    }
}

// Column indices differ per page. Fields with -1 are still pasted and checked in the store and the
// form, and the account page also needs a password set on every add.
INSTANTIATE_TEST_SUITE_P(
    Pages, HostileRegisterTest,
    ::testing::Values(
        RegisterPage{"Products", "sanpham", "san_pham", "Danh sách sản phẩm", "➕ Thêm (Enter)",
                     {{"Mã SP", "ma_sp", 1, 1}, {"Tên SP", "ten_sp", 2, 2}, {"ĐVT", "don_vi", 4, 4},
                      {"Ghi chú", "ghi_chu", -1}, {"Mã vạch", "ma_vach", 10}, {"Lô SX", "lo_sx", -1},
                      {"Hạn SD", "han_sd", -1}, {"Hình ảnh", "hinh_anh", -1}},
                     {}, true, "📤 Xuất CSV"},
        RegisterPage{"Categories", "categories", "danh_muc", "Danh sách danh mục", "➕ Thêm",
                     {{"Tên danh mục", "ten_danh_muc", 1}, {"Ghi chú", "ghi_chu", 4}}},
        RegisterPage{"Customers", "khachhang", "khach_hang", "Danh sách khách hàng", "➕ Thêm",
                     {{"Tên KH", "ten_kh", 1}, {"SĐT", "sdt", 2}, {"Mã số thuế", "ma_so_thue", 3},
                      {"Email", "email", -1}, {"Địa chỉ", "dia_chi", 6}},
                     {}, true},
        RegisterPage{"CustomerTypes", "customer_types", "loai_kh", "Danh sách loại khách hàng", "➕ Thêm",
                     {{"Tên loại KH", "ten_loai", 1}, {"Ghi chú", "ghi_chu", 4}}},
        RegisterPage{"Suppliers", "ncc", "nha_cung_cap", "Danh sách nhà cung cấp", "➕ Thêm",
                     {{"Tên NCC", "ten_ncc", 1}, {"SĐT", "sdt", 2}, {"Mã số thuế", "ma_so_thue", 3},
                      {"Email", "email", 4}, {"Địa chỉ", "dia_chi", 5}},
                     {}, true},
        RegisterPage{"Employees", "employees", "employees", "Danh sách nhân viên", "➕ Thêm",
                     {{"Họ tên", "ho_ten", 1}, {"SĐT", "sdt", 2}, {"Email", "email", -1}, {"Ngày sinh", "ngay_sinh", -1},
                      {"Chức vụ", "chuc_vu", 3}, {"Ngày vào làm", "ngay_vao_lam", 6}, {"Địa chỉ", "dia_chi", -1},
                      {"Ghi chú", "ghi_chu", -1}}},
        RegisterPage{"Users", "users", "users", "Danh sách tài khoản", "➕ Thêm",
                     {{"Username", "username", 1}, {"Họ tên", "ho_ten", 2}},
                     {{"Password", "mk-123456"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shop profile goes into every printed page: each text is stored and shown again as typed.
// Each round gives each field another text, so that every text goes through a field.
class HostileShopProfileTest : public test::PageTest {};

TEST_F(HostileShopProfileTest, EveryTextIsStoredAndShownAgainLiterally) {
    const std::pair<const char*, const char*> fields[] = {
        {"Tên cửa hàng", "ten_cua_hang"}, {"Địa chỉ", "dia_chi"}, {"Điện thoại", "dien_thoai"},
        {"Email", "email"}, {"Footer HĐ", "footer"}};
    // 12 texts over 5 fields give rounds starting at 0, 5 and 10. In the last round % n wraps, so
    // fields 2 to 4 get texts 0 to 2 again.
    const size_t n = hostile_texts().size(), per_round = std::size(fields);
    for (size_t first = 0; first < n; first += per_round) {
        const auto text_of = [&](size_t field) -> const HostileText& { return hostile_texts()[(first + field) % n]; };
        // Opened at the start of every round, so each round starts from the profile the previous
        // round stored.
        open("shopinfo");
        for (size_t i = 0; i < per_round; ++i) {
            paste(field(fields[i].first), text_of(i).typed);
        }
        click("💾 Lưu thông tin");
        // The save must end in a dialog, and that dialog must be titled as a success.
        ASSERT_NE(dialogs_->last(), nullptr);
        EXPECT_EQ(dialogs_->last()->title, "✅ Thành công");
        // Read from the store rather than the form, which shows that each field was saved under
        // its own key.
        const auto info = get_shop_info();
        for (size_t i = 0; i < per_round; ++i) EXPECT_EQ(info.at(fields[i].second), text_of(i).kept) << text_of(i).name;

        open("shopinfo");  // a new window reads the profile from the store
        for (size_t i = 0; i < per_round; ++i) EXPECT_EQ(get(fields[i].first), text_of(i).kept) << text_of(i).name;
    }
}

}  // namespace
}  // namespace kova
