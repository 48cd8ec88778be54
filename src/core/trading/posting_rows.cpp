/*
 * Shared building blocks for posting, editing and deleting sales and purchase invoices. family
 * picks one of two static table-and-column descriptions, and the helpers build their SQL from that
 * Family, so one body of code serves both kinds. Cash-book and debt rows are tied to an invoice
 * only by text in ghi_chu: an SQL substring search narrows the rows and names_document confirms a
 * match only when the stem is not followed by a digit. None of these helpers opens a transaction;
 * they work on the db handed in, so the caller groups them. StockMover prepares its three updates
 * once and rebinds them for each product.
 */
#include "core/trading/posting_rows.h"

#include <algorithm>
#include <cmath>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/dialect.h"

namespace kova::posting {

// Values are positional, so the two initializer lists must keep their fields in the same order;
// the statics are built once on first call.
const Family& family(InvoiceKind kind) {
    static const Family sales{true, "hoa_don_xuat", "chi_tiet_xuat", "hd_xuat_id", "kh_id", "khach_hang",
                              "ten_kh",       "Khách lẻ",      "ngay_ban",   "HDX",   "khach_hang",
                              "thu",          "ban_hang",      "thu_no",        "phieu_tra_ban", "chi_tiet_tra_ban",
                              "pt_ban_id",    "hd_xuat_id"};
    static const Family purchase{false, "hoa_don_nhap", "chi_tiet_nhap", "hd_nhap_id", "ncc_id", "nha_cung_cap",
                                 "ten_ncc",      "?",             "ngay_nhap",  "HDN",    "nha_cung_cap",
                                 "chi",          "nhap_hang",     "tra_no",        "phieu_tra_nhap", "chi_tiet_tra_nhap",
                                 "pt_nhap_id",   "hd_nhap_id"};
    return kind == InvoiceKind::Sales ? sales : purchase;
}

// Plain concatenation: the pieces are fixed table and column names, and values go in as bound
// parameters.
std::string sql_text(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts) s += p;
    return s;
}

[[noreturn]] void refuse(const QString& title, const QString& text) { throw UserError(title, text); }
[[noreturn]] void refuse_missing_invoice() { refuse("Lỗi", "❌ Không tìm thấy đơn!"); }

void bind_id(sql::Statement& q, int i, qint64 id) { q.bind(i, static_cast<int64_t>(id)); }
// An empty optional binds SQL NULL, not 0.
void bind_opt_id(sql::Statement& q, int i, std::optional<qint64> id) {
    if (id) bind_id(q, i, *id);
    else q.bind(i);  // NULL
}

namespace {
// Where the note names the document from `from` on, or -1.
qsizetype naming_at(const QString& note, const QString& stem, qsizetype from) {
    // Example: for stem "HDX1" in the note "HDX12, HDX1", the first hit is followed by '2' and
    // skipped. The search resumes one character later and returns the hit at the end. A stem at
    // the very end of the note counts as naming.
    for (qsizetype at = note.indexOf(stem, from); at >= 0; at = note.indexOf(stem, at + 1)) {
        const qsizetype after = at + stem.size();
        if (after >= note.size() || !note[after].isDigit()) return at;
    }
    return -1;
}
}  // namespace

bool names_document(const QString& note, const QString& stem) { return naming_at(note, stem, 0) >= 0; }

// instr() narrows the scan; names_document() decides.
std::vector<qint64> rows_naming(sql::Database& db, const char* table, const char* column, const char* value,
                                const QString& stem) {
    // "+" keeps SQLite on one pass over the table instead of an index walk with a lookup per row.
    const std::string found = sql::dialect::position_of(db.backend(), "ghi_chu", "?") + " > 0";
    // A null column drops the equality filter and searches the whole table. When a column is given
    // its value binds first and the stem second.
    sql::Statement q(db, column ? sql_text({"SELECT id, ghi_chu FROM ", table, " WHERE +", column, " = ? AND ",
                                            found.c_str(), " ORDER BY id"})
                                : sql_text({"SELECT id, ghi_chu FROM ", table, " WHERE ", found.c_str(), " ORDER BY id"}));
    int i = 1;
    if (column) q.bind(i++, value);
    bind_text(q, i, stem);
    std::vector<qint64> ids;
    while (q.executeStep())
        if (names_document(qtext(q.getColumn(1)), stem)) ids.push_back(q.getColumn(0).getInt64());
    return ids;
}

// One prepared statement is reset and rebound for each id; an empty list deletes nothing.
void delete_rows(sql::Database& db, const char* table, const std::vector<qint64>& ids) {
    sql::Statement del(db, sql_text({"DELETE FROM ", table, " WHERE id = ?"}));
    for (qint64 id : ids) {
        del.reset();
        del.bind(1, static_cast<int64_t>(id));
        del.exec();
    }
}

namespace {
// Debt rows and repayment notes name an invoice as "HĐ " followed by its number, which keeps them
// apart from the bare number used in a posting's own cash rows.
QString debt_stem(const QString& ma_hd) { return "HĐ " + ma_hd; }
}  // namespace

// Both sources are read. Own cash rows must name the bare number, while repayment rows must name
// "HĐ {number}". Each row's so_tien is added to its method by the same rule method_of_cash_row
// applies; a NULL amount counts 0.
Tender paid_by_method(sql::Database& db, const Family& f, const QString& ma_hd) {
    sql::Statement q(db, "SELECT nguon, so_tien, COALESCE(phuong_thuc, ''), ghi_chu FROM thu_chi "
                         "WHERE nguon IN (?1, ?2) AND " +
                             sql::dialect::position_of(db.backend(), "ghi_chu", "?3") + " > 0 ORDER BY id");
    q.bind(1, f.cash_source);
    q.bind(2, f.repayment_source);
    bind_text(q, 3, ma_hd);
    Tender paid;
    while (q.executeStep()) {
        const QString nguon = qtext(q.getColumn(0));
        const bool own = nguon == QLatin1String(f.cash_source);
        if (!names_document(qtext(q.getColumn(3)), own ? ma_hd : debt_stem(ma_hd))) continue;
        paid.of(method_of_cash_row(nguon, qtext(q.getColumn(2)))) += real_or_zero(q.getColumn(1));
    }
    return paid;
}

void relabel_repayments_of_deleted(sql::Database& db, const Family& f, const QString& ma_hd) {
    const QString stem = debt_stem(ma_hd), label = "HĐ đã xóa " + ma_hd;
    sql::Statement read(db, "SELECT ghi_chu FROM thu_chi WHERE id = ?");
    sql::Statement write(db, "UPDATE thu_chi SET ghi_chu = ? WHERE id = ?");
    for (qint64 id : rows_naming(db, "thu_chi", "nguon", f.repayment_source, stem)) {
        read.reset();
        bind_id(read, 1, id);
        // A row gone between the search and this read is skipped.
        if (!read.executeStep()) continue;
        QString note = qtext(read.getColumn(0));
        // The next search starts after the inserted label, so the text just written is not scanned
        // again; every remaining occurrence of the stem in the note is replaced.
        for (qsizetype at = naming_at(note, stem, 0); at >= 0; at = naming_at(note, stem, at + label.size()))
            note.replace(at, stem.size(), label);
        write.reset();
        bind_text(write, 1, note);
        bind_id(write, 2, id);
        write.exec();
    }
}

// Any positive repayment marks a debt "dang_tra"; 0 or less keeps it "chua_tra".
QString debt_status(double paid) { return paid > 0 ? "dang_tra" : "chua_tra"; }

Cart checked_lines(const Cart& cart) {
    Cart out;
    out.reserve(cart.size());
    double goods = 0, vat = 0;  // an invoice whose sums overflow would round to a total of 0
    for (const CartLine& l : cart) {
        // A quantity below 1, or a price or VAT rate that is negative or not finite, is refused
        // before the line is rebuilt.
        if (l.so_luong < 1 || !std::isfinite(l.don_gia) || l.don_gia < 0 || !std::isfinite(l.vat_pct) ||
            l.vat_pct < 0)
            refuse("Lỗi", "⚠️ Giá trị không hợp lệ!");
        check_quantity(l.so_luong);
        // Each line is rebuilt by make_cart_line from quantity, price and rate, so the caller's
        // thanh_tien and tien_thue are never trusted as passed.
        out.push_back(make_cart_line(l.sp_id, l.ma_sp, l.ten_sp, l.so_luong, l.don_gia, l.vat_pct));
        goods += out.back().thanh_tien;
        vat += out.back().tien_thue;
        if (!std::isfinite(goods) || !std::isfinite(vat)) refuse("Lỗi", "⚠️ Giá trị không hợp lệ!");
    }
    return out;
}

std::optional<qint64> real_partner(std::optional<qint64> id) {
    // A zero or negative id means no partner, the same as none.
    return id && *id > 0 ? id : std::nullopt;
}

QString require_partner(sql::Database& db, const Family& f, qint64 id, const QString& missing_text) {
    sql::Statement q(db, sql_text({"SELECT COALESCE(", f.partner_name, ", '') FROM ", f.partner_table, " WHERE id = ?"}));
    bind_id(q, 1, id);
    // A missing partner row refuses with the caller's text; an existing row with a NULL name
    // returns an empty string.
    if (!q.executeStep()) refuse("Lỗi", missing_text);
    return qtext(q.getColumn(0));
}

// The statement is reset before binding and again after reading, so it holds no open step between
// calls. An unknown product is refused by its code.
StockRow stock_of(sql::Statement& q, const CartLine& line) {
    q.reset();
    bind_id(q, 1, line.sp_id);
    if (!q.executeStep()) refuse("Lỗi", "❌ Không tìm thấy '" + line.ma_sp + "'!");
    StockRow row{qtext(q.getColumn(0)), q.getColumn(1).getInt64()};
    q.reset();
    return row;
}

// take_ sets stock to max(stock − qty, min(stock, 0)). For example, stock 5 with take 8 gives 0,
// and stock −2 with take 3 stays −2. The floor is 0, or the stock itself when it is already
// negative.
StockMover::StockMover(sql::Database& db)
    : add_(db, "UPDATE san_pham SET ton_kho = COALESCE(ton_kho, 0) + ? WHERE id = ?"),
      sub_(db, "UPDATE san_pham SET ton_kho = COALESCE(ton_kho, 0) - ? WHERE id = ?"),
      take_(db, "UPDATE san_pham SET ton_kho = " +
                    sql::dialect::greatest(db.backend(), "COALESCE(ton_kho, 0) - ?1",
                                           sql::dialect::least(db.backend(), "COALESCE(ton_kho, 0)", "0")) +
                    " WHERE id = ?2") {}

void StockMover::put_back(qint64 sp_id, qint64 qty) { run(add_, sp_id, qty); }
void StockMover::subtract(qint64 sp_id, qint64 qty) { run(sub_, sp_id, qty); }
void StockMover::take_out_floored(qint64 sp_id, qint64 qty) { run(take_, sp_id, qty); }

// Quantity binds first and the product second; this suits the plain "?" order of add_ and sub_ and
// the numbered ?1 and ?2 of take_.
void StockMover::run(sql::Statement& q, qint64 sp_id, qint64 qty) {
    q.reset();
    q.bind(1, static_cast<int64_t>(qty));
    q.bind(2, static_cast<int64_t>(sp_id));
    q.exec();
}

// The seven binds follow the column order of insert_line_sql and must change with it.
void insert_line(sql::Statement& ins, qint64 invoice_id, const CartLine& line) {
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
    return sql_text({"INSERT INTO ", f.lines, " (", f.link,
                ", sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?)"});
}

void insert_cash_entry(sql::Database& db, const QString& loai, double amount, const QString& ngay,
                       const QString& nguon, const QString& ghi_chu, PayMethod method) {
    sql::Statement q(db, "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu, phuong_thuc) VALUES (?, ?, ?, ?, ?, ?)");
    bind_text(q, 1, loai);
    q.bind(2, amount);
    bind_text(q, 3, ngay);
    bind_text(q, 4, nguon);
    bind_text(q, 5, ghi_chu);
    if (method == PayMethod::Cash) q.bind(6);  // NULL
    else bind_text(q, 6, pay_method_code(method));
    q.exec();
}

// The entry is dated today_iso(), not the invoice date, and uses the family's kind and source.
void insert_cash(sql::Database& db, const Family& f, double amount, const QString& note, PayMethod method) {
    insert_cash_entry(db, QString::fromLatin1(f.cash_kind), amount, today_iso(), QString::fromLatin1(f.cash_source), note,
                      method);
}

void insert_debt(sql::Database& db, const Family& f, std::optional<qint64> partner, double amount, double paid,
                 const QString& status, const QString& ma_hd) {
    sql::Statement q(db,
                        "INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, ngay_phat_sinh) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, f.debt_kind);
    // With no partner, 0 is stored rather than NULL.
    bind_id(q, 2, partner.value_or(0));
    q.bind(3, amount);
    q.bind(4, paid);
    bind_text(q, 5, status);
    // The note is the "HĐ " stem, which is what rows_naming and delete_matching_debts search for
    // later.
    bind_text(q, 6, debt_stem(ma_hd));
    bind_text(q, 7, today_iso());
    q.exec();
}

std::optional<StoredInvoice> read_header(sql::Database& db, const Family& f, const char* key_col,
                                         const std::function<void(sql::Statement&)>& bind) {
    // The LEFT JOIN keeps an invoice whose partner row is gone. Purchases select a constant 0 for
    // discount so the column indexes below match for both kinds.
    sql::Statement q(db, sql_text({"SELECT h.id, h.ma_hd, h.", f.partner_col, ", p.", f.partner_name, ", h.", f.date_col,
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
    // Only a NULL name, meaning no partner or a deleted one, takes the fallback; an empty stored
    // name stays empty.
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

std::optional<StoredInvoice> read_header(sql::Database& db, const Family& f, qint64 id) {
    return read_header(db, f, "id", [&](sql::Statement& q) { bind_id(q, 1, id); });
}

Cart read_lines(sql::Database& db, const Family& f, qint64 invoice_id) {
    sql::Statement l(db, sql_text({"SELECT l.sp_id, s.ma_sp, s.ten_sp, l.so_luong, l.don_gia, l.thanh_tien, l.vat_pct, "
                                 "l.tien_thue, s.thue_vat FROM ",
                                 f.lines, " l LEFT JOIN san_pham s ON s.id = l.sp_id WHERE l.", f.link,
                                 " = ? ORDER BY l.id"}));
    bind_id(l, 1, invoice_id);
    Cart lines;
    while (l.executeStep()) {
        CartLine line;
        line.sp_id = l.getColumn(0).getInt64();
        line.ma_sp = qtext(l.getColumn(1));
        line.ten_sp = qtext(l.getColumn(2));
        line.so_luong = l.getColumn(3).getInt64();
        line.don_gia = real_or_zero(l.getColumn(4));
        line.thanh_tien = real_or_zero(l.getColumn(5));
        // What was charged stays what was charged: only a missing rate borrows the product's.
        line.vat_pct = real_or_zero(l.getColumn(l.getColumn(6).isNull() ? 8 : 6));
        line.tien_thue = l.getColumn(7).isNull() ? line.thanh_tien * line.vat_pct / 100.0 : real_or_zero(l.getColumn(7));
        lines.push_back(line);
    }
    return lines;
}

// Lines compare in order on product, quantity, price and rate only. Lists of different length are
// unequal, and names and derived amounts are ignored.
bool same_lines(const Cart& a, const Cart& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CartLine& x, const CartLine& y) {
        return x.sp_id == y.sp_id && x.so_luong == y.so_luong && x.don_gia == y.don_gia && x.vat_pct == y.vat_pct;
    });
}

// The select must take the id as its single parameter and return sp_id and quantity as its first
// two columns.
std::vector<QtyRow> quantities(sql::Database& db, const std::string& select, qint64 id) {
    sql::Statement q(db, select);
    bind_id(q, 1, id);
    std::vector<QtyRow> rows;
    while (q.executeStep()) rows.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt64()});
    return rows;
}

// A null kind_only matches debts of either kind that name the invoice.
void delete_matching_debts(sql::Database& db, const Family* kind_only, const QString& ma_hd) {
    delete_rows(db, "cong_no",
                rows_naming(db, "cong_no", kind_only ? "loai" : nullptr, kind_only ? kind_only->debt_kind : nullptr,
                            debt_stem(ma_hd)));
}

// Only the line rows are deleted; the header stays.
void delete_lines(sql::Database& db, const Family& f, qint64 id) {
    sql::Statement del(db, sql_text({"DELETE FROM ", f.lines, " WHERE ", f.link, " = ?"}));
    bind_id(del, 1, id);
    del.exec();
}

std::optional<qint64> id_of_number(sql::Database& db, const char* table, const char* column, const QString& number) {
    sql::Statement q(db, sql_text({"SELECT id FROM ", table, " WHERE ", column, " = ?"}));
    bind_text(q, 1, number);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getInt64();
}

// Lines are deleted before the header, and both deletes use the same id.
void delete_document(sql::Database& db, const char* header, const char* lines, const char* link, qint64 id) {
    for (const std::string& stmt : {sql_text({"DELETE FROM ", lines, " WHERE ", link, " = ?"}),
                                    sql_text({"DELETE FROM ", header, " WHERE id = ?"})}) {
        sql::Statement del(db, stmt);
        bind_id(del, 1, id);
        del.exec();
    }
}

std::string line_quantities_sql(const Family& f) {
    return sql_text({"SELECT sp_id, so_luong FROM ", f.lines, " WHERE ", f.link, " = ? ORDER BY id"});
}

std::string returned_quantities_sql(const Family& f) {
    return sql_text({"SELECT l.sp_id, l.so_luong FROM ", f.return_lines, " l JOIN ", f.returns, " r ON r.id = l.",
                f.return_link, " WHERE r.", f.return_invoice, " = ? ORDER BY l.id"});
}

// Quantities are summed per product across every return slip of the invoice.
std::map<qint64, qint64> returned_by_product(sql::Database& db, const Family& f, qint64 invoice_id) {
    std::map<qint64, qint64> out;
    for (const QtyRow& r : quantities(db, returned_quantities_sql(f), invoice_id)) out[r.sp_id] += r.so_luong;
    return out;
}

// Only products on the old invoice are checked. Example: with 3 units returned, a new cart holding
// 2 is refused, and so is a cart that drops the product entirely. An invoice with no returns
// passes at once.
void check_not_below_returned(sql::Database& db, const Family& f, qint64 invoice_id, const Cart& old_lines,
                              const Cart& new_lines) {
    const std::map<qint64, qint64> returned = returned_by_product(db, f, invoice_id);
    if (returned.empty()) return;
    for (const CartLine& old : old_lines) {
        const auto it = returned.find(old.sp_id);
        if (it == returned.end() || quantity_in_cart(new_lines, old.sp_id) >= it->second) continue;
        refuse("⚠️ Đã trả hàng", QString("'%1' đã được trả lại %2 theo phiếu trả!\nSố lượng trên đơn không thể ít hơn %2.")
                                    .arg(old.ten_sp)
                                    .arg(it->second));
    }
}

}  // namespace kova::posting
