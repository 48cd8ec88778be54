#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/trading/cart.h"

// Price offers to a customer (bao_gia, numbered BG) and their conversion into a sales invoice.
// A quotation itself changes nothing else in the store; its conversion is booked exactly like an
// unpaid sale saved from the sales dialog. Writes run in one transaction; refusals are UserErrors,
// store failures StoreError with everything rolled back.

namespace kova {

// The add row of the quotation dialog. Appends a line at the product's current VAT rate (a
// product added twice gives two lines, stock is not checked) and returns true; returns false,
// changing nothing, when the code is empty, the quantity is not a whole number of at least 1
// (empty is 1), or the price is no number or below 0. A price that is empty or 0 takes the
// product's gia_ban. Refusals: no product of that exact code "Lỗi" / "❌ Không tìm thấy '{ma}'!";
// a quantity above MAX_QUANTITY.
bool add_quotation_line(Cart& cart, const QString& code, const QString& quantity, const QString& price);

// What an offer charges: its lines at their recorded prices and VAT rates, the discount percentage
// off goods and VAT alike, in whole đồng, exactly as the sale it converts into is booked. A
// percentage that is no number or outside 0..100 counts as 0 here (saving and converting refuse it).
InvoiceAmounts quotation_amounts(const Cart& lines, double discount_pct);
// The dialog's totals as the invoice shows them: without discount and VAT "Tổng: {total} | {n}
// món"; with either, first "Tổng tiền hàng: {goods}", " | Giảm giá: -{discount}" and
// " | Tổng tiền thuế: {vat}" (each part only when it is not 0), then on a second line
// "Tổng: {payable} | {n} món". `discount` is the "Giảm%:" field as typed. Empty without lines.
QString quotation_total_text(const Cart& cart, const QString& discount = QString());
// The "Hạn đến:" field's first value: today + 7 days.
QString default_expiry();

struct QuotationInput {
    Cart cart;
    QString customer_choice;  // "0: Khách lẻ" or "{id}: {ten_kh}"
    QString discount;         // "Giảm%:" as typed: empty or unreadable is 0
    QString expiry;           // "Hạn đến:" as typed, kept as text
    QString note;
};
struct QuotationSaved {
    qint64 id = 0;
    QString ma_bg;
    QString message;  // "Đã tạo báo giá {ma_bg}" (title "✅")
};
// Refusals: an empty cart "Trống" / "⚠️ Thêm SP!"; a discount outside 0..100
// "Lỗi" / "⚠️ Giảm% phải là số từ 0 đến 100!"; a customer no longer stored
// "Lỗi" / "❌ Không tìm thấy khách hàng!"; the line refusals of a sale.
QuotationSaved save_quotation(const QuotationInput& in);

// "📄 Mới", "✅ Đã duyệt", "❌ Hủy"; any other value as stored.
QString quotation_status_label(const QString& trang_thai);

struct QuotationRow {
    qint64 id = 0;
    QStringList texts;  // "Mã BG", "Ngày", "KH", "Tổng tiền", "HH" (the expiry date), "Trạng thái"
};
// The 100 newest quotations; "Tổng tiền" is what the offer charges (quotation_amounts().payable).
std::vector<QuotationRow> list_quotations();

// A stored quotation with its lines as a cart: codes and names as written on the offer, the quoted
// prices and the VAT rates recorded when it was made (a quotation stored before rates were
// recorded holds 0, and is charged without VAT, as it was offered).
struct StoredQuotation {
    qint64 id = 0;
    QString ma_bg;
    QString ngay_lap;
    std::optional<qint64> kh_id;
    QString kh_ten;  // as stored; may be empty
    double discount_pct = 0;
    Cart lines;
    InvoiceAmounts amounts;  // quotation_amounts(lines, discount_pct)
};
std::optional<StoredQuotation> load_quotation(const QString& ma_bg);
std::optional<StoredQuotation> load_quotation(qint64 id);

// The quotation's id and whether it was converted already ("da_duyet"); none when it is gone.
struct QuotationState {
    qint64 id = 0;
    bool converted = false;
};
std::optional<QuotationState> quotation_state(const QString& ma_bg);
// "Báo giá này đã được chuyển thành hóa đơn. Tạo thêm hóa đơn?" (title "⚠️ Xác nhận").
QString convert_again_question();

struct QuotationConverted {
    qint64 invoice_id = 0;
    QString ma_hd;
    QString message;  // "Đã tạo đơn bán {ma_hd} từ báo giá {ma_bg}" (title "✅")
};
// Books the quotation as an unpaid sale of what it offered: its lines at their quoted prices and
// recorded VAT rates, its discount percentage, its customer, the note "Từ báo giá {ma_bg}", so the
// sale's payable total and debt are the offer's total to the đồng. Stock is checked and lowered,
// the customer debt "HĐ {ma_hd}" written, all with the refusals of a sale from the sales dialog.
// Then the quotation is "da_duyet". A quotation that is gone: "Lỗi" / "❌ Không tìm thấy báo
// giá!"; one without lines "Trống" / "⚠️ Thêm SP!".
QuotationConverted convert_quotation(const QString& ma_bg);

// "Xóa báo giá này?" (title "Xác nhận").
QString delete_quotation_question();
// Deletes the quotation and its lines; invoices made from it stay. False when it was gone.
bool delete_quotation(const QString& ma_bg);

}  // namespace kova
