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

// The add row of the quotation dialog. Appends a line (a product added twice gives two lines,
// stock is not checked) and returns true; returns false, changing nothing, when the code is empty,
// the quantity is not a whole number of at least 1 (empty is 1), or the price is no number or
// below 0. A price that is empty or 0 takes the product's gia_ban. Refusals: no product of that
// exact code "Lỗi" / "❌ Không tìm thấy '{ma}'!"; a quantity above MAX_QUANTITY.
bool add_quotation_line(Cart& cart, const QString& code, const QString& quantity, const QString& price);
// "Tổng: {total} | {n} món" (empty without lines).
QString quotation_total_text(const Cart& cart);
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
// The 100 newest quotations.
std::vector<QuotationRow> list_quotations();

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
// Books the quotation as an unpaid sale: its lines at their quoted prices with each product's
// current VAT rate, its discount percentage, its customer, the note "Từ báo giá {ma_bg}"; stock is
// checked and lowered, the customer debt "HĐ {ma_hd}" written, all with the refusals of a sale
// from the sales dialog. Then the quotation is "da_duyet". A quotation that is gone:
// "Lỗi" / "❌ Không tìm thấy báo giá!"; one without lines "Trống" / "⚠️ Thêm SP!".
QuotationConverted convert_quotation(const QString& ma_bg);

// "Xóa báo giá này?" (title "Xác nhận").
QString delete_quotation_question();
// Deletes the quotation and its lines; invoices made from it stay. False when it was gone.
bool delete_quotation(const QString& ma_bg);

}  // namespace kova
