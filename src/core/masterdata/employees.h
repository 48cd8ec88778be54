#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kova {

// The employee form as typed. trang_thai: the status drop-down's entry ("dang_lam - Đang làm")
// or a bare key.
struct EmployeeForm {
    QString ho_ten, sdt, email, ngay_sinh, chuc_vu, luong_co_ban, hoa_hong_pct, ngay_vao_lam, dia_chi, ghi_chu,
        trang_thai;
};

struct EmployeeRecord {
    qint64 id = 0;
    QString ho_ten, ngay_sinh, sdt, email, dia_chi, chuc_vu;
    double luong_co_ban = 0, hoa_hong_pct = 0;
    QString ngay_vao_lam, trang_thai, ghi_chu;
};

// The status drop-down: "dang_lam - Đang làm" (the initial entry) and "nghi_viec - Nghỉ việc".
const QStringList& EMPLOYEE_STATUS_CHOICES();
// "Đang làm", "Nghỉ việc", or the stored text as it is.
QString employee_status_label(const QString& trang_thai);
// 2.5 -> "2.5%", 5 -> "5.0%".
QString commission_text(double pct);

std::vector<EmployeeRecord> employees_list();  // ordered by name
std::optional<EmployeeRecord> employee_get(qint64 id);
// The record as the form shows it: salary and commission as plain numbers (empty when 0), the
// status as a drop-down entry (anything but "dang_lam" shows as left).
EmployeeForm employee_to_form(const EmployeeRecord& e);

// Refusals (UserError "Lỗi"): an empty name; a salary or commission that is not a plain number.
// Empty position gives "Nhân viên", empty start date today, empty numbers 0; texts trimmed.
qint64 employee_add(const EmployeeForm& form);
// The same rules; rewrites the eleven columns.
void employee_update(qint64 id, const EmployeeForm& form);
// Refused with "Không thể xóa" when other rows refer to it, with StoreError when the
// store fails (busy: "Lỗi" and the busy message). False when it was gone already.
bool employee_delete(qint64 id);

}  // namespace kova
