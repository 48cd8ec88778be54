#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/store/sql.h"

namespace kova {

// The product form as the user typed it. Numbers stay text until core reads them, so that the
// rules for empty and unreadable fields live in one place.
struct ProductForm {
    QString ma_sp, ten_sp, danh_muc, don_vi;
    QString gia_nhap, gia_ban, gia_dai_ly, ton_toi_thieu;
    QString ghi_chu, ma_vach, lo_sx, han_sd, hinh_anh;
    QString thue_vat;  // one of VAT_CHOICES
};

// One stored product, every column (NULLs read as '' / 0).
struct ProductRecord {
    qint64 id = 0;
    QString ma_sp, ten_sp, danh_muc, don_vi;
    double gia_nhap = 0, gia_ban = 0, gia_si = 0, gia_dai_ly = 0, gia_von = 0;
    qint64 ton_kho = 0, ton_toi_thieu = 0;
    QString ngay_tao, ghi_chu, hinh_anh, lo_sx, han_sd;
    double thue_vat = 0;
    QString ma_vach, barcode;
};

// A row of the product list: what the table shows, unformatted.
struct ProductListRow {
    qint64 id = 0;
    QString ma_sp, ten_sp, danh_muc, don_vi;
    double gia_nhap = 0, gia_ban = 0, thue_vat = 0;
    qint64 ton_kho = 0, ton_toi_thieu = 0;
    QString ma_vach;  // ma_vach, or barcode when ma_vach is empty
};

// Products whose name, code or category holds kw literally (ASCII letters in any case); every
// product when kw is empty after trimming. Ordered by name.
std::vector<ProductListRow> product_search(const QString& kw);
// The SQL that product_search runs without a keyword (for measuring the page against it).
const char* product_list_sql();

std::optional<ProductRecord> product_get(qint64 id);
// The record as the form shows it: prices as plain numbers, barcode falling back to `barcode`,
// VAT as a drop-down choice, minimum stock as a whole number.
ProductForm product_to_form(const ProductRecord& p);

// The code the next added product gets when its code is left empty: the newest product's
// (highest id) code "SP" + digits plus one; no product or a newest code not starting with "SP"
// gives SP0001; a newest code "SP" + something else continues after the highest "SP" + digits
// code (numerically). At least four digits, zero-padded; no upper limit (SP9999 -> SP10000).
QString next_product_code(sql::Database& db);
QString next_product_code();
// next_product_code when no product holds it yet, otherwise the code after the greatest
// "SP" + digits code, which no product holds: for adding many products in a row.
QString free_product_code(sql::Database& db);
// The code after an "SP" + digits code (SP0041 -> SP0042); SP0001 for any other code.
QString code_after(const QString& code);

// Adds the form as a new product (stock 0, wholesale and cost price 0) and returns its id.
// An empty code is generated and written back into form.ma_sp, also when the add is then
// refused. Refusals (UserError "Lỗi"): empty name; code already used; an unreadable number.
qint64 product_add(ProductForm& form);

// The sales and purchase dialogs' quick add, as typed. Empty fields: code generated, category "Chung", unit
// "Cái", prices 0, minimum stock 5, VAT 0 (a VAT that is no number also counts as 0).
struct QuickProductForm {
    QString ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, ton_toi_thieu, thue_vat;
};
struct QuickProduct {
    qint64 id = 0;
    QString ma_sp, ten_sp;
    double gia_ban = 0, thue_vat = 0;
    double gia_nhap = 0;  // the purchase dialog puts the new product in its cart at this price
};
// Adds the product with stock 0, wholesale price 0 and dealer price = the sale price. Refusals
// ("Lỗi"): "⚠️ Nhập tên sản phẩm!", "⚠️ Giá phải là số!", "⚠️ Tồn tối thiểu phải là số nguyên!",
// "⚠️ Mã '{code}' đã tồn tại!".
QuickProduct product_quick_add(const QuickProductForm& form);

// Rewrites the editable columns of a product (code, stock, wholesale and cost price stay) and
// records each changed purchase, retail or dealer price in lich_su_gia under author's name, in
// one transaction. Returns the number of history rows written. Refusals (UserError "Lỗi"):
// empty name, an unreadable number, a product that no longer exists.
int product_update(qint64 id, const ProductForm& form, const QString& author);
// The name price changes are recorded under: the logged-in user's full name, or "?".
QString price_change_author();

struct DeleteOutcome {
    int deleted = 0;
    int skipped = 0;  // refused by the store because other rows refer to them
};
// Deletes each product by its own statement in one transaction; referenced products are
// skipped. Any other store failure rolls everything back and throws StoreError (busy: "Lỗi" and
// the busy message).
DeleteOutcome products_delete(const std::vector<qint64>& ids);
// The confirmation question for deleting the products with these names (in selection order).
QString products_delete_question(const QStringList& names);
// "🗑️ Đã xóa {n} sản phẩm" and, with skipped ones, " ({k} bị bỏ qua do có liên kết)".
QString products_delete_status(const DeleteOutcome& outcome);

struct PriceChange {
    QString truong;
    double gia_cu = 0, gia_moi = 0;
    QString nguoi_thay_doi, ngay_gio;
};
// The newest 50 price changes of a product, newest first.
std::vector<PriceChange> price_history(qint64 sp_id);
// "Giá nhập", "Giá bán", ... for a history field name; other names as they are.
QString price_field_label(const QString& truong);
// The text of the history dialog.
QString price_history_text(const QString& ten_sp, const std::vector<PriceChange>& rows);

// Writes the whole catalogue (ordered by name) as CSV and returns the number of products.
// Throws UserError when the file cannot be written; the old file then stays as it was.
int export_products_csv(const QString& path);
// "san_pham_{today}.csv"
QString products_csv_default_name();
inline constexpr const char* PRODUCTS_CSV_HEADER =
    "ID,Mã SP,Tên SP,Danh mục,ĐVT,Giá nhập,Giá bán,VAT%,Tồn kho,Tối thiểu,Ngày tạo";

}  // namespace kova
