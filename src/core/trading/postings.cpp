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

namespace kova {
namespace {

// Everything that tells the two families apart in the store.
struct Family {
    bool sales;
    const char* header;
    const char* lines;
    const char* link;          // line → header
    const char* partner_col;   // header → partner
    const char* partner_table;
    const char* partner_name;
    const char* partner_fallback;
    const char* date_col;
    const char* prefix;
    const char* debt_kind;
    const char* cash_kind;
    const char* cash_source;
    const char* returns;
    const char* return_lines;
    const char* return_link;     // return line → return note
    const char* return_invoice;  // return note → invoice
};

const Family& family(InvoiceKind kind) {
    static const Family sales{true, "hoa_don_xuat", "chi_tiet_xuat", "hd_xuat_id", "kh_id", "khach_hang",
                              "ten_kh",       "Khách lẻ",      "ngay_ban",   "HDX",   "khach_hang",
                              "thu",          "ban_hang",      "phieu_tra_ban", "chi_tiet_tra_ban",
                              "pt_ban_id",    "hd_xuat_id"};
    static const Family purchase{false, "hoa_don_nhap", "chi_tiet_nhap", "hd_nhap_id", "ncc_id", "nha_cung_cap",
                                 "ten_ncc",      "?",             "ngay_nhap",  "HDN",    "nha_cung_cap",
                                 "chi",          "nhap_hang",     "phieu_tra_nhap", "chi_tiet_tra_nhap",
                                 "pt_nhap_id",   "hd_nhap_id"};
    return kind == InvoiceKind::Sales ? sales : purchase;
}

std::string sql(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts) s += p;
    return s;
}

[[noreturn]] void refuse(const QString& title, const QString& text) { throw UserError(title, text); }
[[noreturn]] void refuse_missing_invoice() { refuse("Lỗi", "❌ Không tìm thấy đơn!"); }

void bind_id(SQLite::Statement& q, int i, qint64 id) { q.bind(i, static_cast<int64_t>(id)); }
void bind_opt_id(SQLite::Statement& q, int i, std::optional<qint64> id) {
    if (id) bind_id(q, i, *id);
    else q.bind(i);  // NULL
}

double real_or_zero(const SQLite::Column& c) { return c.isInteger() || c.isFloat() ? c.getDouble() : 0.0; }

// Whether a note names a document: its number followed by nothing or by something other than a
// digit, so that the notes of ...-10000 are not taken for those of ...-1000.
bool names_document(const QString& note, const QString& stem) {
    for (qsizetype at = note.indexOf(stem); at >= 0; at = note.indexOf(stem, at + 1)) {
        const qsizetype after = at + stem.size();
        if (after >= note.size() || !note[after].isDigit()) return true;
    }
    return false;
}

// Ids of the rows of `table` (cong_no or thu_chi) whose note names the document `stem`, optionally
// of one kind (`column` = `value`). instr() narrows the scan; names_document() decides.
std::vector<qint64> rows_naming(SQLite::Database& db, const char* table, const char* column, const char* value,
                                const QString& stem) {
    // "+" keeps SQLite on one pass over the table instead of an index walk with a lookup per row.
    SQLite::Statement q(db, column ? sql({"SELECT id, ghi_chu FROM ", table, " WHERE +", column,
                                          " = ? AND instr(ghi_chu, ?) > 0 ORDER BY id"})
                                   : sql({"SELECT id, ghi_chu FROM ", table, " WHERE instr(ghi_chu, ?) > 0 ORDER BY id"}));
    int i = 1;
    if (column) q.bind(i++, value);
    bind_text(q, i, stem);
    std::vector<qint64> ids;
    while (q.executeStep())
        if (names_document(qtext(q.getColumn(1)), stem)) ids.push_back(q.getColumn(0).getInt64());
    return ids;
}

void delete_rows(SQLite::Database& db, const char* table, const std::vector<qint64>& ids) {
    SQLite::Statement del(db, sql({"DELETE FROM ", table, " WHERE id = ?"}));
    for (qint64 id : ids) {
        del.reset();
        del.bind(1, static_cast<int64_t>(id));
        del.exec();
    }
}

QString debt_stem(const QString& ma_hd) { return "HĐ " + ma_hd; }

QString debt_status(double paid) { return paid > 0 ? "dang_tra" : "chua_tra"; }

// Lines as they will be stored: amounts recomputed from quantity, price and VAT.
Cart checked_lines(const Cart& cart) {
    Cart out;
    out.reserve(cart.size());
    for (const CartLine& l : cart) {
        if (l.so_luong < 1 || !std::isfinite(l.don_gia) || l.don_gia < 0 || !std::isfinite(l.vat_pct) ||
            l.vat_pct < 0)
            refuse("Lỗi", "⚠️ Giá trị không hợp lệ!");
        out.push_back(make_cart_line(l.sp_id, l.ma_sp, l.ten_sp, l.so_luong, l.don_gia, l.vat_pct));
    }
    return out;
}

std::optional<qint64> real_partner(std::optional<qint64> id) {
    return id && *id > 0 ? id : std::nullopt;
}

void require_partner(SQLite::Database& db, const Family& f, qint64 id, const QString& missing_text) {
    SQLite::Statement q(db, sql({"SELECT 1 FROM ", f.partner_table, " WHERE id = ?"}));
    bind_id(q, 1, id);
    if (!q.executeStep()) refuse("Lỗi", missing_text);
}

struct StockRow {
    QString ten_sp;
    qint64 ton_kho = 0;
};
// The product of a line as it is now; refuses a product that is gone.
StockRow stock_of(SQLite::Statement& q, const CartLine& line) {
    q.reset();
    bind_id(q, 1, line.sp_id);
    if (!q.executeStep()) refuse("Lỗi", "❌ Không tìm thấy '" + line.ma_sp + "'!");
    StockRow row{qtext(q.getColumn(0)), q.getColumn(1).getInt64()};
    q.reset();
    return row;
}
constexpr const char* STOCK_SQL = "SELECT ten_sp, COALESCE(ton_kho, 0) FROM san_pham WHERE id = ?";

// Stock movements. Taking goods out never goes below 0, and never raises a stock that some other
// document already left negative.
class StockMover {
public:
    explicit StockMover(SQLite::Database& db)
        : add_(db, "UPDATE san_pham SET ton_kho = COALESCE(ton_kho, 0) + ? WHERE id = ?"),
          sub_(db, "UPDATE san_pham SET ton_kho = COALESCE(ton_kho, 0) - ? WHERE id = ?"),
          take_(db, "UPDATE san_pham SET ton_kho = MAX(COALESCE(ton_kho, 0) - ?1, MIN(COALESCE(ton_kho, 0), 0)) "
                    "WHERE id = ?2") {}
    void put_back(qint64 sp_id, qint64 qty) { run(add_, sp_id, qty); }
    void subtract(qint64 sp_id, qint64 qty) { run(sub_, sp_id, qty); }
    void take_out_floored(qint64 sp_id, qint64 qty) { run(take_, sp_id, qty); }

private:
    static void run(SQLite::Statement& q, qint64 sp_id, qint64 qty) {
        q.reset();
        q.bind(1, static_cast<int64_t>(qty));
        q.bind(2, static_cast<int64_t>(sp_id));
        q.exec();
    }
    SQLite::Statement add_, sub_, take_;
};

void insert_line(SQLite::Statement& ins, qint64 invoice_id, const CartLine& line) {
    ins.reset();
    bind_id(ins, 1, invoice_id);
    bind_id(ins, 2, line.sp_id);
    ins.bind(3, static_cast<int64_t>(line.so_luong));
    ins.bind(4, line.don_gia);
    ins.bind(5, line.thanh_tien);
    ins.bind(6, line.vat_pct);
    ins.bind(7, line.tien_thue);
    ins.exec();
}
std::string insert_line_sql(const Family& f) {
    return sql({"INSERT INTO ", f.lines, " (", f.link,
                ", sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?)"});
}

void insert_cash(SQLite::Database& db, const Family& f, double amount, const QString& note) {
    SQLite::Statement q(db, "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES (?, ?, ?, ?, ?)");
    q.bind(1, f.cash_kind);
    q.bind(2, amount);
    bind_text(q, 3, today_iso());
    q.bind(4, f.cash_source);
    bind_text(q, 5, note);
    q.exec();
}

void insert_debt(SQLite::Database& db, const Family& f, std::optional<qint64> partner, double amount, double paid,
                 const QString& status, const QString& ma_hd) {
    SQLite::Statement q(db,
                        "INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, ngay_phat_sinh) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, f.debt_kind);
    bind_id(q, 2, partner.value_or(0));
    q.bind(3, amount);
    q.bind(4, paid);
    bind_text(q, 5, status);
    bind_text(q, 6, "HĐ " + ma_hd);
    bind_text(q, 7, today_iso());
    q.exec();
}

// An invoice's stored header (its lines are not read), on the caller's connection: the one
// query behind every posting and the view and edit dialogs.
std::optional<StoredInvoice> read_header(SQLite::Database& db, const Family& f, const char* key_col,
                                         const std::function<void(SQLite::Statement&)>& bind) {
    SQLite::Statement q(db, sql({"SELECT h.id, h.ma_hd, h.", f.partner_col, ", p.", f.partner_name, ", h.", f.date_col,
                                 ", COALESCE(h.tong_tien, 0), ", f.sales ? "COALESCE(h.giam_gia, 0)" : "0",
                                 ", COALESCE(h.tien_thue, 0), COALESCE(h.thue_vat, 0), COALESCE(h.da_thanh_toan, 0), "
                                 "COALESCE(h.ghi_chu, '') FROM ",
                                 f.header, " h LEFT JOIN ", f.partner_table, " p ON p.id = h.", f.partner_col,
                                 " WHERE h.", key_col, " = ?"}));
    bind(q);
    if (!q.executeStep()) return std::nullopt;
    StoredInvoice inv;
    inv.id = q.getColumn(0).getInt64();
    inv.ma_hd = qtext(q.getColumn(1));
    if (!q.getColumn(2).isNull()) inv.partner_id = q.getColumn(2).getInt64();
    inv.partner_name = q.getColumn(3).isNull() ? QString(f.partner_fallback) : qtext(q.getColumn(3));
    inv.ngay = qtext(q.getColumn(4));
    inv.tong_tien = real_or_zero(q.getColumn(5));
    inv.giam_gia = real_or_zero(q.getColumn(6));
    inv.tien_thue = real_or_zero(q.getColumn(7));
    inv.thue_vat = real_or_zero(q.getColumn(8));
    inv.da_thanh_toan = real_or_zero(q.getColumn(9));
    inv.ghi_chu = qtext(q.getColumn(10));
    return inv;
}

std::optional<StoredInvoice> read_header(SQLite::Database& db, const Family& f, qint64 id) {
    return read_header(db, f, "id", [&](SQLite::Statement& q) { bind_id(q, 1, id); });
}

struct QtyRow {
    qint64 sp_id = 0, so_luong = 0;
};
std::vector<QtyRow> quantities(SQLite::Database& db, const std::string& select, qint64 id) {
    SQLite::Statement q(db, select);
    bind_id(q, 1, id);
    std::vector<QtyRow> rows;
    while (q.executeStep()) rows.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt64()});
    return rows;
}

void delete_matching_debts(SQLite::Database& db, const Family* kind_only, const QString& ma_hd) {
    delete_rows(db, "cong_no",
                rows_naming(db, "cong_no", kind_only ? "loai" : nullptr, kind_only ? kind_only->debt_kind : nullptr,
                            debt_stem(ma_hd)));
}

}  // namespace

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

struct SaveSpec {
    const Cart* cart;
    std::optional<qint64> partner;
    QString partner_name;
    double discount_pct;
    QString note;
    double paid;
};

SaveResult save(InvoiceKind kind, const SaveSpec& s) {
    const Family& f = family(kind);
    const bool sales = kind == InvoiceKind::Sales;
    const Cart lines = checked_lines(*s.cart);

    SaveResult r;
    r.amounts = invoice_amounts(lines, s.discount_pct);
    r.payment = calc_payment(r.amounts.payable, s.paid);

    SQLite::Database db = get_db();
    WriteTx tx(db);
    if (s.partner)
        require_partner(db, f, *s.partner,
                        sales ? "❌ Không tìm thấy khách hàng!" : "❌ Không tìm thấy nhà cung cấp!");
    {
        // Checked in full before anything is written; a product on several lines counts once.
        SQLite::Statement stock(db, STOCK_SQL);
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

    r.ma_hd = sinh_ma_hd(f.prefix, db);
    {
        SQLite::Statement ins(db, sales ? "INSERT INTO hoa_don_xuat (ma_hd, kh_id, tong_tien, giam_gia, ghi_chu, "
                                          "da_thanh_toan, thue_vat, tien_thue, ngay_ban) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                        : "INSERT INTO hoa_don_nhap (ma_hd, ncc_id, tong_tien, ghi_chu, "
                                          "da_thanh_toan, thue_vat, tien_thue, ngay_nhap) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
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
        r.id = db.getLastInsertRowid();
    }
    {
        SQLite::Statement ins(db, insert_line_sql(f));
        StockMover stock(db);
        for (const CartLine& line : lines) {
            insert_line(ins, r.id, line);
            if (sales) stock.subtract(line.sp_id, line.so_luong);
            else stock.put_back(line.sp_id, line.so_luong);
        }
    }
    const QString cash_note = (sales ? "Bán hàng " : "Nhập hàng ") + r.ma_hd + " - " + s.partner_name;
    const auto write_cash = [&] {
        if (r.payment.taken > 0) insert_cash(db, f, r.payment.taken, cash_note);
    };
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
    tx.commit();

    r.confirmation = payment_confirmation_text(kind, r.payment);
    return r;
}

}  // namespace

SaveResult save_sale(const SaleInput& in) {
    if (in.cart.empty()) refuse("Trống", "⚠️ Thêm SP!");
    check_discount_pct(in.discount_pct);
    const std::optional<qint64> customer = real_partner(in.customer.id);
    return save(InvoiceKind::Sales,
                {&in.cart, customer, customer ? in.customer.name : QString("Khách lẻ"), in.discount_pct, in.note,
                 in.paid});
}

SaveResult save_purchase(const PurchaseInput& in) {
    if (in.cart.empty()) refuse("Trống", "⚠️ Thêm SP vào giỏ!");
    const std::optional<qint64> supplier = real_partner(in.supplier.id);
    if (!supplier) refuse("Chưa chọn", "⚠️ Chọn NCC!");
    return save(InvoiceKind::Purchase, {&in.cart, supplier, in.supplier.name, 0.0, in.note, in.paid});
}

// ---------------------------------------------------------------- stored invoices

namespace {

std::optional<StoredInvoice> load(InvoiceKind kind, const char* key_col, const std::function<void(SQLite::Statement&)>& bind) {
    const Family& f = family(kind);
    SQLite::Database db = get_db();
    std::optional<StoredInvoice> found = read_header(db, f, key_col, bind);
    if (!found) return std::nullopt;
    StoredInvoice& inv = *found;

    SQLite::Statement l(db, sql({"SELECT l.sp_id, s.ma_sp, s.ten_sp, l.so_luong, l.don_gia, l.thanh_tien, l.vat_pct, "
                                 "l.tien_thue, s.thue_vat FROM ",
                                 f.lines, " l LEFT JOIN san_pham s ON s.id = l.sp_id WHERE l.", f.link,
                                 " = ? ORDER BY l.id"}));
    bind_id(l, 1, inv.id);
    while (l.executeStep()) {
        CartLine line;
        line.sp_id = l.getColumn(0).getInt64();
        line.ma_sp = qtext(l.getColumn(1));
        line.ten_sp = qtext(l.getColumn(2));
        line.so_luong = l.getColumn(3).getInt64();
        line.don_gia = real_or_zero(l.getColumn(4));
        line.thanh_tien = real_or_zero(l.getColumn(5));
        // Lines from before VAT was kept per line hold 0 there: they take the product's rate.
        const double line_pct = real_or_zero(l.getColumn(6));
        line.vat_pct = line_pct != 0 ? line_pct : real_or_zero(l.getColumn(8));
        const double line_vat = real_or_zero(l.getColumn(7));
        line.tien_thue = line_vat != 0 ? line_vat : line.thanh_tien * line.vat_pct / 100.0;
        inv.lines.push_back(line);
    }
    return found;
}

}  // namespace

std::optional<StoredInvoice> load_invoice(InvoiceKind kind, const QString& ma_hd) {
    return load(kind, "ma_hd", [&](SQLite::Statement& q) { bind_text(q, 1, ma_hd); });
}

std::optional<StoredInvoice> load_invoice(InvoiceKind kind, qint64 id) {
    return load(kind, "id", [&](SQLite::Statement& q) { bind_id(q, 1, id); });
}

StoredInvoice invoice_for_edit(InvoiceKind kind, const QString& ma_hd) {
    auto inv = load_invoice(kind, ma_hd);
    if (!inv) refuse_missing_invoice();
    return std::move(*inv);
}

// ---------------------------------------------------------------- later payment

LaterPaymentInfo later_payment_info(InvoiceKind kind, qint64 invoice_id) {
    SQLite::Database db = get_db();
    const auto h = read_header(db, family(kind), invoice_id);
    if (!h) refuse_missing_invoice();
    LaterPaymentInfo info;
    info.id = h->id;
    info.ma_hd = h->ma_hd;
    info.partner_name = h->partner_name;
    info.total = round_dong(h->tong_tien + h->tien_thue);
    info.paid = round_dong(h->da_thanh_toan);
    info.remaining = info.total - info.paid;
    return info;
}

LaterPaymentResult pay_later(InvoiceKind kind, qint64 invoice_id, double amount) {
    const Family& f = family(kind);
    const double offered = round_dong(amount);
    if (!(offered > 0)) refuse("Lỗi", "⚠️ Số tiền phải > 0!");

    SQLite::Database db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, invoice_id);
    if (!h) refuse_missing_invoice();

    LaterPaymentResult r;
    r.ma_hd = h->ma_hd;
    r.payable = round_dong(h->tong_tien + h->tien_thue);
    const double paid = round_dong(h->da_thanh_toan);
    const double remaining = r.payable - paid;
    if (remaining <= 0) refuse("✅", "Đơn này đã thanh toán đủ!");
    r.taken = std::min(offered, remaining);
    r.new_paid = paid + r.taken;
    r.settled = r.new_paid >= r.payable;

    {
        SQLite::Statement up(db, sql({"UPDATE ", f.header, " SET da_thanh_toan = ? WHERE id = ?"}));
        up.bind(1, r.new_paid);
        bind_id(up, 2, h->id);
        up.exec();
    }
    insert_cash(db, f, r.taken, "Thanh toán " + r.ma_hd + " - " + h->partner_name);

    const std::vector<qint64> debts = rows_naming(db, "cong_no", "loai", f.debt_kind, r.ma_hd);
    if (!r.settled) {
        if (!debts.empty()) {
            SQLite::Statement up(db, "UPDATE cong_no SET da_tra = ?, trang_thai = ? WHERE id = ?");
            up.bind(1, r.new_paid);
            bind_text(up, 2, debt_status(r.new_paid));
            bind_id(up, 3, debts.front());
            up.exec();
        } else {
            insert_debt(db, f, h->partner_id, r.payable, r.new_paid, "dang_tra", r.ma_hd);
        }
    } else {
        SQLite::Statement up(db, "UPDATE cong_no SET da_tra = so_tien, trang_thai = 'da_tra' WHERE id = ?");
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

void update_totals(SQLite::Database& db, const Family& f, qint64 id, const InvoiceAmounts& a) {
    SQLite::Statement up(db, sql({"UPDATE ", f.header, " SET tong_tien = ?, thue_vat = ?, tien_thue = ?",
                                  f.sales ? ", giam_gia = ?" : "", " WHERE id = ?"}));
    int i = 1;
    up.bind(i++, a.net);
    up.bind(i++, a.vat_rate);
    up.bind(i++, a.vat);
    if (f.sales) up.bind(i++, a.discount);
    bind_id(up, i, id);
    up.exec();
}

void delete_lines(SQLite::Database& db, const Family& f, qint64 id) {
    SQLite::Statement del(db, sql({"DELETE FROM ", f.lines, " WHERE ", f.link, " = ?"}));
    bind_id(del, 1, id);
    del.exec();
}

std::string line_quantities_sql(const Family& f) {
    return sql({"SELECT sp_id, so_luong FROM ", f.lines, " WHERE ", f.link, " = ? ORDER BY id"});
}

EditResult finish_edit(SQLite::Database& db, const Family& f, const StoredInvoice& h, const InvoiceAmounts& a) {
    update_totals(db, f, h.id, a);
    EditResult r;
    r.ma_hd = h.ma_hd;
    r.amounts = a;
    r.paid = round_dong(h.da_thanh_toan);
    r.remaining = a.payable - r.paid;
    // Sales clear debts of any kind that name the invoice; purchases only supplier debts.
    delete_matching_debts(db, f.sales ? nullptr : &f, h.ma_hd);
    if (r.remaining > 0) insert_debt(db, f, h.partner_id, a.payable, r.paid, debt_status(r.paid), h.ma_hd);
    return r;
}

}  // namespace

EditResult save_sale_edit(qint64 invoice_id, const Cart& cart) {
    const Family& f = family(InvoiceKind::Sales);
    check_edit_cart(cart);
    const Cart lines = checked_lines(cart);

    SQLite::Database db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, invoice_id);
    if (!h) refuse_missing_invoice();

    StockMover stock(db);
    for (const QtyRow& old : quantities(db, line_quantities_sql(f), h->id)) stock.put_back(old.sp_id, old.so_luong);
    delete_lines(db, f, h->id);

    SQLite::Statement read(db, STOCK_SQL);
    SQLite::Statement ins(db, insert_line_sql(f));
    for (const CartLine& line : lines) {
        const StockRow row = stock_of(read, line);
        if (line.so_luong > row.ton_kho)
            refuse("⚠️ Vượt tồn kho", QString("'%1' chỉ còn %2!").arg(row.ten_sp).arg(row.ton_kho));
        insert_line(ins, h->id, line);
        stock.subtract(line.sp_id, line.so_luong);
    }
    const EditResult r =
        finish_edit(db, f, *h, invoice_amounts_keeping_rate(lines, h->giam_gia, h->tong_tien));
    tx.commit();
    return r;
}

EditResult save_purchase_edit(qint64 invoice_id, const Cart& cart) {
    const Family& f = family(InvoiceKind::Purchase);
    check_edit_cart(cart);
    const Cart lines = checked_lines(cart);

    SQLite::Database db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, invoice_id);
    if (!h) refuse_missing_invoice();

    // Each product moves by its new quantity less its old one, so that changing only prices
    // leaves stock alone even when some of the goods have been sold since.
    std::map<qint64, qint64> delta;
    for (const QtyRow& old : quantities(db, line_quantities_sql(f), h->id)) delta[old.sp_id] -= old.so_luong;
    delete_lines(db, f, h->id);

    SQLite::Statement read(db, STOCK_SQL);
    SQLite::Statement ins(db, insert_line_sql(f));
    for (const CartLine& line : lines) {
        stock_of(read, line);
        insert_line(ins, h->id, line);
        delta[line.sp_id] += line.so_luong;
    }
    StockMover stock(db);
    for (const auto& [sp_id, d] : delta) {
        if (d > 0) stock.put_back(sp_id, d);
        else if (d < 0) stock.take_out_floored(sp_id, -d);
    }
    const EditResult r = finish_edit(db, f, *h, invoice_amounts(lines, 0));
    tx.commit();
    return r;
}

// ---------------------------------------------------------------- delete

QString delete_question(InvoiceKind kind, int n) {
    return QString("Xóa %1 %2?\n\n⚠️ Tồn kho sẽ được hoàn tác!\n⚠️ Công nợ & thu chi liên quan cũng bị xóa!")
        .arg(n)
        .arg(kind == InvoiceKind::Sales ? "đơn bán" : "đơn nhập");
}

DeleteResult delete_invoices(InvoiceKind kind, const std::vector<qint64>& invoice_ids) {
    if (invoice_ids.empty()) refuse("Chưa chọn", "⚠️ Chọn đơn cần xóa!");
    const Family& f = family(kind);
    const bool sales = kind == InvoiceKind::Sales;

    SQLite::Database db = get_db();
    WriteTx tx(db);
    StockMover stock(db);
    const std::string returned_sql = sql({"SELECT l.sp_id, l.so_luong FROM ", f.return_lines, " l JOIN ", f.returns,
                                          " r ON r.id = l.", f.return_link, " WHERE r.", f.return_invoice,
                                          " = ? ORDER BY l.id"});
    DeleteResult result;
    for (const qint64 id : invoice_ids) {
        SQLite::Statement find(db, sql({"SELECT ma_hd FROM ", f.header, " WHERE id = ?"}));
        bind_id(find, 1, id);
        if (!find.executeStep()) {
            ++result.skipped;
            continue;
        }
        const QString ma_hd = qtext(find.getColumn(0));

        // Return notes first: their goods went back before this invoice is undone.
        for (const QtyRow& r : quantities(db, returned_sql, id)) {
            if (sales) stock.take_out_floored(r.sp_id, r.so_luong);
            else stock.put_back(r.sp_id, r.so_luong);
        }
        SQLite::Statement del_ret_lines(db, sql({"DELETE FROM ", f.return_lines, " WHERE ", f.return_link,
                                                 " IN (SELECT id FROM ", f.returns, " WHERE ", f.return_invoice,
                                                 " = ?)"}));
        bind_id(del_ret_lines, 1, id);
        del_ret_lines.exec();
        SQLite::Statement del_ret(db, sql({"DELETE FROM ", f.returns, " WHERE ", f.return_invoice, " = ?"}));
        bind_id(del_ret, 1, id);
        del_ret.exec();

        for (const QtyRow& l : quantities(db, line_quantities_sql(f), id)) {
            if (sales) stock.put_back(l.sp_id, l.so_luong);
            else stock.take_out_floored(l.sp_id, l.so_luong);
        }
        delete_lines(db, f, id);
        SQLite::Statement del(db, sql({"DELETE FROM ", f.header, " WHERE id = ?"}));
        bind_id(del, 1, id);
        del.exec();

        delete_matching_debts(db, &f, ma_hd);
        delete_rows(db, "thu_chi", rows_naming(db, "thu_chi", "nguon", f.cash_source, ma_hd));
        result.deleted << ma_hd;
    }
    tx.commit();
    return result;
}

}  // namespace kova
