/*
 * Checks the hint line each table view shows over an empty list: its wording on several pages, in
 * the till-closing dialog and in a new stock count sheet. It also checks that the line hides once
 * the list has rows and comes back when the list empties. empty_line reads the line as a user sees
 * it, so a hidden line compares as an empty string.
 */
#include <QLabel>

#include "ui/ledgers/till_dialog.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/reports/stock_count_dialog.h"
#include "ui/shell/table_view.h"

namespace kova {
namespace {

// A list with nothing in it says what is missing and what to press, until it has rows.
class EmptyListsTest : public test::PageTest {
protected:
    // The line over the table as a user sees it: its text while shown, "" while hidden.
    static QString empty_line(QWidget* root, const QString& table_name) {
        auto* view = named_in<ui::TableView>(root, table_name);
        // A missing table yields a marker naming it, so the comparison fails legibly instead of
        // dereferencing null.
        if (!view) return QStringLiteral("<no table ") + table_name + u'>';
        const QLabel* line = view->empty_label();
        // Visibility is judged relative to the view, so the line counts as shown even if the
        // window itself is not on screen.
        return line && line->isVisibleTo(view) ? line->text() : QString();
    }
};

TEST_F(EmptyListsTest, PagesWithNothingSayWhatToPress) {
    const struct {
        const char* page;
        const char* table;
        const char* line;
    } cases[] = {
        {"returns", "Phiếu trả nhà cung cấp",
         "Chưa có phiếu trả hàng nhập nào. Bấm \"➕ Tạo Phiếu Trả NCC\" để lập phiếu."},
        {"returns", "Phiếu trả khách hàng", "Chưa có phiếu trả hàng bán nào. Bấm \"➕ Tạo Phiếu Trả KH\" để lập phiếu."},
        {"quotation", "Báo giá", "Chưa có báo giá nào. Bấm \"➕ Tạo Báo Giá Mới\" để lập báo giá."},
        {"employees", "Danh sách nhân viên",
         "Chưa có nhân viên nào. Điền họ tên ở khung \"📝 Chi tiết nhân viên\" bên dưới rồi bấm \"➕ Thêm\"."},
    };
    for (const auto& c : cases) {
        // Two cases share the returns page, so failures are traced by the table name.
        SCOPED_TRACE(c.table);
        open(c.page);
        EXPECT_EQ(empty_line(page(), c.table), QString::fromUtf8(c.line));
    }
}

TEST_F(EmptyListsTest, TheLineGoesWhenTheListHasRows) {
    exec("INSERT INTO employees (ho_ten) VALUES ('Nguyễn Văn An')");
    open("employees");
    EXPECT_EQ(rows(table("Danh sách nhân viên")), 1);
    EXPECT_EQ(empty_line(page(), "Danh sách nhân viên"), "");
    // Deleting in the store does not refresh the page; running load_employees reloads the now
    // empty list and brings the line back.
    exec("DELETE FROM employees");
    EXPECT_TRUE(app().run_operation("load_employees"));
    EXPECT_NE(empty_line(page(), "Danh sách nhân viên"), "");
}

TEST_F(EmptyListsTest, FirstTillClosingAndNewCountSheetSayWhatToDo) {
    // A single product, so "📦 Tất cả SP" fills the sheet with exactly one row.
    add_product("SP01", "Áo thun", 100000, 10);
    open("dashboard");
    press(page(), "🔒 Chốt ca");
    auto* till = visible_dialog<ui::TillDialog>();
    ASSERT_NE(till, nullptr);
    EXPECT_EQ(empty_line(till, "Lịch sử chốt ca"),
              "Chưa có lần chốt ca nào. Đếm tiền trong két, nhập \"💵 Tiền thực đếm\" rồi bấm \"🔒 Chốt ca & In\".");
    till->close();
    settle();

    open("inventory");
    press(page(), "📋 Kiểm kho");
    auto* count = visible_dialog<ui::StockCountDialog>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(empty_line(count, "Phiếu kiểm kho"),
              "Phiếu kiểm kho chưa có sản phẩm. Bấm \"📦 Tất cả SP\", chọn danh mục rồi bấm \"📂 Theo danh mục\", "
              "hoặc quét mã vạch.");
    // Filling the sheet hides its hint line.
    press(count, "📦 Tất cả SP");
    EXPECT_EQ(rows(count->view()), 1);
    EXPECT_EQ(empty_line(count, "Phiếu kiểm kho"), "");
}

}  // namespace
}  // namespace kova
