/*
 * Supplier register operations over the nha_cung_cap table: search, fetch, add, update, quick add,
 * choices and delete. Add and update both pass the typed form through check, which trims every
 * field and refuses an empty name before any connection is opened, then bind the five values in
 * one shared order. Reads share one column list and one row reader, so a list row and a fetched
 * record come back in the same shape. Quick add, choices and delete are handed to the shared
 * register helpers with this table's names and messages.
 */
#include "core/masterdata/suppliers.h"

#include "core/common/errors.h"
#include "core/masterdata/register_detail.h"
#include "core/store/db.h"

namespace kova {

namespace {

SupplierForm check(const SupplierForm& f) {
    // Positional initialisation follows SupplierForm's field order, so every field is trimmed, not
    // just the name.
    SupplierForm c{f.ten_ncc.trimmed(), f.sdt.trimmed(), f.ma_so_thue.trimmed(), f.email.trimmed(), f.dia_chi.trimmed()};
    if (c.ten_ncc.isEmpty()) throw UserError(QStringLiteral("Lỗi"), QStringLiteral("⚠️ Tên NCC không được để trống!"));
    return c;
}

// Placeholders 1 to 5 match the column order of both the INSERT and the UPDATE; the UPDATE binds
// the id as 6.
void bind_supplier(sql::Statement& st, const SupplierForm& c) {
    bind_text(st, 1, c.ten_ncc);
    bind_text(st, 2, c.sdt);
    bind_text(st, 3, c.ma_so_thue);
    bind_text(st, 4, c.email);
    bind_text(st, 5, c.dia_chi);
}

// The trailing space lets callers append "WHERE …" or the search clause directly; read depends on
// this column order, 0 to 6.
constexpr const char* COLUMNS = "SELECT id, ten_ncc, sdt, ma_so_thue, email, dia_chi, ghi_chu FROM nha_cung_cap ";

SupplierRecord read(sql::Statement& st) {
    // ghi_chu is read here, but add and update never write it.
    return {st.getColumn(0).getInt64(), qtext(st.getColumn(1)), qtext(st.getColumn(2)), qtext(st.getColumn(3)),
            qtext(st.getColumn(4)),     qtext(st.getColumn(5)), qtext(st.getColumn(6))};
}

}  // namespace

std::vector<SupplierRecord> suppliers_search(const QString& kw) {
    // Matches against name and phone only; suppliers with equal names are ordered by id.
    return detail::search_rows(COLUMNS, {"ten_ncc", "sdt"}, "ten_ncc, id", kw, read);
}

std::optional<SupplierRecord> supplier_get(qint64 id) {
    auto db = get_db();
    sql::Statement st(db, std::string(COLUMNS) + "WHERE id = ?");
    st.bind(1, int64_t(id));
    if (!st.executeStep()) return std::nullopt;
    return read(st);
}

qint64 supplier_add(const SupplierForm& form) {
    const SupplierForm c = check(form);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement ins(db, "INSERT INTO nha_cung_cap (ten_ncc, sdt, ma_so_thue, email, dia_chi) VALUES (?, ?, ?, ?, ?)");
    bind_supplier(ins, c);
    ins.exec();
    const qint64 id = db.getLastInsertRowid();
    tx.commit();
    return id;
}

QStringList supplier_choices() { return detail::partner_choices("nha_cung_cap", "ten_ncc"); }

qint64 supplier_quick_add(const QString& ten_ncc, const QString& sdt, const QString& dia_chi) {
    return detail::quick_add_partner("nha_cung_cap", "ten_ncc", ten_ncc, sdt, dia_chi, QStringLiteral("⚠️ Nhập tên NCC!"));
}

void supplier_update(qint64 id, const SupplierForm& form) {
    const SupplierForm c = check(form);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement up(db, "UPDATE nha_cung_cap SET ten_ncc = ?, sdt = ?, ma_so_thue = ?, email = ?, dia_chi = ? "
                             "WHERE id = ?");
    bind_supplier(up, c);
    up.bind(6, int64_t(id));
    // An id with no row updates nothing; the exec result is not checked, so no error follows.
    up.exec();
    tx.commit();
}

bool supplier_delete(qint64 id) {
    return detail::delete_register_row(
        "nha_cung_cap", id, QStringLiteral("Không thể xóa"),
        QStringLiteral("⚠️ NCC này đang có hóa đơn nhập hoặc công nợ liên quan.\n"
                       "Vui lòng xóa các dữ liệu liên quan trước!"));
}

}  // namespace kova
