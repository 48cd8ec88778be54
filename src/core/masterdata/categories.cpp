/*
 * Reads and writes the danh_muc table and keeps each product's danh_muc text in step with it,
 * since a product names its category by text rather than by id. Each write checks the name before
 * opening the store, then runs its statements inside one WriteTx and calls commit() only after all
 * of them succeed. A unique-key failure becomes the duplicate-name UserError and any other store
 * failure becomes StoreError. The default category "Chung" cannot be deleted, and it is inserted
 * again whenever a delete moves products into it.
 */
#include "core/masterdata/categories.h"

#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/register_detail.h"
#include "core/store/csv_writer.h"
#include "core/store/db.h"
#include "core/store/sql_errors.h"

namespace kova {

namespace {

const QString LOI = QStringLiteral("Lỗi");

// Returns the trimmed text, so "  Thực phẩm " is stored as "Thực phẩm" and a name of only spaces
// is refused as empty.
QString require_name(const QString& name) {
    const QString t = name.trimmed();
    if (t.isEmpty()) throw UserError(LOI, QStringLiteral("Tên danh mục không được để trống!"));
    return t;
}

// Any text parse_decimal cannot read gives 0, so "abc" stores a rate of 0 instead of refusing the
// save.
double vat_of(const QString& vat_text) { return parse_decimal(vat_text).value_or(0); }

UserError duplicate(const QString& name) {
    return UserError(LOI, QStringLiteral("Danh mục '%1' đã tồn tại!").arg(name));
}

void refuse_default(const QString& name) {
    if (name == QLatin1String(DEFAULT_CATEGORY))
        throw UserError(LOI, QStringLiteral("Không thể xóa danh mục mặc định 'Chung'!"));
}

std::optional<QString> stored_name(sql::Database& db, qint64 id) {
    return detail::stored_name(db, "danh_muc", "ten_danh_muc", id);
}

}  // namespace

// The subquery counts products per danh_muc name and is joined on the category's name; COALESCE
// turns a category no product uses into 0.
std::vector<CategoryRow> categories_list() {
    auto db = get_db();
    sql::Statement st(db, R"SQL(
        SELECT d.id, d.ten_danh_muc, d.thue_vat, COALESCE(c.n, 0), d.ghi_chu
        FROM danh_muc d
        LEFT JOIN (SELECT danh_muc, COUNT(*) AS n FROM san_pham GROUP BY danh_muc) c ON c.danh_muc = d.ten_danh_muc
        ORDER BY d.ten_danh_muc)SQL");
    std::vector<CategoryRow> rows;
    while (st.executeStep()) {
        rows.push_back({st.getColumn(0).getInt64(), qtext(st.getColumn(1)), real_or_zero(st.getColumn(2)),
                        st.getColumn(3).getInt64(), qtext(st.getColumn(4))});
    }
    return rows;
}

std::vector<std::pair<QString, double>> category_choices() {
    auto db = get_db();
    sql::Statement st(db, "SELECT ten_danh_muc, thue_vat FROM danh_muc ORDER BY ten_danh_muc");
    std::vector<std::pair<QString, double>> out;
    while (st.executeStep()) out.emplace_back(qtext(st.getColumn(0)), real_or_zero(st.getColumn(1)));
    // The ("Chung", 0) fallback exists only in the returned list, so the drop-down is never empty;
    // nothing is written to the store.
    if (out.empty()) out.emplace_back(QString::fromLatin1(DEFAULT_CATEGORY), 0.0);
    return out;
}

std::optional<CategoryRow> category_find(const QString& name) {
    auto db = get_db();
    sql::Statement st(db, "SELECT id, ten_danh_muc, thue_vat, ghi_chu FROM danh_muc WHERE ten_danh_muc = ?");
    bind_text(st, 1, name);
    if (!st.executeStep()) return std::nullopt;
    // The product count is left at 0 here; only categories_list counts products.
    return CategoryRow{st.getColumn(0).getInt64(), qtext(st.getColumn(1)), real_or_zero(st.getColumn(2)), 0,
                       qtext(st.getColumn(3))};
}

qint64 category_add(const QString& name, const QString& vat_text, const QString& note) {
    const QString ten = require_name(name);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement ins(db, "INSERT INTO danh_muc (ten_danh_muc, thue_vat, ghi_chu) VALUES (?, ?, ?)");
    bind_text(ins, 1, ten);
    ins.bind(2, vat_of(vat_text));
    bind_text(ins, 3, note.trimmed());
    try {
        ins.exec();
    } catch (const sql::Exception& e) {
        // Both throws happen before tx.commit(), so the insert is never committed.
        if (is_unique_error(e)) throw duplicate(ten);
        throw store_error(e);
    }
    // Reads the new id on the same connection before commit, while the insert is still its last
    // one.
    const qint64 id = db.getLastInsertRowid();
    tx.commit();
    return id;
}

void category_quick_add(const QString& name) {
    const QString ten = require_name(name);
    try {
        auto db = get_db();
        WriteTx tx(db);
        // ON CONFLICT DO NOTHING turns an existing name into a no-op that keeps its VAT and note,
        // so only a store failure throws.
        sql::Statement ins(db, "INSERT INTO danh_muc (ten_danh_muc) VALUES (?) ON CONFLICT DO NOTHING");
        bind_text(ins, 1, ten);
        ins.exec();
        tx.commit();
    } catch (const sql::Exception& e) {
        throw store_error(e);
    }
}

bool category_update(qint64 id, const QString& name, const QString& vat_text, const QString& note) {
    const QString ten = require_name(name);
    auto db = get_db();
    WriteTx tx(db);
    // The old name is read inside the transaction because products still carry it as text and need
    // it for the rewrite below.
    const auto old = stored_name(db, id);
    if (!old) return false;
    try {
        sql::Statement up(db, "UPDATE danh_muc SET ten_danh_muc = ?, thue_vat = ?, ghi_chu = ? WHERE id = ?");
        bind_text(up, 1, ten);
        up.bind(2, vat_of(vat_text));
        bind_text(up, 3, note.trimmed());
        up.bind(4, int64_t(id));
        up.exec();
    } catch (const sql::Exception& e) {
        if (is_unique_error(e)) throw duplicate(ten);
        throw store_error(e);
    }
    // Rewrites the products' text reference to the new name in the same transaction, so renaming
    // "Điện tử" to "Điện máy" moves every product that said "Điện tử".
    detail::move_name_references(db, "san_pham", "danh_muc", *old, ten);
    tx.commit();
    return true;
}

// Runs outside any transaction, so category_delete looks up and checks the name again before
// deleting.
std::optional<QString> category_name_for_delete(qint64 id) {
    auto db = get_db();
    const auto name = stored_name(db, id);
    if (name) refuse_default(*name);
    return name;
}

std::optional<QString> category_delete(qint64 id) {
    try {
        auto db = get_db();
        WriteTx tx(db);
        const auto name = stored_name(db, id);
        if (!name) return std::nullopt;
        refuse_default(*name);
        // Products are moved before the row is deleted, so none is left naming a category that no
        // longer exists.
        sql::Statement move(db, "UPDATE san_pham SET danh_muc = 'Chung' WHERE danh_muc = ?");
        bind_text(move, 1, *name);
        // The products need a category row to land in, also when "Chung" was renamed away.
        if (move.exec() > 0) db.exec("INSERT INTO danh_muc (ten_danh_muc) VALUES ('Chung') ON CONFLICT DO NOTHING");
        sql::Statement del(db, "DELETE FROM danh_muc WHERE id = ?");
        del.bind(1, int64_t(id));
        del.exec();
        tx.commit();
        return name;
    } catch (const sql::Exception& e) {
        throw store_error(e);
    }
}

// The first line is the header: name and note only, with no VAT column.
void write_category_template(const QString& path) {
    write_csv_file(path, {QStringLiteral("Tên danh mục,Ghi chú"), QStringLiteral("Thực phẩm,Đồ ăn thức uống"),
                          QStringLiteral("Văn phòng phẩm,Bút thước giấy"), QStringLiteral("Điện tử,Thiết bị điện")});
}

}  // namespace kova
