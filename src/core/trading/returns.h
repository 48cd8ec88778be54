#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/trading/cart.h"

// Goods going back to a supplier from a purchase invoice (PTN notes) and coming back from a
// customer from a sales invoice (PTB notes). A note moves stock only: no payment, debt or cash
// rows, and its invoice stays as it was. A note never takes back more of a product than its
// invoice still holds after the earlier notes of that invoice. Every write runs in one
// transaction; refusals are UserErrors thrown before anything is written, store failures
// StoreError with everything rolled back.

namespace kova {

// One invoice line in a return dialog's cart. Two lines of one product stay two entries.
struct ReturnLine {
    qint64 sp_id = 0;
    QString ma_sp, ten_sp;
    qint64 so_luong = 0;    // on the invoice line
    qint64 returnable = 0;  // so_luong less what earlier notes of the invoice returned (lines in order)
    double don_gia = 0;     // the invoice line's unit price
    qint64 sl_tra = 0;      // the return quantity: starts at `returnable` (supplier returns: what leaves)
    double amount() const { return double(sl_tra) * don_gia; }
};
using ReturnCart = std::vector<ReturnLine>;

// The invoice whose lines a return dialog loaded.
struct ReturnSource {
    qint64 invoice_id = 0;
    QString ma_hd;
    std::optional<qint64> partner_id;
    ReturnCart lines;
    // Whether anything at all is left to return.
    bool anything_left() const;
};

// The drop-down entries: the 50 newest purchase invoices as "{ma_hd} - {supplier, or ?}".
QStringList purchase_return_choices();
// The 50 newest sales invoices as "{ma_hd} - {customer, or Khách lẻ}", with a search text only those
// whose number or customer name contains it (the folded match of every search).
QStringList sales_return_choices(const QString& search);
// The document number of an entry: the text before " - ".
QString number_of_choice(const QString& choice);

// The invoice of that number with its lines, codes and names and what is still returnable; none
// when the number matches no invoice. For a purchase invoice each line's sl_tra is what a supplier
// return would take out now: what is returnable, but no more than is in stock (lines of one
// product share its stock in order).
std::optional<ReturnSource> load_return_source(InvoiceKind kind, const QString& ma_hd);
// "⚠️ Đơn {ma_hd} đã được trả hết, không còn hàng để trả!": what loading or saving an invoice with
// nothing left to return tells the user (title "Cảnh báo").
QString nothing_left_text(const QString& ma_hd);

// The return-quantity dialog: a whole number, below 0 becomes 0, above `max` becomes `max`; any
// other text keeps `current`.
qint64 clamp_return_quantity(const QString& typed, qint64 current, qint64 max);
// "{ten_sp}\nĐã bán: {so_luong}\nCòn trả được: {returnable}".
QString return_quantity_prompt(const ReturnLine& line);
// Σ return quantity × price, whole đồng.
double return_total(const ReturnCart& cart);

// The customer drop-down: "{id}: {ten_kh} ({sdt})" for every customer, by name.
QStringList return_customer_choices();
// The position of the entry whose id (the text before ":") is `id`, or -1. Compared as a number,
// so a digit inside another entry's name or phone never matches.
int choice_index_of_id(const QStringList& choices, qint64 id);

struct ReturnSaved {
    qint64 id = 0;
    QString ma_pt;
    double tong_tien = 0;
    // "Đã tạo phiếu trả {ma_pt}" (title "✅"); a supplier note goes on with what left:
    // "\n\n📦 Đã trả nhà cung cấp:" and "\n  {ma_sp} - {ten_sp}: {n} × {price} = {amount}" per line,
    // "\n💰 Tổng: {total}", and when stock held back part of it "\n\n⚠️ Chưa trả (không đủ tồn kho):"
    // with "\n  {ma_sp} - {ten_sp}: {n}" per line.
    QString message;
};

// A supplier note for the purchase invoice: every line gives back what is still returnable, but no
// more than the product has in stock (as load_return_source shows it); the note records what
// actually left (a line that could take nothing is not stored), and so does the message. Refusals: no invoice "Trống" / "⚠️ Chọn đơn nhập trước!"; the invoice is
// gone "Lỗi" / "❌ Không tìm thấy đơn!"; everything returned already "Cảnh báo" / nothing_left_text;
// nothing of it in stock "Cảnh báo" / "⚠️ Hết hàng trong kho, không có gì để trả!".
ReturnSaved save_supplier_return(qint64 hd_nhap_id);

struct CustomerReturnInput {
    qint64 hd_xuat_id = 0;  // the invoice whose lines are in the cart
    ReturnCart cart;
    QString customer_choice;  // "{id}: {ten_kh} ({sdt})" or empty
    QString fee;              // "Phí trả hàng:" as typed: empty or unreadable is 0
    QString date;             // "Ngày trả:" as typed: empty is today
    QString note;
};
// A customer note: lines with a return quantity above 0 are stored and raise stock. Refusals: an
// empty cart "Trống" / "⚠️ Chọn đơn bán trước!"; the invoice is gone "Lỗi" / "❌ Không tìm thấy
// đơn!"; all quantities 0: nothing_left_text when nothing is left, else "Trống" / "⚠️ Nhập số
// lượng trả!"; a quantity above what is returnable now "Lỗi" / "'{ten_sp}' chỉ còn trả được {n}!";
// a cart that is not the invoice's lines "Lỗi" / "⚠️ Giỏ trả hàng không khớp đơn!"; a negative fee
// "Lỗi" / "⚠️ Phí trả hàng không hợp lệ!"; a bad date (clock.h); a customer no longer stored
// "Lỗi" / "❌ Không tìm thấy khách hàng!".
ReturnSaved save_customer_return(const CustomerReturnInput& in);

// ---------------------------------------------------------------- lists, views, delete

enum class ReturnKind { Supplier, Customer };

struct ReturnRow {
    qint64 id = 0;
    QStringList texts;  // the list's columns as shown
};
// The 100 newest notes. Supplier: "Mã PT", "Ngày", "Nhà CC" ("?" when gone), "Số SP", "Tổng tiền",
// "Ghi chú"; customer: "Mã PT", "Ngày", "Khách hàng", "Số SP", "Tổng tiền", "Phí trả", "Ghi chú".
// "Số SP" counts the note's units.
std::vector<ReturnRow> list_returns(ReturnKind kind);

// "📋 Phiếu trả: {ma}\nNgày: {ngay}\n" then "\n  {ma_sp} - {ten_sp}: {sl} × {giá} = {tiền}" per line
// and "\n\n💰 Tổng: {Σ}"; none when no note has that number.
std::optional<QString> supplier_return_view_text(const QString& ma_pt);
// "Mã: {code}\nNgày: {date}\nKH: {customer}\nTổng: {total}" from a customer list row as shown.
QString customer_return_view_text(const QStringList& row_texts);

// "Xóa phiếu trả này?" (title "Xác nhận").
QString delete_return_question();
// Deletes the note and its lines and undoes its stock: a supplier note gives back what it took, a
// customer note takes out what it brought, not below 0. False when the note was gone already.
bool delete_return(ReturnKind kind, const QString& ma_pt);

}  // namespace kova
