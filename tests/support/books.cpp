/*
 * Checks whether a store's books agree with themselves. The checks cover SQLite integrity and
 * foreign keys, line amounts, invoice totals and VAT, debt and cash rows matched to invoices
 * through their notes, returns against invoiced units, sales copied from a bao_gia and its price,
 * payment methods, and optionally stock. check_books runs every rule inside one savepoint and
 * returns the fault texts, which are empty when all rules hold. stock_baseline records the stock
 * each product holds apart from its documents, so later checks compare ton_kho with that baseline
 * plus document movements.
 */
#include "support/books.h"

#include <cmath>
#include <vector>

#include "core/store/db.h"
#include "core/store/money.h"
#include "core/trading/posting_rows.h"

namespace kova::test {
namespace {

using posting::Family;
using posting::names_document;
using posting::sql_text;

// Tables whose rows move stock, by how much, and which way. A count's adjustment rows move it by
// what the count found less what was stored.
struct StockTerm {
    const char* table;
    const char* quantity;
    int sign;
};
// For example, 10 units bought in, 3 sold, 1 returned by a customer, and a count from 8 to 7 give
// 10 − 3 + 1 + (7 − 8) = 7.
constexpr StockTerm STOCK_TERMS[] = {
    {"chi_tiet_nhap", "so_luong", +1},
    {"chi_tiet_xuat", "so_luong", -1},
    {"chi_tiet_tra_ban", "so_luong", +1},
    {"chi_tiet_tra_nhap", "so_luong", -1},
    {"dieu_chinh_kho", "ton_sau - ton_truoc", +1},
};

// Sums each product's movement over all five tables. Products that no document moves are absent
// from the map.
std::map<qint64, qint64> document_stock(sql::Database& db) {
    std::map<qint64, qint64> moved;
    for (const StockTerm& t : STOCK_TERMS) {
        sql::Statement q(db, sql_text({"SELECT sp_id, COALESCE(SUM(", t.quantity, "), 0) FROM ", t.table, " GROUP BY sp_id"}));
        while (q.executeStep()) moved[q.getColumn(0).getInt64()] += t.sign * q.getColumn(1).getInt64();
    }
    return moved;
}

struct ProductStock {
    qint64 id;
    QString ma_sp;
    qint64 ton_kho;
};
std::vector<ProductStock> products(sql::Database& db) {
    // A NULL code reads as empty and a NULL stock as 0.
    sql::Statement q(db, "SELECT id, COALESCE(ma_sp, ''), COALESCE(ton_kho, 0) FROM san_pham ORDER BY id");
    std::vector<ProductStock> out;
    while (q.executeStep()) out.push_back({q.getColumn(0).getInt64(), qtext(q.getColumn(1)), q.getColumn(2).getInt64()});
    return out;
}

// A note-bearing row of cong_no or thu_chi, read once and matched against every invoice.
struct NoteRow {
    qint64 id;
    QString kind;  // cong_no.loai / thu_chi.nguon
    double so_tien, da_tra;
    QString trang_thai, ghi_chu;
};
// The select must give six columns in this order: id, kind, so_tien, da_tra, trang_thai, ghi_chu.
std::vector<NoteRow> note_rows(sql::Database& db, const char* select) {
    sql::Statement q(db, select);
    std::vector<NoteRow> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt64(), qtext(q.getColumn(1)), real_or_zero(q.getColumn(2)),
                       real_or_zero(q.getColumn(3)), qtext(q.getColumn(4)), qtext(q.getColumn(5))});
    return out;
}

// Two decimals, used only in fault texts.
QString money(double v) { return QString::number(v, 'f', 2); }

// Each integrity_check row other than "ok" is a fault, and so is each foreign_key_check row
// (table, rowid, parent table).
void check_store(sql::Database& db, QStringList& faults) {
    sql::Statement integrity(db, "PRAGMA integrity_check");
    while (integrity.executeStep())
        if (qtext(integrity.getColumn(0)) != "ok") faults << "integrity_check: " + qtext(integrity.getColumn(0));
    sql::Statement fk(db, "PRAGMA foreign_key_check");
    while (fk.executeStep())
        faults << QString("foreign_key_check: %1 rowid %2 → %3")
                      .arg(qtext(fk.getColumn(0)), qtext(fk.getColumn(1)), qtext(fk.getColumn(2)));
}

void check_lines(sql::Database& db, const Family& f, QStringList& faults) {
    sql::Statement q(db, sql_text({"SELECT id, ", f.link, ", so_luong, don_gia, thanh_tien FROM ", f.lines,
                                 " ORDER BY id"}));
    while (q.executeStep()) {
        const double qty = real_or_zero(q.getColumn(2)), price = real_or_zero(q.getColumn(3));
        const double amount = real_or_zero(q.getColumn(4));
        // The tolerance is relative to the amount, and absolute below 1. For example, 3 × 12,500
        // must give 37,500.
        if (std::abs(amount - qty * price) > 1e-9 * std::max(1.0, std::abs(amount)))
            faults << QString("%1 %2 (invoice %3): thanh_tien %4 is not %5 × %6")
                          .arg(f.lines)
                          .arg(q.getColumn(0).getInt64())
                          .arg(q.getColumn(1).getInt64())
                          .arg(money(amount), money(qty), money(price));
    }
}

struct InvoiceRow {
    qint64 id;
    QString ma_hd;
    double tong_tien, giam_gia, tien_thue, paid;
    QString ghi_chu;
    qint64 line_count;
    double line_goods, line_vat;
};

std::vector<InvoiceRow> invoices(sql::Database& db, const Family& f) {
    // LEFT JOIN keeps headers without lines, with a count of 0. A line's VAT is its stored
    // tien_thue, or else its thanh_tien times the line's vat_pct or the product's thue_vat.
    // Purchase headers are read with a discount of 0.
    sql::Statement q(
        db, sql_text({"SELECT h.id, h.ma_hd, COALESCE(h.tong_tien, 0), ", f.sales ? "COALESCE(h.giam_gia, 0)" : "0",
                 ", COALESCE(h.tien_thue, 0), COALESCE(h.da_thanh_toan, 0), COALESCE(h.ghi_chu, ''), COUNT(l.id), COALESCE(SUM(l.thanh_tien), 0), "
                 "COALESCE(SUM(COALESCE(l.tien_thue, l.thanh_tien * COALESCE(l.vat_pct, s.thue_vat, 0) / 100.0)), 0) "
                 "FROM ",
                 f.header, " h LEFT JOIN ", f.lines, " l ON l.", f.link, " = h.id LEFT JOIN san_pham s ON s.id = l.sp_id ",
                 "GROUP BY h.id ORDER BY h.id"}));
    std::vector<InvoiceRow> out;
    while (q.executeStep()) {
        InvoiceRow r;
        r.id = q.getColumn(0).getInt64();
        r.ma_hd = qtext(q.getColumn(1));
        r.tong_tien = real_or_zero(q.getColumn(2));
        r.giam_gia = real_or_zero(q.getColumn(3));
        r.tien_thue = real_or_zero(q.getColumn(4));
        r.paid = real_or_zero(q.getColumn(5));
        r.ghi_chu = qtext(q.getColumn(6));
        r.line_count = q.getColumn(7).getInt64();
        r.line_goods = real_or_zero(q.getColumn(8));
        r.line_vat = real_or_zero(q.getColumn(9));
        out.push_back(r);
    }
    return out;
}

// tong_tien is after the discount, so tong_tien + giam_gia must match the lines to the dong. VAT
// shrinks by the discount's share of the goods. For example, lines of 1,000,000 with 100,000 VAT
// and a 200,000 discount give a share of 0.2 and an expected tien_thue of 80,000, within 1.
void check_totals(const InvoiceRow& h, QStringList& faults) {
    const QString who = h.ma_hd + ": ";
    if (h.line_count == 0) {
        faults << who + "has no lines";
        return;
    }
    const double goods = h.tong_tien + h.giam_gia;
    if (round_dong(goods) != round_dong(h.line_goods))
        faults << who + QString("tong_tien %1 + giam_gia %2 is not the lines' %3")
                            .arg(money(h.tong_tien), money(h.giam_gia), money(h.line_goods));
    const double share = goods > 0 ? h.giam_gia / goods : 0.0;
    const double vat = round_dong(h.line_vat * (1.0 - share));
    if (std::abs(h.tien_thue - vat) > 1.0)
        faults << who + QString("tien_thue %1 is not the lines' VAT after discount %2").arg(money(h.tien_thue), money(vat));
}

// Paying the amount or more is da_tra; paying part of it is dang_tra; paying nothing is chua_tra.
QString expected_status(double so_tien, double da_tra) {
    if (da_tra >= so_tien) return "da_tra";
    return da_tra > 0 ? "dang_tra" : "chua_tra";
}

// Only debt rows of the family's kind whose note names "HĐ <code>" count. Each row's status must
// fit its payments. While something remains unpaid, exactly one open row must carry the rounded
// payable and paid; a settled invoice must have none. For example, with a payable of 880,000 and
// 300,000 paid, one row of 880,000 with 300,000 paid is expected.
void check_debts(const InvoiceRow& h, const Family& f, const std::vector<NoteRow>& debts, QStringList& faults) {
    const QString who = h.ma_hd + ": ";
    const double payable = round_dong(h.tong_tien + h.tien_thue), paid = round_dong(h.paid);
    const double remaining = payable - paid;
    const QString stem = "HĐ " + h.ma_hd;
    int open = 0;
    for (const NoteRow& d : debts) {
        if (d.kind != f.debt_kind || !names_document(d.ghi_chu, stem)) continue;
        if (d.trang_thai != expected_status(d.so_tien, d.da_tra))
            faults << who + QString("debt %1 (%2 of %3 paid) has status '%4'")
                                .arg(d.id)
                                .arg(money(d.da_tra), money(d.so_tien), d.trang_thai);
        if (d.da_tra >= d.so_tien) continue;
        ++open;
        if (d.so_tien != payable || d.da_tra != paid)
            faults << who + QString("open debt %1 is %2 with %3 paid, the invoice %4 with %5 paid")
                                .arg(d.id)
                                .arg(money(d.so_tien), money(d.da_tra), money(payable), money(paid));
    }
    if (remaining > 0 && open != 1)
        faults << who + QString("%1 remains unpaid but %2 open debt rows name it").arg(money(remaining)).arg(open);
    if (remaining <= 0 && open != 0) faults << who + QString("settled but %1 open debt rows name it").arg(open);
}

// Cash at posting names the bare code, and a repayment names "HĐ <code>". Both together must sum
// to da_thanh_toan, to the dong.
void check_cash(const InvoiceRow& h, const Family& f, const std::vector<NoteRow>& cash, QStringList& faults) {
    const QString debt_stem = "HĐ " + h.ma_hd;
    double sum = 0;
    for (const NoteRow& c : cash) {
        if ((c.kind == f.cash_source && names_document(c.ghi_chu, h.ma_hd)) ||
            (c.kind == f.repayment_source && names_document(c.ghi_chu, debt_stem)))
            sum += c.so_tien;
    }
    if (round_dong(sum) != round_dong(h.paid))
        faults << h.ma_hd + QString(": cash rows naming it sum to %1, da_thanh_toan is %2").arg(money(sum), money(h.paid));
}

// A NULL method is allowed; any other value outside the three listed ones is a fault.
void check_methods(sql::Database& db, QStringList& faults) {
    sql::Statement q(db, "SELECT id, phuong_thuc FROM thu_chi WHERE phuong_thuc IS NOT NULL AND "
                            "phuong_thuc NOT IN ('tien_mat', 'chuyen_khoan', 'vi_dien_tu') ORDER BY id");
    while (q.executeStep())
        faults << QString("thu_chi %1: phuong_thuc '%2' is no method").arg(q.getColumn(0).getInt64()).arg(qtext(q.getColumn(1)));
}

// Per invoice and product: (invoice id, sp_id) → units.
using Held = std::map<std::pair<qint64, qint64>, qint64>;
// The select must give invoice id, sp_id and units; rows with the same pair are summed.
Held units(sql::Database& db, const std::string& select) {
    sql::Statement q(db, select);
    Held out;
    while (q.executeStep()) out[{q.getColumn(0).getInt64(), q.getColumn(1).getInt64()}] += q.getColumn(2).getInt64();
    return out;
}

// Only return notes tied to an invoice count. A product returned but absent from that invoice
// counts as 0 held, so any return of it is a fault.
void check_returns(sql::Database& db, const Family& f, QStringList& faults) {
    const Held held = units(db, sql_text({"SELECT ", f.link, ", sp_id, so_luong FROM ", f.lines}));
    const Held returned = units(db, sql_text({"SELECT r.", f.return_invoice, ", l.sp_id, l.so_luong FROM ", f.return_lines,
                                         " l JOIN ", f.returns, " r ON r.id = l.", f.return_link, " WHERE r.",
                                         f.return_invoice, " IS NOT NULL"}));
    sql::Statement number(db, sql_text({"SELECT ma_hd FROM ", f.header, " WHERE id = ?"}));
    for (const auto& [key, n] : returned) {
        const auto h = held.find(key);
        const qint64 on_invoice = h == held.end() ? 0 : h->second;
        if (n <= on_invoice) continue;
        number.reset();
        number.bind(1, static_cast<int64_t>(key.first));
        // When the header row is gone, the invoice is named by its id.
        const QString who = number.executeStep() ? qtext(number.getColumn(0)) : QString("invoice %1").arg(key.first);
        faults << who + QString(": return notes took back %1 of product %2, the invoice holds %3")
                            .arg(n)
                            .arg(key.second)
                            .arg(on_invoice);
    }
}

struct OfferLine {
    qint64 sp_id, so_luong;
    double don_gia, vat_pct;
    bool operator==(const OfferLine&) const = default;
};
// Resetting before binding lets one prepared statement be reused for every id.
std::vector<OfferLine> offer_lines(sql::Statement& q, qint64 id) {
    q.reset();
    q.bind(1, static_cast<int64_t>(id));
    std::vector<OfferLine> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), real_or_zero(q.getColumn(2)),
                       real_or_zero(q.getColumn(3))});
    return out;
}

// Covers sales whose note is exactly the prefix followed by a quote's ma_bg. The charge is checked
// only while the sale's lines equal the quote's lines, in order.
void check_offers(sql::Database& db, QStringList& faults) {
    static const QString prefix = "Từ báo giá ";
    sql::Statement sales(db, "SELECT h.id, h.ma_hd, h.ghi_chu, ROUND(COALESCE(h.tong_tien, 0) + COALESCE(h.tien_thue, 0)), "
                                "b.id, COALESCE(b.giam_gia, 0) FROM hoa_don_xuat h JOIN bao_gia b "
                                "ON h.ghi_chu = 'Từ báo giá ' || b.ma_bg ORDER BY h.id");
    sql::Statement sold(db, "SELECT sp_id, so_luong, don_gia, COALESCE(vat_pct, 0) FROM chi_tiet_xuat "
                               "WHERE hd_xuat_id = ? ORDER BY id");
    sql::Statement offered(db, "SELECT sp_id, so_luong, don_gia, COALESCE(vat_pct, 0) FROM chi_tiet_bg "
                                  "WHERE bg_id = ? ORDER BY id");
    while (sales.executeStep()) {
        const std::vector<OfferLine> lines = offer_lines(offered, sales.getColumn(4).getInt64());
        if (lines != offer_lines(sold, sales.getColumn(0).getInt64())) continue;  // edited since
        const double p = real_or_zero(sales.getColumn(5)) / 100.0;
        double goods = 0, vat = 0;
        for (const OfferLine& l : lines) {
            goods += static_cast<double>(l.so_luong) * l.don_gia;
            vat += static_cast<double>(l.so_luong) * l.don_gia * l.vat_pct / 100.0;
        }
        // For example, goods of 1,000,000 with a 10% discount and 100,000 VAT give 1,000,000 −
        // 100,000 + 90,000 = 990,000. This is compared with the sale's rounded tong_tien +
        // tien_thue.
        const double offer = round_dong(goods) - round_dong(goods * p) + round_dong(vat * (1.0 - p));
        const double payable = real_or_zero(sales.getColumn(3));
        if (payable != offer)
            faults << qtext(sales.getColumn(1)) + QString(": charges %1, its %2 offered %3")
                                                      .arg(money(payable), qtext(sales.getColumn(2)).mid(prefix.size()),
                                                           money(offer));
    }
}

void check_stock(sql::Database& db, const StockBaseline& baseline, QStringList& faults) {
    const std::map<qint64, qint64> moved = document_stock(db);
    for (const ProductStock& p : products(db)) {
        const auto b = baseline.find(p.id);
        const auto m = moved.find(p.id);
        // A product missing from the baseline, such as one added after the baseline was taken,
        // starts from 0.
        const qint64 expected = (b == baseline.end() ? 0 : b->second) + (m == moved.end() ? 0 : m->second);
        if (p.ton_kho != expected)
            faults << QString("product %1 (%2): ton_kho %3, its baseline and documents say %4")
                          .arg(p.id)
                          .arg(p.ma_sp)
                          .arg(p.ton_kho)
                          .arg(expected);
    }
}

}  // namespace

// Baseline = ton_kho minus what the documents moved. For example, a ton_kho of 50 with documents
// moving +30 gives a baseline of 20.
StockBaseline stock_baseline(sql::Database& db) {
    const std::map<qint64, qint64> moved = document_stock(db);
    StockBaseline out;
    for (const ProductStock& p : products(db)) {
        const auto m = moved.find(p.id);
        out[p.id] = p.ton_kho - (m == moved.end() ? 0 : m->second);
    }
    return out;
}

QStringList check_books(sql::Database& db, const StockBaseline* baseline) {
    QStringList faults;
    // One snapshot for every rule; a savepoint, so a caller may ask inside its own transaction.
    struct Snapshot {
        sql::Database& db;
        // A savepoint opens a transaction when none is open, so every rule reads the same state.
        // Errors from RELEASE are swallowed because the destructor must not throw.
        explicit Snapshot(sql::Database& d) : db(d) { db.exec("SAVEPOINT books_check"); }
        ~Snapshot() {
            try {
                db.exec("RELEASE books_check");
            } catch (const sql::Exception&) {
            }
        }
    } snapshot(db);
    check_store(db, faults);
    const std::vector<NoteRow> debts =
        note_rows(db, "SELECT id, loai, so_tien, da_tra, COALESCE(trang_thai, ''), COALESCE(ghi_chu, '') FROM cong_no");
    const std::vector<NoteRow> cash =
        note_rows(db, "SELECT id, COALESCE(nguon, ''), so_tien, 0, '', COALESCE(ghi_chu, '') FROM thu_chi");
    for (const InvoiceKind kind : {InvoiceKind::Sales, InvoiceKind::Purchase}) {
        const Family& f = posting::family(kind);
        check_lines(db, f, faults);
        for (const InvoiceRow& h : invoices(db, f)) {
            check_totals(h, faults);
            check_debts(h, f, debts, faults);
            check_cash(h, f, cash, faults);
        }
        check_returns(db, f, faults);
    }
    check_offers(db, faults);
    check_methods(db, faults);
    // Stock is checked only when a baseline is passed.
    if (baseline) check_stock(db, *baseline, faults);
    return faults;
}

}  // namespace kova::test
