#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kova {

struct SupplierForm {
    QString ten_ncc, sdt, ma_so_thue, email, dia_chi;
};

struct SupplierRecord {
    qint64 id = 0;
    QString ten_ncc, sdt, ma_so_thue, email, dia_chi, ghi_chu;
};

// Suppliers whose name or phone holds kw literally; all when kw is empty after trimming.
// Ordered by name.
std::vector<SupplierRecord> suppliers_search(const QString& kw);
std::optional<SupplierRecord> supplier_get(qint64 id);

// An empty name is refused (UserError "Lỗi"); texts are stored trimmed; the note stays.
qint64 supplier_add(const SupplierForm& form);
// The purchase dialog's drop-down: "{id}: {ten_ncc}" of every supplier, ordered by name.
QStringList supplier_choices();
// The purchase dialog's quick add: only name, phone and address (trimmed); the other columns take
// their defaults. An empty name is refused with "Lỗi" / "⚠️ Nhập tên NCC!".
qint64 supplier_quick_add(const QString& ten_ncc, const QString& sdt, const QString& dia_chi);
void supplier_update(qint64 id, const SupplierForm& form);
// Refused with "Không thể xóa" while purchase invoices or supplier returns name the supplier,
// with StoreError when the store fails (busy: "Lỗi" and the busy message). False when it was gone already.
bool supplier_delete(qint64 id);

}  // namespace kova
