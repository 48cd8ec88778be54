#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kova {

// The customer form as typed; `diem` is the points field's text.
struct CustomerForm {
    QString ten_kh, sdt, ma_so_thue, email, dia_chi, loai_kh, diem;
};

struct CustomerRecord {
    qint64 id = 0;
    QString ten_kh, sdt, ma_so_thue, email, dia_chi, loai_kh;
    qint64 diem_tich_luy = 0;
    QString ghi_chu;
};

// Customers whose name or phone holds kw literally; all when kw is empty after trimming.
// Ordered by name.
std::vector<CustomerRecord> customers_search(const QString& kw);
std::optional<CustomerRecord> customer_get(qint64 id);

// Refusals (UserError "Lỗi"): an empty name; points that are not a whole number. An empty type
// is stored as "Khách lẻ", empty points as 0. Texts are stored trimmed.
qint64 customer_add(const CustomerForm& form);
// The same rules; rewrites name, phone, tax code, email, address, type and points.
void customer_update(qint64 id, const CustomerForm& form);
// The sales dialog's customer drop-down: "0: Khách lẻ", then "{id}: {ten_kh}" for every customer
// ordered by name.
QStringList customer_choices();

// The sales dialog's quick add: only name, phone and address (trimmed); the other columns take the
// store's defaults. An empty name is refused with "Lỗi" / "⚠️ Nhập tên KH!".
qint64 customer_quick_add(const QString& ten_kh, const QString& sdt, const QString& dia_chi);

// Refused with "Không thể xóa" while invoices, returns or quotations name the customer, with
// StoreError when the store fails (busy: "Lỗi" and the busy message). False when the customer was gone already.
bool customer_delete(qint64 id);

}  // namespace kova
