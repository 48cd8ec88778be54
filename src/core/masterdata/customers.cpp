/*
 * Validates the customer form and reads and writes khach_hang rows. check turns a typed
 * CustomerForm into a CheckedCustomer with trimmed texts, a default type and parsed points.
 * bind_customer binds those seven values at positions 1–7, which both the insert and the update
 * rely on, and read maps COLUMNS back into a CustomerRecord. Search, choices, quick add and delete
 * go through the shared register helpers.
 */
#include "core/masterdata/customers.h"

#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/register_detail.h"
#include "core/store/db.h"

namespace kova {

namespace {

struct CheckedCustomer {
    QString ten_kh, sdt, ma_so_thue, email, dia_chi, loai_kh;
    qint64 diem;
};

// Both refusals come before any connection opens. Empty points give 0 through parse_whole's
// default, while "5.0" is refused.
CheckedCustomer check(const CustomerForm& f) {
    const QString ten = f.ten_kh.trimmed();
    if (ten.isEmpty()) throw UserError(QStringLiteral("Lỗi"), QStringLiteral("⚠️ Tên KH không được để trống!"));
    const auto diem = parse_whole(f.diem, 0);
    if (!diem) throw UserError(QStringLiteral("Lỗi"), QStringLiteral("⚠️ Điểm phải là một số nguyên (VD: 0, 50)!"));
    const QString loai = f.loai_kh.trimmed();
    // Initialisation is positional, so the order must follow CheckedCustomer's fields; an empty
    // type becomes "Khách lẻ".
    return {ten, f.sdt.trimmed(), f.ma_so_thue.trimmed(), f.email.trimmed(), f.dia_chi.trimmed(),
            loai.isEmpty() ? QStringLiteral("Khách lẻ") : loai, *diem};
}

// The order here is the column order of the INSERT and of the UPDATE's SET list; the update binds
// the id at 8, after these.
void bind_customer(sql::Statement& st, const CheckedCustomer& c) {
    bind_text(st, 1, c.ten_kh);
    bind_text(st, 2, c.sdt);
    bind_text(st, 3, c.ma_so_thue);
    bind_text(st, 4, c.email);
    bind_text(st, 5, c.dia_chi);
    bind_text(st, 6, c.loai_kh);
    st.bind(7, int64_t(c.diem));
}

// The text ends in a space so callers can append WHERE or ORDER BY directly.
constexpr const char* COLUMNS = "SELECT id, ten_kh, sdt, ma_so_thue, email, dia_chi, loai_kh, diem_tich_luy, ghi_chu "
                                "FROM khach_hang ";

CustomerRecord read(sql::Statement& st) {
    // Column indexes follow COLUMNS. ghi_chu is read here although customer_add and
    // customer_update never write it.
    return {st.getColumn(0).getInt64(), qtext(st.getColumn(1)), qtext(st.getColumn(2)), qtext(st.getColumn(3)),
            qtext(st.getColumn(4)),     qtext(st.getColumn(5)), qtext(st.getColumn(6)), st.getColumn(7).getInt64(),
            qtext(st.getColumn(8))};
}

}  // namespace

std::vector<CustomerRecord> customers_search(const QString& kw) {
    // Matches kw in ten_kh or sdt, ordered by name with ties broken by id.
    return detail::search_rows(COLUMNS, {"ten_kh", "sdt"}, "ten_kh, id", kw, read);
}

std::optional<CustomerRecord> customer_get(qint64 id) {
    auto db = get_db();
    sql::Statement st(db, std::string(COLUMNS) + "WHERE id = ?");
    st.bind(1, int64_t(id));
    if (!st.executeStep()) return std::nullopt;
    return read(st);
}

qint64 customer_add(const CustomerForm& form) {
    const CheckedCustomer c = check(form);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement ins(db, "INSERT INTO khach_hang (ten_kh, sdt, ma_so_thue, email, dia_chi, loai_kh, diem_tich_luy) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    bind_customer(ins, c);
    ins.exec();
    const qint64 id = db.getLastInsertRowid();
    tx.commit();
    return id;
}

QStringList customer_choices() {
    // Id 0 is the walk-in entry, the same id unit_price treats as no customer.
    return QStringList{QStringLiteral("0: Khách lẻ")} + detail::partner_choices("khach_hang", "ten_kh");
}

qint64 customer_quick_add(const QString& ten_kh, const QString& sdt, const QString& dia_chi) {
    return detail::quick_add_partner("khach_hang", "ten_kh", ten_kh, sdt, dia_chi, QStringLiteral("⚠️ Nhập tên KH!"));
}

void customer_update(qint64 id, const CustomerForm& form) {
    const CheckedCustomer c = check(form);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement up(db, "UPDATE khach_hang SET ten_kh = ?, sdt = ?, ma_so_thue = ?, email = ?, dia_chi = ?, "
                             "loai_kh = ?, diem_tich_luy = ? WHERE id = ?");
    bind_customer(up, c);
    up.bind(8, int64_t(id));
    up.exec();
    tx.commit();
}

bool customer_delete(qint64 id) {
    return detail::delete_register_row(
        "khach_hang", id, QStringLiteral("Không thể xóa"),
        QStringLiteral("⚠️ Khách hàng này đang có hóa đơn bán hoặc công nợ liên quan.\n"
                       "Vui lòng xóa các dữ liệu liên quan trước!"));
}

}  // namespace kova
