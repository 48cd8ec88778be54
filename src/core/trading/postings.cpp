/*
 * Saves sales and purchase invoices, takes later payments on them, edits their lines and deletes
 * them, each public call working on one write transaction from get_db that it commits at its end.
 * The shared writer post checks the lines, amounts, partner and stock, draws a number, then writes
 * the header, the lines with their stock movements, and the cash and debt rows; save_sale,
 * save_purchase and post_sale only build its SaveSpec. Edits re-read the stored header and lines,
 * move stock, rewrite the lines, and then finish_edit re-posts totals and debt only when the lines
 * really changed. Deleting reverses the stock of the invoice and its return notes, then removes
 * the notes, lines, header, debts and own cash rows, and relabels the debt page's repayments.
 */
#include "core/trading/postings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/numbering.h"
#include "core/trading/posting_rows.h"

namespace kova {
using namespace posting;

// Text before the first colon is the id and text after it, up to any next colon, is the name: "12:
// An : x" gives id 12 and name "An". Without a colon the Partner stays empty, and an id that does
// not parse or is not above 0 is dropped, so "0:Khách lẻ" keeps only the name.
Partner parse_partner_choice(const QString& choice) {
    Partner p;
    const qsizetype colon = choice.indexOf(u':');
    if (colon < 0) return p;
    p.name = choice.mid(colon + 1).section(u':', 0, 0).trimmed();
    bool ok = false;
    const qint64 id = choice.left(colon).trimmed().toLongLong(&ok);
    if (ok && id > 0) p.id = id;
    return p;
}

// ---------------------------------------------------------------- save

namespace {

// cart is borrowed from the caller's input and must outlive the post call; an empty partner is
// stored as NULL on the header.
struct SaveSpec {
    const Cart* cart;
    std::optional<qint64> partner;
    QString partner_name;
    double discount_pct;
    QString note;
    Tender paid;
};

// Writes the invoice on the caller's connection and transaction; nothing is committed.
SaveResult post(sql::Database& db, InvoiceKind kind, const SaveSpec& s) {
    const Family& f = family(kind);
    const bool sales = kind == InvoiceKind::Sales;
    // The amounts, header, lines and stock below all come from these recomputed lines, never from
    // the caller's cart.
    const Cart lines = checked_lines(*s.cart);

    SaveResult r;
    r.amounts = invoice_amounts(lines, s.discount_pct);
    // payment.taken becomes the header's da_thanh_toan and the debt's paid amount,
    // payment.recorded gives one cash row per method, and a positive payment.remainder is what
    // makes a debt row.
    r.payment = calc_payment(r.amounts.payable, s.paid);

    // The partner's name is discarded here; only the refusal of a partner that is no longer stored
    // matters.
    if (s.partner)
        require_partner(db, f, *s.partner,
                        sales ? "❌ Không tìm thấy khách hàng!" : "❌ Không tìm thấy nhà cung cấp!");
    {
        // Checked in full before anything is written; a product on several lines counts once.
        sql::Statement stock(db, STOCK_SQL);
        // Quantities add up per product: two lines of one product with 3 and 4 against a stock of
        // 6 reach 7 on the second line and refuse. Purchases go through stock_of too, so a
        // vanished product is still refused, but they have no stock limit.
        std::map<qint64, qint64> needed;
        for (const CartLine& line : lines) {
            const StockRow row = stock_of(stock, line);
            const qint64 need = needed[line.sp_id] += line.so_luong;
            if (sales && need > row.ton_kho)
                refuse("⚠️ Không đủ hàng",
                       QString("'%1' chỉ còn %2 (cần %3)!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ.")
                           .arg(row.ten_sp)
                           .arg(row.ton_kho)
                           .arg(need));
        }
    }

    // The number is drawn inside the transaction, just before the header that stores it.
    r.ma_hd = sinh_ma_hd(f.prefix, db);
    {
        sql::Statement ins(db, sales ? "INSERT INTO hoa_don_xuat (ma_hd, kh_id, tong_tien, giam_gia, ghi_chu, "
                                          "da_thanh_toan, thue_vat, tien_thue, ngay_ban) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                        : "INSERT INTO hoa_don_nhap (ma_hd, ncc_id, tong_tien, ghi_chu, "
                                          "da_thanh_toan, thue_vat, tien_thue, ngay_nhap) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // A running index because only sales have giam_gia: sales bind 9 parameters, purchases 8.
        int i = 1;
        bind_text(ins, i++, r.ma_hd);
        bind_opt_id(ins, i++, s.partner);
        ins.bind(i++, r.amounts.net);
        if (sales) ins.bind(i++, r.amounts.discount);
        bind_text(ins, i++, s.note.trimmed());
        ins.bind(i++, r.payment.taken);
        ins.bind(i++, r.amounts.vat_rate);
        ins.bind(i++, r.amounts.vat);
        bind_text(ins, i++, now_iso());
        ins.exec();
        // The new header's id links every line written below.
        r.id = db.getLastInsertRowid();
    }
    {
        sql::Statement ins(db, insert_line_sql(f));
        // Sales take their quantities out of stock and purchases add them, line by line as each is
        // inserted.
        StockMover stock(db);
        for (const CartLine& line : lines) {
            insert_line(ins, r.id, line);
            if (sales) stock.subtract(line.sp_id, line.so_luong);
            else stock.put_back(line.sp_id, line.so_luong);
        }
    }
    // For a sale without a customer the name here is "Khách lẻ", as sale_spec sets it.
    const QString cash_note = (sales ? "Bán hàng " : "Nhập hàng ") + r.ma_hd + " - " + s.partner_name;
    const auto write_cash = [&] {
        // A method with nothing recorded gets no cash row.
        for (const PayMethod m : PAY_METHODS)
            if (r.payment.recorded.of(m) > 0) insert_cash(db, f, r.payment.recorded.of(m), cash_note, m);
    };
    // The debt holds the full payable as its amount and what was taken at the till as already
    // paid.
    const auto write_debt = [&] {
        if (r.payment.remainder > 0)
            insert_debt(db, f, s.partner, r.amounts.payable, r.payment.taken, debt_status(r.payment.taken), r.ma_hd);
    };
    // The order of the two rows is part of what other reports see (row ids).
    if (sales) {
        write_cash();
        write_debt();
    } else {
        write_debt();
        write_cash();
    }
    return r;
}

// commit only runs when post returns, and the confirmation text is built from the committed
// payment.
SaveResult save(InvoiceKind kind, const SaveSpec& s) {
    auto db = get_db();
    WriteTx tx(db);
    SaveResult r = post(db, kind, s);
    tx.commit();
    r.confirmation = payment_confirmation_text(kind, r.payment);
    return r;
}

// Refuses an empty cart and a bad discount; a customer id of none or not above 0 becomes no
// partner with the name "Khách lẻ", whatever name the choice carried.
SaveSpec sale_spec(const SaleInput& in) {
    if (in.cart.empty()) refuse("Trống", "⚠️ Thêm SP!");
    check_discount_pct(in.discount_pct);
    const std::optional<qint64> customer = real_partner(in.customer.id);
    return {&in.cart, customer, customer ? in.customer.name : QString("Khách lẻ"), in.discount_pct, in.note, in.paid};
}

}  // namespace

SaveResult save_sale(const SaleInput& in) { return save(InvoiceKind::Sales, sale_spec(in)); }

// Shares sale_spec with save_sale, so a quotation meets the same refusals; the caller owns the
// transaction.
SaveResult posting::post_sale(sql::Database& db, const SaleInput& in) {
    return post(db, InvoiceKind::Sales, sale_spec(in));
}

// Reads the next number for display only; a save draws its own number again inside post.
QString next_invoice_number(InvoiceKind kind) {
    auto db = get_db();
    return sinh_ma_hd(family(kind).prefix, db);
}

// A purchase needs a stored supplier and takes no discount (0.0).
SaveResult save_purchase(const PurchaseInput& in) {
    if (in.cart.empty()) refuse("Trống", "⚠️ Thêm SP vào giỏ!");
    const std::optional<qint64> supplier = real_partner(in.supplier.id);
    if (!supplier) refuse("Chưa chọn", "⚠️ Chọn NCC!");
    return save(InvoiceKind::Purchase, {&in.cart, supplier, in.supplier.name, 0.0, in.note, in.paid});
}

// ---------------------------------------------------------------- later payment

LaterPaymentInfo later_payment_info(InvoiceKind kind, qint64 invoice_id) {
    auto db = get_db();
    const auto h = read_header(db, family(kind), invoice_id);
    if (!h) refuse_missing_invoice();
    LaterPaymentInfo info;
    info.id = h->id;
    info.ma_hd = h->ma_hd;
    info.partner_name = h->partner_name;
    // Payable is the net total plus VAT, rounded to the dong: 1,000,000 + 100,000 with 400,000
    // paid leaves 700,000.
    info.total = round_dong(h->tong_tien + h->tien_thue);
    info.paid = round_dong(h->da_thanh_toan);
    info.remaining = info.total - info.paid;
    return info;
}

LaterPaymentResult pay_later(InvoiceKind kind, qint64 invoice_id, double amount, PayMethod method) {
    const Family& f = family(kind);
    // Rounding comes before the check, so an amount that rounds to 0 is refused, and the negated
    // test also refuses NaN.
    const double offered = round_dong(amount);
    if (!(offered > 0)) refuse("Lỗi", "⚠️ Số tiền phải > 0!");

    auto db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, invoice_id);
    if (!h) refuse_missing_invoice();

    LaterPaymentResult r;
    r.ma_hd = h->ma_hd;
    r.payable = round_dong(h->tong_tien + h->tien_thue);
    const double paid = round_dong(h->da_thanh_toan);
    const double remaining = r.payable - paid;
    if (remaining <= 0) refuse("✅", "Đơn này đã thanh toán đủ!");
    // The payment is capped at what is owed: offering 1,000,000 against 700,000 remaining takes
    // 700,000 and settles the invoice.
    r.taken = std::min(offered, remaining);
    r.new_paid = paid + r.taken;
    r.settled = r.new_paid >= r.payable;

    {
        sql::Statement up(db, sql_text({"UPDATE ", f.header, " SET da_thanh_toan = ? WHERE id = ?"}));
        up.bind(1, r.new_paid);
        bind_id(up, 2, h->id);
        up.exec();
    }
    // The cash row holds only what was taken, never the excess offered.
    insert_cash(db, f, r.taken, "Thanh toán " + r.ma_hd + " - " + h->partner_name, method);

    // The family's own debt rows whose notes name this invoice, in id order.
    const std::vector<qint64> debts = rows_naming(db, "cong_no", "loai", f.debt_kind, r.ma_hd);
    if (!r.settled) {
        // Only the first matching debt row is updated, to the invoice's total paid so far; with
        // none, a new debt is written so the open balance still shows.
        if (!debts.empty()) {
            sql::Statement up(db, "UPDATE cong_no SET da_tra = ?, trang_thai = ? WHERE id = ?");
            up.bind(1, r.new_paid);
            bind_text(up, 2, debt_status(r.new_paid));
            bind_id(up, 3, debts.front());
            up.exec();
        } else {
            insert_debt(db, f, h->partner_id, r.payable, r.new_paid, "dang_tra", r.ma_hd);
        }
    } else {
        // Once settled, every matching debt row is marked paid in full.
        sql::Statement up(db, "UPDATE cong_no SET da_tra = so_tien, trang_thai = 'da_tra' WHERE id = ?");
        for (qint64 id : debts) {
            up.reset();
            bind_id(up, 1, id);
            up.exec();
        }
    }
    tx.commit();
    r.message = "Đã thanh toán " + format_money(r.taken) + " cho " + r.ma_hd;
    return r;
}

// ---------------------------------------------------------------- edit-save

QString edit_save_question(const QString& ma_hd) {
    return "Lưu thay đổi cho " + ma_hd + "?\nTồn kho sẽ được điều chỉnh.";
}

void check_edit_cart(const Cart& lines) {
    if (lines.empty()) refuse("Trống", "⚠️ Đơn không có SP!");
}

namespace {

// giam_gia exists only on sales headers, so the id's bind index is 4 for purchases and 5 for
// sales.
void update_totals(sql::Database& db, const Family& f, qint64 id, const InvoiceAmounts& a) {
    sql::Statement up(db, sql_text({"UPDATE ", f.header, " SET tong_tien = ?, thue_vat = ?, tien_thue = ?",
                                  f.sales ? ", giam_gia = ?" : "", " WHERE id = ?"}));
    int i = 1;
    up.bind(i++, a.net);
    up.bind(i++, a.vat_rate);
    up.bind(i++, a.vat);
    if (f.sales) up.bind(i++, a.discount);
    bind_id(up, i, id);
    up.exec();
}

// Posts the amounts of the edited lines. Lines the user left as they were keep every stored
// amount and the debt rows as they are, so an edit-save never moves an invoice by a rounding;
// changed lines are priced afresh at the invoice's own discount percentage and re-post the debt.
EditResult finish_edit(sql::Database& db, const Family& f, const StoredInvoice& h, const Cart& old_lines,
                       const Cart& lines) {
    EditResult r;
    r.ma_hd = h.ma_hd;
    r.paid = round_dong(h.da_thanh_toan);
    // Unchanged lines rebuild the amounts from the stored header, with goods as the net total plus
    // the stored discount, so nothing is re-rounded.
    if (same_lines(old_lines, lines)) {
        InvoiceAmounts& a = r.amounts;
        a.goods = h.tong_tien + h.giam_gia;
        a.discount = h.giam_gia;
        a.net = h.tong_tien;
        a.vat = h.tien_thue;
        a.payable = h.payable();
        a.vat_rate = h.thue_vat;
        r.remaining = a.payable - r.paid;
        return r;
    }
    // Sales keep the percentage their stored discount makes of their stored net total; purchases
    // have none.
    const InvoiceAmounts a = invoice_amounts(lines, f.sales ? stored_discount_pct(h.giam_gia, h.tong_tien) : 0.0);
    update_totals(db, f, h.id, a);
    r.amounts = a;
    r.remaining = a.payable - r.paid;
    // Sales clear debts of any kind that name the invoice; purchases only supplier debts.
    delete_matching_debts(db, f.sales ? nullptr : &f, h.ma_hd);
    // Nothing is written when the new payable is already covered by what was paid.
    if (r.remaining > 0) insert_debt(db, f, h.partner_id, a.payable, r.paid, debt_status(r.paid), h.ma_hd);
    return r;
}

}  // namespace

// Old quantities go back to stock before any new line is checked, so the invoice's own goods
// count: stock 2 with an old line of 5 becomes 7, and a new line of 6 passes.
EditResult save_sale_edit(qint64 invoice_id, const Cart& cart) {
    const Family& f = family(InvoiceKind::Sales);
    check_edit_cart(cart);
    const Cart lines = checked_lines(cart);

    auto db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, invoice_id);
    if (!h) refuse_missing_invoice();

    const Cart old_lines = read_lines(db, f, h->id);
    // Runs before any stock moves or lines are deleted, while the stored lines still name the
    // product.
    check_not_below_returned(db, f, h->id, old_lines, lines);
    StockMover stock(db);
    for (const CartLine& old : old_lines) stock.put_back(old.sp_id, old.so_luong);
    delete_lines(db, f, h->id);

    sql::Statement read(db, STOCK_SQL);
    sql::Statement ins(db, insert_line_sql(f));
    for (const CartLine& line : lines) {
        const StockRow row = stock_of(read, line);
        // Each line is subtracted before the next is read, so a second line of the same product is
        // checked against what the first left.
        if (line.so_luong > row.ton_kho)
            refuse("⚠️ Vượt tồn kho", QString("'%1' chỉ còn %2!").arg(row.ten_sp).arg(row.ton_kho));
        insert_line(ins, h->id, line);
        stock.subtract(line.sp_id, line.so_luong);
    }
    const EditResult r = finish_edit(db, f, *h, old_lines, lines);
    tx.commit();
    return r;
}

EditResult save_purchase_edit(qint64 invoice_id, const Cart& cart) {
    const Family& f = family(InvoiceKind::Purchase);
    check_edit_cart(cart);
    const Cart lines = checked_lines(cart);

    auto db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, invoice_id);
    if (!h) refuse_missing_invoice();

    // Each product moves by its new quantity less its old one, so that changing only prices
    // leaves stock alone even when some of the goods have been sold since.
    const Cart old_lines = read_lines(db, f, h->id);
    check_not_below_returned(db, f, h->id, old_lines, lines);
    // New less old per product: old 10 and new 7 give -3, taken out with the floor; a price-only
    // change gives 0 and moves nothing.
    std::map<qint64, qint64> delta;
    for (const CartLine& old : old_lines) delta[old.sp_id] -= old.so_luong;
    delete_lines(db, f, h->id);

    sql::Statement read(db, STOCK_SQL);
    sql::Statement ins(db, insert_line_sql(f));
    for (const CartLine& line : lines) {
        // The row is not used; this only refuses a product that is gone.
        stock_of(read, line);
        insert_line(ins, h->id, line);
        delta[line.sp_id] += line.so_luong;
    }
    StockMover stock(db);
    for (const auto& [sp_id, d] : delta) {
        if (d > 0) stock.put_back(sp_id, d);
        else if (d < 0) stock.take_out_floored(sp_id, -d);
    }
    const EditResult r = finish_edit(db, f, *h, old_lines, lines);
    tx.commit();
    return r;
}

// ---------------------------------------------------------------- delete

QString delete_question(InvoiceKind kind, int n) {
    return QString("Xóa %1 %2?\n\n⚠️ Tồn kho sẽ được hoàn tác!\n⚠️ Công nợ & thu chi liên quan cũng bị xóa!")
        .arg(n)
        .arg(kind == InvoiceKind::Sales ? "đơn bán" : "đơn nhập");
}

// Refuses an empty selection; every selected invoice is handled in the one transaction committed
// at the end.
DeleteResult delete_invoices(InvoiceKind kind, const std::vector<qint64>& invoice_ids) {
    if (invoice_ids.empty()) refuse("Chưa chọn", "⚠️ Chọn đơn cần xóa!");
    const Family& f = family(kind);
    const bool sales = kind == InvoiceKind::Sales;

    auto db = get_db();
    WriteTx tx(db);
    StockMover stock(db);
    const std::string returned_sql = returned_quantities_sql(f);
    DeleteResult result;
    for (const qint64 id : invoice_ids) {
        sql::Statement find(db, sql_text({"SELECT ma_hd FROM ", f.header, " WHERE id = ?"}));
        bind_id(find, 1, id);
        // An id with no header is counted as skipped rather than refused, so the rest are still
        // deleted.
        if (!find.executeStep()) {
            ++result.skipped;
            continue;
        }
        const QString ma_hd = qtext(find.getColumn(0));

        // The movement that adds stock goes first, then the one that takes it out: a sale's lines
        // come back before its customer returns leave, a supplier return comes back before the
        // purchase leaves. The other order lets the floor at 0 swallow goods and invent stock.
        const std::vector<QtyRow> returned = quantities(db, returned_sql, id);
        const std::vector<QtyRow> own = quantities(db, line_quantities_sql(f), id);
        // Example: a sale of 5 whose customer returned 2, with stock now 1, goes 1 → 6 → 4; taking
        // the 2 out first would floor at 0 and then end at 5.
        for (const QtyRow& r : sales ? own : returned) stock.put_back(r.sp_id, r.so_luong);
        for (const QtyRow& r : sales ? returned : own) stock.take_out_floored(r.sp_id, r.so_luong);

        // Return lines go first because they are found through the return notes of this invoice,
        // which are deleted next.
        sql::Statement del_ret_lines(db, sql_text({"DELETE FROM ", f.return_lines, " WHERE ", f.return_link,
                                                 " IN (SELECT id FROM ", f.returns, " WHERE ", f.return_invoice,
                                                 " = ?)"}));
        bind_id(del_ret_lines, 1, id);
        del_ret_lines.exec();
        sql::Statement del_ret(db, sql_text({"DELETE FROM ", f.returns, " WHERE ", f.return_invoice, " = ?"}));
        bind_id(del_ret, 1, id);
        del_ret.exec();
        delete_document(db, f.header, f.lines, f.link, id);

        // Only this family's debts and its own cash rows naming the number go; the debt page's
        // repayments are kept and relabelled.
        delete_matching_debts(db, &f, ma_hd);
        delete_rows(db, "thu_chi", rows_naming(db, "thu_chi", "nguon", f.cash_source, ma_hd));
        relabel_repayments_of_deleted(db, f, ma_hd);
        // The deleted invoices are reported by number, in the order their ids were given.
        result.deleted << ma_hd;
    }
    tx.commit();
    return result;
}

}  // namespace kova
