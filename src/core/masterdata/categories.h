#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace kova {

inline constexpr const char* DEFAULT_CATEGORY = "Chung";

struct CategoryRow {
    qint64 id = 0;
    QString ten_danh_muc;
    double thue_vat = 0;
    qint64 so_sp = 0;  // products whose danh_muc is this name
    QString ghi_chu;
};

// Every category ordered by name, with its product count.
std::vector<CategoryRow> categories_list();
// (name, VAT rate) of every category ordered by name; just ("Chung", 0) when there is none.
std::vector<std::pair<QString, double>> category_choices();
std::optional<CategoryRow> category_find(const QString& name);

// Refusals are UserError "Lỗi": an empty name, a name that exists already.
// vat_text: the drop-down's text; text that is no number counts as 0.
qint64 category_add(const QString& name, const QString& vat_text, const QString& note);
// The quick-add of the product form: an existing name is accepted silently (the category keeps
// its VAT and note). An empty name is refused; a store failure becomes StoreError.
void category_quick_add(const QString& name);
// Renames (products follow the new name), sets VAT and note, in one transaction. False when the
// category no longer exists (nothing is written).
bool category_update(qint64 id, const QString& name, const QString& vat_text, const QString& note);
// The stored name of a category about to be deleted. Refuses "Chung"; nullopt when it is gone.
std::optional<QString> category_name_for_delete(qint64 id);
// Moves the category's products to "Chung" and deletes it, in one transaction; returns the name
// (nullopt when it is gone). Refuses "Chung"; store failures become StoreError.
std::optional<QString> category_delete(qint64 id);

// The sample file for the category import.
void write_category_template(const QString& path);
inline constexpr const char* CATEGORY_TEMPLATE_NAME = "Mau_Import_DanhMuc.csv";

}  // namespace kova
