/*
 * Books return notes against stored invoices: goods a customer brings back from a sale (PTB,
 * phieu_tra_ban) and goods sent back to a supplier from a purchase (PTN, phieu_tra_nhap).
 * returnable_lines works out, per invoice line, what earlier notes have not yet taken back, and
 * for supplier returns limit_to_stock further caps that by the stock on hand. Each save re-reads
 * this state inside its WriteTx, then writes a note header with total 0, inserts the lines, moves
 * stock and sets the total, and commits once. Deleting a note moves its stock back the other way
 * and removes the note and its lines.
 */
#include "core/trading/returns.h"

#include <algorithm>
#include <map>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/numbering.h"
#include "core/store/text_fold.h"
#include "core/trading/posting_rows.h"

namespace kova {
using namespace posting;

namespace {

// Spliced into the query text, not bound.
constexpr int CHOICE_LIMIT = 50;

const Family& family_of(ReturnKind kind) {
    return family(kind == ReturnKind::Supplier ? InvoiceKind::Purchase : InvoiceKind::Sales);
}

// The lines of an invoice with what each can still give back: the units its earlier notes took
// back are charged to the invoice's lines of that product in order.
ReturnCart returnable_lines(sql::Database& db, const Family& f, qint64 invoice_id) {
    std::map<qint64, qint64> returned = returned_by_product(db, f, invoice_id);

    ReturnCart cart;
    for (const CartLine& l : read_lines(db, f, invoice_id)) {
        ReturnLine r;
        r.sp_id = l.sp_id;
        r.ma_sp = l.ma_sp;
        r.ten_sp = l.ten_sp;
        r.so_luong = l.so_luong;
        r.don_gia = l.don_gia;
        // operator[] inserts 0 for a product never returned. The reference carries what is still
        // unabsorbed on to that product's next line.
        qint64& already = returned[l.sp_id];
        // A negative returned count absorbs nothing, and neither does a line with a negative
        // quantity.
        const qint64 used = std::clamp<qint64>(already, 0, std::max<qint64>(l.so_luong, 0));
        already -= used;
        r.returnable = std::max<qint64>(l.so_luong - used, 0);
        r.sl_tra = r.returnable;
        cart.push_back(r);
    }
    return cart;
}

// What of each line can leave for the supplier now: what is still returnable, but no more than
// the product has in stock; lines of one product share its stock in order. A product no longer
// stored has none.
void limit_to_stock(sql::Database& db, ReturnCart& cart) {
    sql::Statement read(db, STOCK_SQL);
    std::map<qint64, qint64> left;
    for (ReturnLine& l : cart) {
        auto it = left.find(l.sp_id);
        if (it == left.end()) {
            // The statement is reused for each new product, so it is reset before rebinding. A
            // product with no row reads as 0 on hand.
            read.reset();
            bind_id(read, 1, l.sp_id);
            const qint64 on_hand = read.executeStep() ? read.getColumn(1).getInt64() : 0;
            it = left.emplace(l.sp_id, std::max<qint64>(on_hand, 0)).first;
        }
        l.sl_tra = std::min(l.returnable, it->second);
        it->second -= l.sl_tra;
    }
}

// "Đã tạo phiếu trả {ma}", then what left line by line and its total, then what stayed for want
// of stock.
QString supplier_return_message(const QString& ma_pt, const ReturnCart& cart, double total) {
    QString left, stayed;
    for (const ReturnLine& l : cart) {
        const QString name = l.ma_sp + " - " + l.ten_sp;
        if (l.sl_tra > 0)
            left += QStringLiteral("\n  %1: %2 × %3 = %4").arg(name).arg(l.sl_tra).arg(format_money(l.don_gia), format_money(l.amount()));
        if (l.returnable > l.sl_tra) stayed += QStringLiteral("\n  %1: %2").arg(name).arg(l.returnable - l.sl_tra);
    }
    QString m = "Đã tạo phiếu trả " + ma_pt + "\n\n📦 Đã trả nhà cung cấp:" + left + "\n💰 Tổng: " + format_money(total);
    if (!stayed.isEmpty()) m += "\n\n⚠️ Chưa trả (không đủ tồn kho):" + stayed;
    return m;
}

// Tests returnable, not sl_tra, so a line that stock cannot cover still counts as having something
// left.
bool any_left(const ReturnCart& cart) {
    return std::any_of(cart.begin(), cart.end(), [](const ReturnLine& l) { return l.returnable > 0; });
}

// COALESCE puts the family's fallback text in place of a missing partner name, and the LEFT JOIN
// keeps invoices that have none. A typed search adds fold_match_sql's condition over the number
// and that name, with its pattern bound to ?1. Without one, the query takes the newest
// CHOICE_LIMIT invoices. Each entry is "{ma_hd} - {partner}".
QStringList invoice_choices(const Family& f, const QString& search) {
    const QString partner = QStringLiteral("COALESCE(p.%1, '%2')").arg(QLatin1String(f.partner_name),
                                                                      QString::fromUtf8(f.partner_fallback));
    const QString typed = search.trimmed();
    TextMatch match;
    if (!typed.isEmpty()) match = fold_match_sql({"h.ma_hd", partner}, typed, QStringLiteral("?1"));
    const QString query = QStringLiteral("SELECT h.ma_hd, %1 FROM %2 h LEFT JOIN %3 p ON p.id = h.%4%5 "
                                         "ORDER BY h.id DESC LIMIT %6")
                              .arg(partner, QLatin1String(f.header), QLatin1String(f.partner_table),
                                   QLatin1String(f.partner_col), typed.isEmpty() ? QString() : " WHERE " + match.sql)
                              .arg(CHOICE_LIMIT);
    auto db = get_db();
    sql::Statement q(db, query.toStdString());
    if (!typed.isEmpty()) bind_text(q, 1, match.pattern);
    QStringList out;
    while (q.executeStep()) out << qtext(q.getColumn(0)) + " - " + qtext(q.getColumn(1));
    return out;
}

// Inserts a note's lines; `qty` gives each line's quantity, lines with none are skipped.
template <typename Qty>
double insert_return_lines(sql::Database& db, const Family& f, qint64 note_id, const ReturnCart& cart, Qty qty) {
    sql::Statement ins(db, sql_text({"INSERT INTO ", f.return_lines, " (", f.return_link,
                                   ", sp_id, so_luong, don_gia, thanh_tien) VALUES (?, ?, ?, ?, ?)"}));
    double total = 0;
    for (std::size_t i = 0; i < cart.size(); ++i) {
        const qint64 n = qty(i);
        if (n <= 0) continue;
        const ReturnLine& l = cart[i];
        const double amount = double(n) * l.don_gia;
        ins.reset();
        bind_id(ins, 1, note_id);
        bind_id(ins, 2, l.sp_id);
        ins.bind(3, static_cast<int64_t>(n));
        ins.bind(4, l.don_gia);
        ins.bind(5, amount);
        ins.exec();
        total += amount;
    }
    return round_dong(total);
}

// Headers are written with total 0, because the total is known only after the lines are inserted.
void set_note_total(sql::Database& db, const Family& f, qint64 note_id, double total) {
    sql::Statement up(db, sql_text({"UPDATE ", f.returns, " SET tong_tien = ? WHERE id = ?"}));
    up.bind(1, total);
    bind_id(up, 2, note_id);
    up.exec();
}

ReturnSaved saved(qint64 id, const QString& ma_pt, double total) {
    return {id, ma_pt, total, "Đã tạo phiếu trả " + ma_pt};
}

}  // namespace

bool ReturnSource::anything_left() const { return any_left(lines); }

// Supplier returns offer no search: always the newest invoices.
QStringList purchase_return_choices() { return invoice_choices(family(InvoiceKind::Purchase), QString()); }
QStringList sales_return_choices(const QString& search) { return invoice_choices(family(InvoiceKind::Sales), search); }

// Keeps the text before the first " - ", e.g. "HDN001 - NCC A" gives "HDN001", whatever the
// partner name contains.
QString number_of_choice(const QString& choice) { return choice.section(QStringLiteral(" - "), 0, 0).trimmed(); }

std::optional<ReturnSource> load_return_source(InvoiceKind kind, const QString& ma_hd) {
    const Family& f = family(kind);
    // A blank number gives nothing without opening the store.
    if (ma_hd.trimmed().isEmpty()) return std::nullopt;
    auto db = get_db();
    const auto h = read_header(db, f, "ma_hd", [&](sql::Statement& q) { bind_text(q, 1, ma_hd.trimmed()); });
    if (!h) return std::nullopt;
    ReturnSource src;
    src.invoice_id = h->id;
    src.ma_hd = h->ma_hd;
    src.partner_id = h->partner_id;
    src.lines = returnable_lines(db, f, h->id);
    // Only purchases are capped by stock; a customer return puts goods back, so stock does not
    // limit it.
    if (kind == InvoiceKind::Purchase) limit_to_stock(db, src.lines);
    return src;
}

QString nothing_left_text(const QString& ma_hd) {
    return "⚠️ Đơn " + ma_hd + " đã được trả hết, không còn hàng để trả!";
}

// Unreadable text keeps the current value. Otherwise the value is clamped to 0..max, with a
// negative max counting as 0. Example: max 4, typed 9 gives 4; typed -2 gives 0.
qint64 clamp_return_quantity(const QString& typed, qint64 current, qint64 max) {
    const std::optional<qint64> n = parse_whole(typed);
    if (!n) return current;
    return std::clamp<qint64>(*n, 0, std::max<qint64>(max, 0));
}

QString return_quantity_prompt(const ReturnLine& line) {
    return QString("%1\nĐã bán: %2\nCòn trả được: %3").arg(line.ten_sp).arg(line.so_luong).arg(line.returnable);
}

double return_total(const ReturnCart& cart) {
    double total = 0;
    for (const ReturnLine& l : cart) total += l.amount();
    return round_dong(total);
}

QStringList return_customer_choices() {
    auto db = get_db();
    sql::Statement q(db, "SELECT id, COALESCE(ten_kh, ''), COALESCE(sdt, '') FROM khach_hang ORDER BY ten_kh, id");
    QStringList out;
    while (q.executeStep())
        out << QString("%1: %2 (%3)").arg(q.getColumn(0).getInt64()).arg(qtext(q.getColumn(1)), qtext(q.getColumn(2)));
    return out;
}

// Compares the number before the first colon, so it matches "{id}: …" entries of either drop-down.
// Returns -1 when no entry carries the id.
int choice_index_of_id(const QStringList& choices, qint64 id) {
    for (int i = 0; i < choices.size(); ++i) {
        bool ok = false;
        const qint64 at = choices[i].section(u':', 0, 0).trimmed().toLongLong(&ok);
        if (ok && at == id) return i;
    }
    return -1;
}

// ---------------------------------------------------------------- save

ReturnSaved save_supplier_return(qint64 hd_nhap_id) {
    const Family& f = family(InvoiceKind::Purchase);
    // An id of 0 or less means no purchase was chosen.
    if (hd_nhap_id <= 0) refuse("Trống", "⚠️ Chọn đơn nhập trước!");
    auto db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, hd_nhap_id);
    if (!h) refuse_missing_invoice();
    // The caller supplies no quantities: everything still returnable, as the store stands inside
    // this transaction, is what the note tries to send back.
    ReturnCart cart = returnable_lines(db, f, h->id);
    if (!any_left(cart)) refuse("Cảnh báo", nothing_left_text(h->ma_hd));
    // Only goods that are there can leave; the note keeps what left, so deleting it gives back
    // exactly that.
    limit_to_stock(db, cart);
    if (std::none_of(cart.begin(), cart.end(), [](const ReturnLine& l) { return l.sl_tra > 0; }))
        refuse("Cảnh báo", "⚠️ Hết hàng trong kho, không có gì để trả!");

    const QString ma_pt = sinh_ma_hd(QStringLiteral("PTN"), db);
    {
        // Dated by the program's clock, like every other row a posting writes.
        sql::Statement ins(db, "INSERT INTO phieu_tra_nhap (ma_pt, ngay_tra, hd_nhap_id, ncc_id, ncc_ten, tong_tien, "
                                  "ghi_chu) VALUES (?, ?, ?, ?, '', 0, '')");
        bind_text(ins, 1, ma_pt);
        bind_text(ins, 2, today_iso());
        bind_id(ins, 3, h->id);
        bind_opt_id(ins, 4, h->partner_id);
        ins.exec();
    }
    // Read straight after the header insert, before any other insert changes the last rowid.
    const qint64 note_id = db.getLastInsertRowid();

    {
        StockMover stock(db);
        for (const ReturnLine& l : cart)
            if (l.sl_tra > 0) stock.subtract(l.sp_id, l.sl_tra);
    }
    // The lines record the same sl_tra the stock moved by, so the note describes exactly what
    // left.
    const double total = insert_return_lines(db, f, note_id, cart, [&](std::size_t i) { return cart[i].sl_tra; });
    set_note_total(db, f, note_id, total);
    tx.commit();
    ReturnSaved r = saved(note_id, ma_pt, total);
    // Replaces the short message of saved() with the line-by-line account.
    r.message = supplier_return_message(ma_pt, cart, total);
    return r;
}

ReturnSaved save_customer_return(const CustomerReturnInput& in) {
    const Family& f = family(InvoiceKind::Sales);
    if (in.cart.empty() || in.hd_xuat_id <= 0) refuse("Trống", "⚠️ Chọn đơn bán trước!");
    // The fee is rounded before the check, and an empty or unreadable fee is 0.
    const double fee = round_dong(parse_number(in.fee, 0.0).value_or(0.0));
    if (fee < 0) refuse("Lỗi", "⚠️ Phí trả hàng không hợp lệ!");
    const QString ngay = iso_date(typed_day_or_today(in.date));
    const QString choice = in.customer_choice.trimmed();
    std::optional<qint64> kh_id;
    QString kh_ten;
    // A choice starting with a positive id before its colon names a customer. "0: Khách lẻ" or
    // unreadable text leaves kh_id and kh_ten empty.
    if (const qsizetype colon = choice.indexOf(u':'); colon > 0) {
        bool ok = false;
        const qint64 id = choice.left(colon).trimmed().toLongLong(&ok);
        if (ok && id > 0) kh_id = id;
    }

    auto db = get_db();
    WriteTx tx(db);
    const auto h = read_header(db, f, in.hd_xuat_id);
    if (!h) refuse_missing_invoice();
    // The cart is re-read inside the transaction. The caller's cart must match it line for line in
    // product and quantity, so an invoice edited since the dialog loaded is refused.
    const ReturnCart now = returnable_lines(db, f, h->id);
    const bool same = now.size() == in.cart.size() &&
                      std::equal(now.begin(), now.end(), in.cart.begin(), [](const ReturnLine& a, const ReturnLine& b) {
                          return a.sp_id == b.sp_id && a.so_luong == b.so_luong;
                      });
    if (!same) refuse("Lỗi", "⚠️ Giỏ trả hàng không khớp đơn!");
    if (!any_left(now)) refuse("Cảnh báo", nothing_left_text(h->ma_hd));
    // The bound is the returnable amount as stored now, so a note saved elsewhere since loading
    // cannot be overdrawn. Example: returnable 2, sl_tra 3 is refused.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (in.cart[i].sl_tra > now[i].returnable)
            refuse("Lỗi", QString("'%1' chỉ còn trả được %2!").arg(now[i].ten_sp).arg(now[i].returnable));
    if (std::none_of(in.cart.begin(), in.cart.end(), [](const ReturnLine& l) { return l.sl_tra > 0; }))
        refuse("Trống", "⚠️ Nhập số lượng trả!");
    // The name from the store: the drop-down text cannot tell a "(" of the name from the phone's.
    if (kh_id) kh_ten = require_partner(db, f, *kh_id, QStringLiteral("❌ Không tìm thấy khách hàng!"));

    const QString ma_pt = sinh_ma_hd(QStringLiteral("PTB"), db);
    {
        sql::Statement ins(db, "INSERT INTO phieu_tra_ban (ma_pt, ngay_tra, hd_xuat_id, kh_id, kh_ten, tong_tien, "
                                  "phi_tra_hang, ghi_chu) VALUES (?, ?, ?, ?, ?, 0, ?, ?)");
        bind_text(ins, 1, ma_pt);
        bind_text(ins, 2, ngay);
        bind_id(ins, 3, h->id);
        bind_opt_id(ins, 4, kh_id);
        bind_text(ins, 5, kh_ten);
        ins.bind(6, fee);
        bind_text(ins, 7, in.note.trimmed());
        ins.exec();
    }
    const qint64 note_id = db.getLastInsertRowid();
    // Prices are the invoice's own, as stored now.
    const auto qty = [&](std::size_t i) { return std::max<qint64>(in.cart[i].sl_tra, 0); };
    const double total = insert_return_lines(db, f, note_id, now, qty);
    StockMover stock(db);
    for (std::size_t i = 0; i < now.size(); ++i)
        if (qty(i) > 0) stock.put_back(now[i].sp_id, qty(i));
    set_note_total(db, f, note_id, total);
    tx.commit();
    return saved(note_id, ma_pt, total);
}

// ---------------------------------------------------------------- lists, views, delete

std::vector<ReturnRow> list_returns(ReturnKind kind) {
    const bool supplier = kind == ReturnKind::Supplier;
    const std::string query =
        supplier ? sql_text({"SELECT r.id, r.ma_pt, COALESCE(r.ngay_tra, ''), COALESCE(p.ten_ncc, '?'), "
                        "(SELECT COALESCE(SUM(so_luong), 0) FROM chi_tiet_tra_nhap WHERE pt_nhap_id = r.id), "
                        "r.tong_tien, COALESCE(r.ghi_chu, '') FROM phieu_tra_nhap r "
                        "LEFT JOIN nha_cung_cap p ON p.id = r.ncc_id ORDER BY r.id DESC LIMIT 100"})
                 : sql_text({"SELECT r.id, r.ma_pt, COALESCE(r.ngay_tra, ''), COALESCE(r.kh_ten, ''), "
                        "(SELECT COALESCE(SUM(so_luong), 0) FROM chi_tiet_tra_ban WHERE pt_ban_id = r.id), "
                        "r.tong_tien, r.phi_tra_hang, COALESCE(r.ghi_chu, '') FROM phieu_tra_ban r "
                        "ORDER BY r.id DESC LIMIT 100"});
    auto db = get_db();
    sql::Statement q(db, query);
    std::vector<ReturnRow> rows;
    while (q.executeStep()) {
        ReturnRow r;
        r.id = q.getColumn(0).getInt64();
        r.texts.reserve(7);
        r.texts << qtext(q.getColumn(1)) << qtext(q.getColumn(2)) << qtext(q.getColumn(3))
                << QString::number(q.getColumn(4).getInt64()) << format_money(real_or_zero(q.getColumn(5)));
        if (!supplier) r.texts << format_money(real_or_zero(q.getColumn(6)));
        // The note's column shifts by one because the customer query has the extra fee column.
        r.texts << qtext(q.getColumn(supplier ? 6 : 7));
        rows.push_back(std::move(r));
    }
    return rows;
}

// The total is summed from the stored line amounts, not taken from tong_tien. A product no longer
// stored shows an empty code and name through the LEFT JOIN.
std::optional<QString> supplier_return_view_text(const QString& ma_pt) {
    auto db = get_db();
    sql::Statement head(db, "SELECT id, COALESCE(ngay_tra, '') FROM phieu_tra_nhap WHERE ma_pt = ?");
    bind_text(head, 1, ma_pt);
    if (!head.executeStep()) return std::nullopt;
    QString text = "📋 Phiếu trả: " + ma_pt + "\nNgày: " + qtext(head.getColumn(1)) + "\n";
    sql::Statement l(db, "SELECT COALESCE(s.ma_sp, ''), COALESCE(s.ten_sp, ''), l.so_luong, l.don_gia, l.thanh_tien "
                            "FROM chi_tiet_tra_nhap l LEFT JOIN san_pham s ON s.id = l.sp_id "
                            "WHERE l.pt_nhap_id = ? ORDER BY l.id");
    l.bind(1, head.getColumn(0).getInt64());
    double sum = 0;
    while (l.executeStep()) {
        const double amount = real_or_zero(l.getColumn(4));
        sum += amount;
        text += QString("\n  %1 - %2: %3 × %4 = %5")
                    .arg(qtext(l.getColumn(0)), qtext(l.getColumn(1)))
                    .arg(l.getColumn(2).getInt64())
                    .arg(format_money(real_or_zero(l.getColumn(3))), format_money(amount));
    }
    return text + "\n\n💰 Tổng: " + format_money(sum);
}

// Built from a list row's texts: index 3 is the unit count, so the total is index 4. A missing
// index gives empty text.
QString customer_return_view_text(const QStringList& row) {
    const auto at = [&](int i) { return i < row.size() ? row[i] : QString(); };
    return "Mã: " + at(0) + "\nNgày: " + at(1) + "\nKH: " + at(2) + "\nTổng: " + at(4);
}

QString delete_return_question() { return QStringLiteral("Xóa phiếu trả này?"); }

// Undoes the note's stock in the opposite direction. A supplier note took goods out, so they are
// put back; a customer note put goods back, so they are taken out again, floored at 0. An unknown
// number returns false with nothing written.
bool delete_return(ReturnKind kind, const QString& ma_pt) {
    const Family& f = family_of(kind);
    auto db = get_db();
    WriteTx tx(db);
    const std::optional<qint64> id = id_of_number(db, f.returns, "ma_pt", ma_pt);
    if (!id) return false;
    StockMover stock(db);
    for (const QtyRow& r : quantities(db,
                                      sql_text({"SELECT sp_id, so_luong FROM ", f.return_lines, " WHERE ", f.return_link,
                                           " = ? ORDER BY id"}),
                                      *id)) {
        if (kind == ReturnKind::Supplier) stock.put_back(r.sp_id, r.so_luong);
        else stock.take_out_floored(r.sp_id, r.so_luong);
    }
    delete_document(db, f.returns, f.return_lines, f.return_link, *id);
    tx.commit();
    return true;
}

}  // namespace kova
