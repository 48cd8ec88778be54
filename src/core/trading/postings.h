#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/trading/cart.h"
#include "core/trading/payment.h"
#include "core/trading/stored_invoice.h"

// What the store records when sales and purchase invoices are saved, paid, corrected and
// deleted. Every action runs on one connection in one transaction and commits once; a refusal is
// a UserError with the exact title and text and leaves the store as it was. A store that
// cannot be opened, is busy or fails to commit throws StoreError; a failure in between rolls the
// transaction back and reaches the caller, whose boundary reports it through as_store_error().
//
// Amounts are whole đồng: totals, discount, VAT, payments and debts are rounded before they are
// written and compared. Cash-book and debt rows carry the local date (kova::today_iso()).

namespace kova {

// A customer or supplier as chosen in a drop-down. No id: the walk-in customer.
struct Partner {
    std::optional<qint64> id;
    QString name;
};
// "0: Khách lẻ" → no id, "Khách lẻ"; "{id}: {name}" → id and the text after the first colon up to
// any further colon, trimmed. An empty or unreadable choice gives no id.
Partner parse_partner_choice(const QString& choice);

// ---------------------------------------------------------------- save

struct SaleInput {
    Cart cart;
    Partner customer;         // no id: walk-in
    double discount_pct = 0;  // 0..100
    QString note;
    Tender paid;  // handed over at the counter, by method; nothing for "💾 Lưu"
};

struct PurchaseInput {
    Cart cart;
    Partner supplier;  // required
    QString note;
    Tender paid;
};

struct SaveResult {
    qint64 id = 0;
    QString ma_hd;
    InvoiceAmounts amounts;
    PaymentCalc payment;   // taken is recorded, change only shown, remainder is the debt
    QString confirmation;  // the "✅" box text for a save from the payment dialog
};

// Refusals, checked before anything is written:
//   empty cart                   "Trống" / "⚠️ Thêm SP!"
//   discount outside 0..100      "Lỗi" / "⚠️ Giảm% phải là số từ 0 đến 100!"
//   negative paid amount         "Lỗi" / "⚠️ Số không hợp lệ!"
//   transfer + e-wallet above the payable total
//                                "Lỗi" / "⚠️ Chuyển khoản + ví điện tử vượt quá số tiền phải trả!"
//   a line with no quantity, a negative price or an amount that is no finite number
//                                "Lỗi" / "⚠️ Giá trị không hợp lệ!"
//   a quantity above MAX_QUANTITY  "Lỗi" / "⚠️ Số lượng tối đa là 1,000,000,000!"
//   customer no longer stored    "Lỗi" / "❌ Không tìm thấy khách hàng!"
//   product no longer stored     "Lỗi" / "❌ Không tìm thấy '{ma_sp}'!"
//   stock short (per product, lines in order)
//       "⚠️ Không đủ hàng" / "'{ten_sp}' chỉ còn {ton_kho} (cần {so_luong})!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ."
// Writes the HDX invoice, its lines, the stock, a "thu"/"ban_hang" cash entry for what was taken
// and a "khach_hang" debt for the rest. What was taken is one cash entry per method (cash,
// transfer, e-wallet, in that order; see calc_payment), each with the same note; cash only writes
// the single row it always wrote.
SaveResult save_sale(const SaleInput& in);

// The number the next save of the kind will draw as the store stands now: the transfer code a
// sale shows before it is saved names it. Only a save from elsewhere in between can take it first.
QString next_invoice_number(InvoiceKind kind);

// Refusals: empty cart "Trống" / "⚠️ Thêm SP vào giỏ!"; no supplier "Chưa chọn" / "⚠️ Chọn NCC!";
// supplier no longer stored "Lỗi" / "❌ Không tìm thấy nhà cung cấp!"; and the amount, line and
// product refusals of save_sale. Writes the HDN invoice, its lines, adds stock, a
// "nha_cung_cap" debt for the rest and a "chi"/"nhap_hang" cash entry for what was paid.
SaveResult save_purchase(const PurchaseInput& in);

// ---------------------------------------------------------------- stored invoices

// StoredInvoice, load_invoice and invoice_for_edit: core/trading/stored_invoice.h.

// ---------------------------------------------------------------- later payment

struct LaterPaymentInfo {
    qint64 id = 0;
    QString ma_hd;
    QString partner_name;
    double total = 0;      // payable, from the store
    double paid = 0;
    double remaining = 0;  // total − paid
    bool settled() const { return remaining <= 0; }
};
// What the later-payment dialog shows, read from the store. An invoice that no longer exists:
// "Lỗi" / "❌ Không tìm thấy đơn!". When settled() the list shows "✅" / "Đơn này đã thanh toán đủ!".
LaterPaymentInfo later_payment_info(InvoiceKind kind, qint64 invoice_id);

struct LaterPaymentResult {
    QString ma_hd;
    double taken = 0;     // at most the remaining amount
    double new_paid = 0;  // da_thanh_toan after the payment
    double payable = 0;
    bool settled = false;
    QString message;  // "Đã thanh toán {taken} cho {ma_hd}" (box title "✅")
};
// Pays `amount` (whole đồng) by `method` towards the invoice; only the remaining amount is
// recorded, as one cash entry of that method.
// Refusals: amount 0 or less "Lỗi" / "⚠️ Số tiền phải > 0!"; the invoice no longer exists
// "Lỗi" / "❌ Không tìm thấy đơn!"; nothing left to pay "✅" / "Đơn này đã thanh toán đủ!".
LaterPaymentResult pay_later(InvoiceKind kind, qint64 invoice_id, double amount, PayMethod method = PayMethod::Cash);

// ---------------------------------------------------------------- edit-save

// "Lưu thay đổi cho {ma_hd}?\nTồn kho sẽ được điều chỉnh." (title "⚠️ Xác nhận")
QString edit_save_question(const QString& ma_hd);
// An empty edit cart: "Trống" / "⚠️ Đơn không có SP!".
void check_edit_cart(const Cart& lines);

struct EditResult {
    QString ma_hd;
    InvoiceAmounts amounts;
    double paid = 0;       // da_thanh_toan, unchanged
    double remaining = 0;  // payable − paid; a debt row exists only when above 0
};
// Replaces the invoice's lines, re-posts stock, totals and the debt. Lines left as they were
// (same products, quantities, prices and VAT rates in the same order) keep every stored amount
// and the debt rows exactly; changed lines are priced afresh, sales at the discount percentage the invoice was saved
// with (stored_discount_pct). Sales refuse a line beyond the stock left after the old lines are given back
// ("⚠️ Vượt tồn kho" / "'{ten_sp}' chỉ còn {ton_kho}!"); purchases move each product's stock by
// the difference between its new and old quantities, taking out no more than is there.
// Both refuse to leave a product below what the invoice's return notes took back of it, a line
// removed counting as 0 ("⚠️ Đã trả hàng" / "'{ten_sp}' đã được trả lại {n} theo phiếu trả!\nSố
// lượng trên đơn không thể ít hơn {n}."): the notes would stand for goods the invoice never held.
// Other refusals: an empty cart; an invoice that no longer exists "Lỗi" / "❌ Không tìm thấy đơn!";
// the line and product refusals of the saves.
EditResult save_sale_edit(qint64 invoice_id, const Cart& lines);
EditResult save_purchase_edit(qint64 invoice_id, const Cart& lines);

// ---------------------------------------------------------------- delete

// "Xóa {n} đơn bán?\n\n⚠️ Tồn kho sẽ được hoàn tác!\n⚠️ Công nợ & thu chi liên quan cũng bị xóa!"
// (purchases "Xóa {n} đơn nhập?…"), title "⚠️ Xác nhận".
QString delete_question(InvoiceKind kind, int n);

struct DeleteResult {
    QStringList deleted;  // document numbers, in the given order
    int skipped = 0;      // ids whose invoice no longer existed
};
// Deletes the invoices in the given order, all or none: for each, the stock movements of its own
// lines and of its return notes are undone, the one that adds stock first (a sale's lines, a
// supplier return's lines), then the one that takes stock out, floored at 0; then its return
// notes, lines, invoice, its debt rows and its sale/purchase cash entries (of every method) are deleted. No ids: "Chưa chọn" / "⚠️ Chọn đơn cần xóa!".
DeleteResult delete_invoices(InvoiceKind kind, const std::vector<qint64>& invoice_ids);

}  // namespace kova
