#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kova {

// ---------------------------------------------------------------- price tiers

// A product's three prices that a customer type can apply.
struct TierPrices {
    double gia_ban = 0, gia_si = 0, gia_dai_ly = 0;
};

// The unit price a customer pays for a product: walk-in (nullopt or id 0) pays gia_ban; a
// customer whose type applies "gia_dai_ly" or "gia_si" pays that price when it is non-zero, else
// gia_ban; every other customer (type "gia_ban", a type text that names no type such as "le", a
// customer that cannot be found or a store that cannot be read) pays gia_ban.
double unit_price(std::optional<qint64> kh_id, const TierPrices& product);
// The rule alone, for a known applied-price key.
double apply_price_tier(const QString& gia_ap_dung, const TierPrices& product);

// The applied-price choice in its three forms.
struct PriceTier {
    const char* key;    // stored in gia_ap_dung
    const char* entry;  // drop-down entry
    const char* label;  // table label
};
const std::vector<PriceTier>& PRICE_TIERS();
// The table label of a key; an unknown key shows "Giá bán".
QString price_tier_label(const QString& key);
// The drop-down entry whose label is `label`; "gia_ban - Giá bán" when none is.
QString price_tier_entry_for_label(const QString& label);
// The stored key of a drop-down entry: its part before " - ".
QString price_tier_key(const QString& entry);

// ---------------------------------------------------------------- the register

struct CustomerTypeRow {
    qint64 id = 0;
    QString ten_loai, gia_ap_dung, ghi_chu;
    qint64 so_kh = 0;  // customers whose loai_kh is this name
};

std::vector<CustomerTypeRow> customer_types_list();  // ordered by name
// Names for the customer form's drop-down, ordered; just "Khách lẻ" when there is none.
QStringList customer_type_names();

// Refusals (UserError "Lỗi"): an empty name, a name another type has. tier: a drop-down entry
// or a bare key.
qint64 customer_type_add(const QString& name, const QString& tier, const QString& note);
// Renames (customers follow the new name), sets the tier and note, in one transaction. False
// when the type no longer exists (nothing is written).
bool customer_type_update(qint64 id, const QString& name, const QString& tier, const QString& note);
std::optional<QString> customer_type_name(qint64 id);
// Moves the type's customers to "Khách lẻ" and deletes it, in one transaction. False when the
// type was gone already.
bool customer_type_delete(qint64 id);

}  // namespace kova
