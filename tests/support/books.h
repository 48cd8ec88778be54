#pragma once
#include <QString>
#include <QStringList>
#include <map>

#include "core/store/sql.h"

// Whether a store's books hold together: what every posting test and the crash harness ask after
// the fact. check_books reads only; each fault is one readable line naming the rows involved, and
// an empty list means the books are good. The rules, as the postings keep them:
//
//  1. PRAGMA integrity_check says "ok" and PRAGMA foreign_key_check finds nothing.
//  2. Every sales and purchase invoice has at least one line, and every line's thanh_tien is
//     so_luong × don_gia.
//  3. The header agrees with its lines: tong_tien + giam_gia is the lines' Σ thanh_tien in whole
//     đồng (purchases have no discount), and tien_thue is the lines' Σ tien_thue less the discount
//     share giam_gia ÷ (tong_tien + giam_gia), in whole đồng, give or take 1 đồng for the rounding
//     of the share an edit-save reads back. A line without tien_thue counts thanh_tien × its rate
//     (the product's when the line has none), as the stored invoice reads it.
//  4. Debts: payable = round(tong_tien + tien_thue), remaining = payable − round(da_thanh_toan).
//     The invoice's debt rows are the cong_no rows of its debt kind whose ghi_chu names
//     "HĐ {ma_hd}" (matched as the postings match notes, so ...-1000 never takes ...-10000's). A
//     row is open while da_tra < so_tien. With remaining above 0 there is exactly one open row,
//     and it carries so_tien = payable, da_tra = paid; with nothing remaining there is none. Each
//     row's trang_thai is 'chua_tra' (nothing paid), 'dang_tra' (part) or 'da_tra' (settled);
//     settled rows may stay until they are cleaned up. A sale converted from a quotation is booked
//     like any other sale and follows the same rule.
//  5. Cash: the thu_chi rows of the invoice's own source ('ban_hang' / 'nhap_hang') naming ma_hd,
//     with the debt page's repayment rows ('thu_no' / 'tra_no') naming "HĐ {ma_hd}", sum to
//     round(da_thanh_toan), whatever their methods. Entries made by hand under those sources for
//     an invoice fall outside this rule. A deleted invoice's repayment rows stay, relabelled
//     "HĐ đã xóa {ma_hd}", and name no invoice, so a number drawn again does not inherit them.
//  6. Stock, with a baseline: every product's ton_kho is its baseline plus what its documents
//     say: purchase lines in, sales lines out, customer return lines in, supplier return lines
//     out, and each stock count's adjustment by after − before (STOCK_TERMS in books.cpp; a new
//     stock-moving document is one more term). Postings
//     floor stock at 0 when an edit or delete takes out goods already gone, so the rule only
//     holds where nothing was floored; a baseline is what a product held apart from its
//     documents, and a product without one counts from 0.
//  7. Every thu_chi row's phuong_thuc is NULL or a method code: 'tien_mat', 'chuyen_khoan',
//     'vi_dien_tu'.
//  8. Returns stay within their invoice: of each product, the lines of an invoice's return notes
//     take back no more than the invoice's lines hold. (Stock alone cannot show this: a note
//     beyond its invoice moves stock exactly as its lines say.)
//  9. A sale converted from a quotation ("Từ báo giá {ma_bg}") that still holds the quotation's
//     lines (product, quantity, price and VAT rate, in order) charges what the quotation offered:
//     round(tong_tien + tien_thue) is round(G) − round(G × p) + round(V × (1 − p)), with G the
//     quotation lines' Σ so_luong × don_gia, V their Σ so_luong × don_gia × vat_pct / 100 and p
//     its giam_gia / 100. Its debt then follows from rule 4.

namespace kova::test {

using StockBaseline = std::map<qint64, qint64>;  // sp_id → ton_kho apart from any document

// Each product's ton_kho less what its documents say, as stored now.
StockBaseline stock_baseline(sql::Database& db);

// Rules 1–5 and 7–9 always; rule 6 only with a baseline.
QStringList check_books(sql::Database& db, const StockBaseline* baseline);

}  // namespace kova::test
