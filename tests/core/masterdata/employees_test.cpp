/*
 * Exercises the employee master-data functions against a test store: adding with a trimmed name
 * and defaults, turning a record back into a form and updating from it, status labels, refusals
 * that leave the store untouched, and listing and deleting. The tests go through the EmployeesTest
 * helpers. One builds a minimal form the add path accepts. The other turns a thrown UserError into
 * a single "title|text" string that can be compared in one step.
 */
#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/masterdata/employees.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

class EmployeesTest : public test::StoreTest {
protected:
    // Only the name and the first status choice are filled, so every other field is empty and its
    // default shows through.
    static EmployeeForm form(const QString& ten) {
        EmployeeForm f;
        f.ho_ten = ten;
        f.trang_thai = EMPLOYEE_STATUS_CHOICES()[0];
        return f;
    }
    // Returns an empty string when fn finishes without refusing, so a test that expects a refusal
    // fails on the comparison; exceptions other than UserError propagate.
    static QString refusal_of(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const UserError& e) {
            return e.title() + "|" + e.text();
        }
        return {};
    }
};

TEST_F(EmployeesTest, EmptyPositionAndStartDateGetDefaults) {
    // Pins the clock to a late-evening moment so the default start date can be checked as the date
    // part of that fixed time.
    set_fixed_now(QDateTime(QDate(2026, 2, 3), QTime(23, 30)));
    const qint64 id = employee_add(form(" Trần Bình "));
    const EmployeeRecord e = *employee_get(id);
    EXPECT_EQ(e.ho_ten, "Trần Bình");
    EXPECT_EQ(e.chuc_vu, "Nhân viên");
    EXPECT_EQ(e.ngay_vao_lam, "2026-02-03");
    EXPECT_EQ(e.trang_thai, "dang_lam");
    // An empty salary field is stored as 0.
    EXPECT_EQ(e.luong_co_ban, 0);
}

TEST_F(EmployeesTest, CommissionRoundTripsThroughTheForm) {
    EmployeeForm f = form("An");
    f.hoa_hong_pct = "2.5";
    f.luong_co_ban = "5000000";
    // The status is given as a "key - label" choice; only the key is stored, as the check after
    // the update shows.
    f.trang_thai = "nghi_viec - Nghỉ việc";
    const qint64 id = employee_add(f);
    const EmployeeRecord e = *employee_get(id);
    EXPECT_EQ(commission_text(e.hoa_hong_pct), "2.5%");
    // Whole percentages still get one decimal place: 5 becomes "5.0%".
    EXPECT_EQ(commission_text(5), "5.0%");
    const EmployeeForm loaded = employee_to_form(e);
    EXPECT_EQ(loaded.hoa_hong_pct, "2.5");
    EXPECT_EQ(loaded.luong_co_ban, "5000000");
    EXPECT_EQ(loaded.trang_thai, "nghi_viec - Nghỉ việc");
    employee_update(id, loaded);
    EXPECT_EQ(employee_get(id)->hoa_hong_pct, 2.5);
    EXPECT_EQ(employee_get(id)->trang_thai, "nghi_viec");
    // A zero salary that came from an empty field loads back as an empty field, not "0".
    EXPECT_EQ(employee_to_form(*employee_get(employee_add(form("Bình")))).luong_co_ban, "");
}

TEST_F(EmployeesTest, StatusLabels) {
    EXPECT_EQ(employee_status_label("dang_lam"), "Đang làm");
    EXPECT_EQ(employee_status_label("nghi_viec"), "Nghỉ việc");
    // An unknown key has no label and comes back unchanged.
    EXPECT_EQ(employee_status_label("thu_viec"), "thu_viec");
    EmployeeRecord odd;
    odd.trang_thai = "thu_viec";
    // An unknown stored status loads into the form as the nghi_viec choice, not as the unknown
    // key.
    EXPECT_EQ(employee_to_form(odd).trang_thai, "nghi_viec - Nghỉ việc");
}

TEST_F(EmployeesTest, RefusalsStoreNothing) {
    const QString numbers = "Lỗi|⚠️ Lương và hoa hồng phải là số!";
    EmployeeForm separators = form("An");
    separators.luong_co_ban = "5,000,000";
    EmployeeForm words = form("An");
    words.hoa_hong_pct = "năm";
    // Thousands separators in the salary are refused, the same as words in the commission.
    EXPECT_EQ(refusal_of([&] { employee_add(separators); }), numbers);
    EXPECT_EQ(refusal_of([&] { employee_add(words); }), numbers);
    EXPECT_EQ(refusal_of([&] { employee_add(form("  ")); }), "Lỗi|⚠️ Họ tên không được để trống!");
    // None of the three refused adds left a row behind.
    EXPECT_EQ(count("employees"), 0);

    const qint64 id = employee_add(form("An"));
    EXPECT_EQ(refusal_of([&] { employee_update(id, form("")); }), "Lỗi|⚠️ Họ tên không được để trống!");
    EXPECT_EQ(refusal_of([&] { employee_update(id, separators); }), numbers);
    // The refused update kept the salary that was stored at add time.
    EXPECT_EQ(employee_get(id)->luong_co_ban, 0);
}

TEST_F(EmployeesTest, ListOrderedByNameAndDelete) {
    employee_add(form("Cường"));
    const qint64 an = employee_add(form("An"));
    ASSERT_EQ(employees_list().size(), 2u);
    // "Cường" was added first, yet "An" is listed first, so the order comes from the name and not
    // from the insertion.
    EXPECT_EQ(employees_list()[0].ho_ten, "An");
    EXPECT_TRUE(employee_delete(an));
    // A second delete of the same id reports false because no row is left.
    EXPECT_FALSE(employee_delete(an));
    EXPECT_EQ(employees_list().size(), 1u);
}

}  // namespace
}  // namespace kova
