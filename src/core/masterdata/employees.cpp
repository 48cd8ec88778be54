/*
 * Validates the employee form and stores and reads employees rows. check turns an EmployeeForm
 * into a CheckedEmployee, filling defaults for position, start date and status. bind_employee
 * binds its eleven values at positions 1–11 for both the insert and the update, and read maps
 * COLUMNS back into an EmployeeRecord. employee_to_form goes the other way, turning numbers and
 * the status key back into form text, so a record can be edited and saved again through check.
 */
#include "core/masterdata/employees.h"

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/register_detail.h"
#include "core/store/db.h"

namespace kova {

namespace {

struct CheckedEmployee {
    QString ho_ten, ngay_sinh, sdt, email, dia_chi, chuc_vu;
    double luong, hoa_hong;
    QString ngay_vao_lam, trang_thai, ghi_chu;
};

CheckedEmployee check(const EmployeeForm& f) {
    const QString ten = f.ho_ten.trimmed();
    // Both refusals come before any connection opens; empty salary or commission text parses as 0.
    if (ten.isEmpty()) throw UserError(QStringLiteral("Lỗi"), QStringLiteral("⚠️ Họ tên không được để trống!"));
    const auto luong = parse_decimal(f.luong_co_ban);
    const auto hoa_hong = parse_decimal(f.hoa_hong_pct);
    if (!luong || !hoa_hong) throw UserError(QStringLiteral("Lỗi"), QStringLiteral("⚠️ Lương và hoa hồng phải là số!"));
    const QString chuc_vu = f.chuc_vu.trimmed();
    const QString vao_lam = f.ngay_vao_lam.trimmed();
    // Takes the key from an entry such as "dang_lam - Đang làm" or from a bare key. An empty entry
    // gives "dang_lam", and any other key is kept as typed.
    QString status = choice_key(f.trang_thai);
    if (status.isEmpty()) status = QStringLiteral("dang_lam");
    // Initialisation is positional, in CheckedEmployee's field order.
    return {ten,
            f.ngay_sinh.trimmed(),
            f.sdt.trimmed(),
            f.email.trimmed(),
            f.dia_chi.trimmed(),
            chuc_vu.isEmpty() ? QStringLiteral("Nhân viên") : chuc_vu,
            *luong,
            *hoa_hong,
            vao_lam.isEmpty() ? today_iso() : vao_lam,
            status,
            f.ghi_chu.trimmed()};
}

// Positions 1–11 follow the INSERT's column list and the UPDATE's SET list; the update binds the
// id at 12.
void bind_employee(sql::Statement& st, const CheckedEmployee& c) {
    bind_text(st, 1, c.ho_ten);
    bind_text(st, 2, c.ngay_sinh);
    bind_text(st, 3, c.sdt);
    bind_text(st, 4, c.email);
    bind_text(st, 5, c.dia_chi);
    bind_text(st, 6, c.chuc_vu);
    st.bind(7, c.luong);
    st.bind(8, c.hoa_hong);
    bind_text(st, 9, c.ngay_vao_lam);
    bind_text(st, 10, c.trang_thai);
    bind_text(st, 11, c.ghi_chu);
}

// The text ends in a space so callers can append WHERE or ORDER BY.
constexpr const char* COLUMNS = "SELECT id, ho_ten, ngay_sinh, sdt, email, dia_chi, chuc_vu, luong_co_ban, hoa_hong_pct, "
                                "ngay_vao_lam, trang_thai, ghi_chu FROM employees ";

EmployeeRecord read(sql::Statement& st) {
    return {st.getColumn(0).getInt64(),  qtext(st.getColumn(1)),     qtext(st.getColumn(2)),
            qtext(st.getColumn(3)),      qtext(st.getColumn(4)),     qtext(st.getColumn(5)),
            qtext(st.getColumn(6)),      real_or_zero(st.getColumn(7)), real_or_zero(st.getColumn(8)),
            qtext(st.getColumn(9)),      qtext(st.getColumn(10)),    qtext(st.getColumn(11))};
}

// A zero salary or commission shows as an empty field rather than "0". check reads empty text back
// as 0, so the value survives an edit.
QString number_or_empty(double v) { return v == 0 ? QString() : plain_number(v); }

}  // namespace

const QStringList& EMPLOYEE_STATUS_CHOICES() {
    static const QStringList choices{QStringLiteral("dang_lam - Đang làm"), QStringLiteral("nghi_viec - Nghỉ việc")};
    return choices;
}

QString employee_status_label(const QString& trang_thai) {
    if (trang_thai == QLatin1String("dang_lam")) return QStringLiteral("Đang làm");
    if (trang_thai == QLatin1String("nghi_viec")) return QStringLiteral("Nghỉ việc");
    return trang_thai;
}

// decimal_text always leaves a decimal point: 5 gives "5.0%" and 2.5 gives "2.5%".
QString commission_text(double pct) { return decimal_text(pct) + '%'; }

std::vector<EmployeeRecord> employees_list() {
    auto db = get_db();
    // Ties on equal names are broken by id, so the order is the same on every read.
    sql::Statement st(db, std::string(COLUMNS) + "ORDER BY ho_ten, id");
    std::vector<EmployeeRecord> rows;
    while (st.executeStep()) rows.push_back(read(st));
    return rows;
}

std::optional<EmployeeRecord> employee_get(qint64 id) {
    auto db = get_db();
    sql::Statement st(db, std::string(COLUMNS) + "WHERE id = ?");
    st.bind(1, int64_t(id));
    if (!st.executeStep()) return std::nullopt;
    return read(st);
}

EmployeeForm employee_to_form(const EmployeeRecord& e) {
    // Positional: the order is EmployeeForm's field order (sdt before email, dia_chi after the
    // start date), not the record's.
    return {e.ho_ten,
            e.sdt,
            e.email,
            e.ngay_sinh,
            e.chuc_vu,
            number_or_empty(e.luong_co_ban),
            number_or_empty(e.hoa_hong_pct),
            e.ngay_vao_lam,
            e.dia_chi,
            e.ghi_chu,
            EMPLOYEE_STATUS_CHOICES()[e.trang_thai == QLatin1String("dang_lam") ? 0 : 1]};
}

qint64 employee_add(const EmployeeForm& form) {
    const CheckedEmployee c = check(form);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement ins(db, "INSERT INTO employees (ho_ten, ngay_sinh, sdt, email, dia_chi, chuc_vu, luong_co_ban, "
                              "hoa_hong_pct, ngay_vao_lam, trang_thai, ghi_chu) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bind_employee(ins, c);
    ins.exec();
    // The id is read on the same connection before commit, so it is this insert's id.
    const qint64 id = db.getLastInsertRowid();
    tx.commit();
    return id;
}

void employee_update(qint64 id, const EmployeeForm& form) {
    const CheckedEmployee c = check(form);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement up(db, "UPDATE employees SET ho_ten = ?, ngay_sinh = ?, sdt = ?, email = ?, dia_chi = ?, "
                             "chuc_vu = ?, luong_co_ban = ?, hoa_hong_pct = ?, ngay_vao_lam = ?, trang_thai = ?, "
                             "ghi_chu = ? WHERE id = ?");
    bind_employee(up, c);
    up.bind(12, int64_t(id));
    up.exec();
    tx.commit();
}

// The refusal text is passed to the shared helper, which decides when the row is held by others.
bool employee_delete(qint64 id) {
    return detail::delete_register_row("employees", id, QStringLiteral("Không thể xóa"),
                                       QStringLiteral("⚠️ Nhân viên này đang có dữ liệu liên quan, không thể xóa."));
}

}  // namespace kova
