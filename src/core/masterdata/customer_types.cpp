/*
 * Decides which of a product's prices a customer pays, and keeps the register of customer types
 * that carries that choice. A customer is linked to its type by name, not by id:
 * khach_hang.loai_kh holds a loai_kh.ten_loai text. So unit_price joins on the name, the list
 * counts customers per name, a rename rewrites the customers' texts in the same transaction, and a
 * delete first moves the type's customers to "Khách lẻ". A tier exists as a stored key, a
 * drop-down entry and a table label, and the converters map between these forms, falling back to
 * the gia_ban tier.
 */
#include "core/masterdata/customer_types.h"

#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/register_detail.h"
#include "core/store/db.h"
#include "core/store/sql_errors.h"

namespace kova {

// A tier price of 0 counts as unset: with key "gia_si", gia_si 0 and gia_ban 15000, the result is
// 15000. Any key other than the two compared here, an empty one included, gives gia_ban.
double apply_price_tier(const QString& gia_ap_dung, const TierPrices& p) {
    if (gia_ap_dung == QLatin1String("gia_dai_ly") && p.gia_dai_ly != 0) return p.gia_dai_ly;
    if (gia_ap_dung == QLatin1String("gia_si") && p.gia_si != 0) return p.gia_si;
    return p.gia_ban;
}

double unit_price(std::optional<qint64> kh_id, const TierPrices& product) {
    // Walk-in sales never open a connection.
    if (!kh_id || *kh_id == 0) return product.gia_ban;
    try {
        auto db = get_db();
        // The inner join drops a customer whose type text names no loai_kh row, so such a customer
        // yields no row and pays gia_ban below.
        sql::Statement st(db, "SELECT l.gia_ap_dung FROM khach_hang k JOIN loai_kh l ON l.ten_loai = k.loai_kh "
                                 "WHERE k.id = ?");
        st.bind(1, int64_t(*kh_id));
        if (!st.executeStep()) return product.gia_ban;
        return apply_price_tier(qtext(st.getColumn(0)), product);
    } catch (const std::exception&) {
        return product.gia_ban;  // pricing must never stop a sale
    }
}

const std::vector<PriceTier>& PRICE_TIERS() {
    // The list is built once, on the first call. The gia_ban tier must stay first, because every
    // fallback below takes front().
    static const std::vector<PriceTier> tiers = {
        {"gia_ban", "gia_ban - Giá bán", "Giá bán"},
        {"gia_si", "gia_si - Giá sỉ", "Giá sỉ"},
        {"gia_dai_ly", "gia_dai_ly - Giá đại lý", "Giá đại lý"},
    };
    return tiers;
}

QString price_tier_label(const QString& key) {
    // Keys compare exactly, without trimming, so " gia_si" is unknown and shows the first tier's
    // label.
    for (const PriceTier& t : PRICE_TIERS())
        if (key == QLatin1String(t.key)) return QString::fromUtf8(t.label);
    return QString::fromUtf8(PRICE_TIERS().front().label);
}

QString price_tier_entry_for_label(const QString& label) {
    // This is the inverse of the label column: it goes from a table cell's label back to the entry
    // a drop-down can select.
    for (const PriceTier& t : PRICE_TIERS())
        if (label == QString::fromUtf8(t.label)) return QString::fromUtf8(t.entry);
    return QString::fromUtf8(PRICE_TIERS().front().entry);
}

// A bare key contains no " - " and passes through, only trimmed, so tier parameters accept both
// forms.
QString price_tier_key(const QString& entry) { return choice_key(entry); }

namespace {

const QString LOI = QStringLiteral("Lỗi");

// This runs before any connection is opened, so an empty name never touches the store.
QString require_name(const QString& name) {
    const QString t = name.trimmed();
    if (t.isEmpty()) throw UserError(LOI, QStringLiteral("⚠️ Tên loại KH không được để trống!"));
    return t;
}

// The error is built here, not thrown; callers throw it from their unique-constraint handlers.
UserError duplicate(const QString& name) { return UserError(LOI, QStringLiteral("⚠️ Loại '%1' đã tồn tại!").arg(name)); }

// Returns the type's current ten_loai, or nullopt when no row has this id.
std::optional<QString> stored_name(sql::Database& db, qint64 id) {
    return detail::stored_name(db, "loai_kh", "ten_loai", id);
}

}  // namespace

std::vector<CustomerTypeRow> customer_types_list() {
    auto db = get_db();
    // Customers are counted per type name in the subquery. The LEFT JOIN with COALESCE keeps types
    // without customers at 0, and customers whose loai_kh names no type are counted under no type.
    sql::Statement st(db, R"SQL(
        SELECT l.id, l.ten_loai, l.gia_ap_dung, l.ghi_chu, COALESCE(c.n, 0)
        FROM loai_kh l
        LEFT JOIN (SELECT loai_kh, COUNT(*) AS n FROM khach_hang GROUP BY loai_kh) c ON c.loai_kh = l.ten_loai
        ORDER BY l.ten_loai)SQL");
    std::vector<CustomerTypeRow> rows;
    while (st.executeStep()) {
        // The row is built positionally: id, name, tier key, note, customer count.
        rows.push_back({st.getColumn(0).getInt64(), qtext(st.getColumn(1)), qtext(st.getColumn(2)),
                        qtext(st.getColumn(3)), st.getColumn(4).getInt64()});
    }
    return rows;
}

QStringList customer_type_names() {
    auto db = get_db();
    sql::Statement st(db, "SELECT ten_loai FROM loai_kh ORDER BY ten_loai");
    QStringList names;
    while (st.executeStep()) names << qtext(st.getColumn(0));
    // The customer form's drop-down always gets at least one choice, the same name
    // customer_type_delete moves customers to.
    if (names.isEmpty()) names << QStringLiteral("Khách lẻ");
    return names;
}

qint64 customer_type_add(const QString& name, const QString& tier, const QString& note) {
    const QString ten = require_name(name);
    auto db = get_db();
    // The insert and the id read share this connection inside the transaction, so
    // getLastInsertRowid gives this row's id.
    WriteTx tx(db);
    sql::Statement ins(db, "INSERT INTO loai_kh (ten_loai, gia_ap_dung, ghi_chu) VALUES (?, ?, ?)");
    bind_text(ins, 1, ten);
    bind_text(ins, 2, price_tier_key(tier));
    bind_text(ins, 3, note.trimmed());
    try {
        ins.exec();
    } catch (const sql::Exception& e) {
        // A second type with the same name surfaces as a unique violation and becomes the
        // duplicate refusal. Other store failures become store_error, and commit is not reached.
        if (is_unique_error(e)) throw duplicate(ten);
        throw store_error(e);
    }
    const qint64 id = db.getLastInsertRowid();
    tx.commit();
    return id;
}

bool customer_type_update(qint64 id, const QString& name, const QString& tier, const QString& note) {
    const QString ten = require_name(name);
    auto db = get_db();
    WriteTx tx(db);
    // The old name is read inside the transaction, before the update, because the customers still
    // hold it and must be moved from it afterwards.
    const auto old = stored_name(db, id);
    if (!old) return false;
    try {
        sql::Statement up(db, "UPDATE loai_kh SET ten_loai = ?, gia_ap_dung = ?, ghi_chu = ? WHERE id = ?");
        bind_text(up, 1, ten);
        bind_text(up, 2, price_tier_key(tier));
        bind_text(up, 3, note.trimmed());
        up.bind(4, int64_t(id));
        up.exec();
    } catch (const sql::Exception& e) {
        if (is_unique_error(e)) throw duplicate(ten);
        throw store_error(e);
    }
    // This runs only after the update succeeded. When the name is unchanged, old and new are the
    // same text.
    detail::move_name_references(db, "khach_hang", "loai_kh", *old, ten);
    tx.commit();
    return true;
}

std::optional<QString> customer_type_name(qint64 id) {
    auto db = get_db();
    return stored_name(db, id);
}

bool customer_type_delete(qint64 id) {
    auto db = get_db();
    WriteTx tx(db);
    const auto name = stored_name(db, id);
    if (!name) return false;
    // Customers are moved before the row goes, so no customer is left naming the deleted type;
    // both statements commit together.
    sql::Statement move(db, "UPDATE khach_hang SET loai_kh = 'Khách lẻ' WHERE loai_kh = ?");
    bind_text(move, 1, *name);
    move.exec();
    sql::Statement del(db, "DELETE FROM loai_kh WHERE id = ?");
    del.bind(1, int64_t(id));
    del.exec();
    tx.commit();
    return true;
}

}  // namespace kova
