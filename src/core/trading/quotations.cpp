/*
 * Builds, prices, stores, lists and converts price offers. Lines enter a Cart through
 * add_quotation_line, and quotation_amounts prices any cart with its percentage passed through
 * offer_pct. save_quotation writes one bao_gia header and its chi_tiet_bg lines in one WriteTx.
 * read_quotation and quotation_lines read them back into the same Cart shape, so a list row, a
 * loaded quotation and a conversion all price from the stored lines rather than from tong_tien.
 * convert_quotation passes the loaded cart to post_sale inside its own transaction and marks the
 * quotation da_duyet before the single commit.
 */
#include "core/trading/quotations.h"

#include <cmath>
#include <functional>
#include <map>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/numbering.h"
#include "core/trading/posting_rows.h"
#include "core/trading/postings.h"

namespace kova {
using namespace posting;

// The cheap parses come first and only return false; the checks that refuse (check_quantity,
// product_for_code) run only for a well-formed row. With the defaults passed here, an empty
// quantity reads as 1 and an empty price as 0.
bool add_quotation_line(Cart& cart, const QString& code, const QString& quantity, const QString& price) {
    const QString ma = code.trimmed();
    if (ma.isEmpty()) return false;
    const std::optional<qint64> qty = parse_whole(quantity, 1);
    if (!qty || *qty < 1) return false;
    const std::optional<double> typed = parse_number(price, 0.0);
    if (!typed || *typed < 0) return false;
    check_quantity(*qty);
    const CartProduct p = product_for_code(ma);
    // A typed price of 0 and an empty one both take gia_ban. The VAT rate is the product's
    // thue_vat at the moment of adding, and the line keeps it from then on.
    cart.push_back(make_cart_line(p.id, p.ma_sp, p.ten_sp, *qty, *typed != 0 ? *typed : p.gia_ban, p.thue_vat));
    return true;
}

namespace {
// NaN, -5 or 150 all become 0, so the dialog's running total never fails on a half-typed field.
// save_quotation refuses such values separately through check_discount_pct.
double offer_pct(double pct) { return std::isfinite(pct) && pct >= 0 && pct <= 100 ? pct : 0.0; }
}  // namespace

InvoiceAmounts quotation_amounts(const Cart& lines, double discount_pct) {
    return invoice_amounts(lines, offer_pct(discount_pct));
}

QString quotation_total_text(const Cart& cart, const QString& discount) {
    if (cart.empty()) return QString();
    // An unreadable "Giảm%" field gives no value and counts as 0, so the text shows only the
    // "Tổng:" line when no line carries VAT.
    const InvoiceAmounts a = quotation_amounts(cart, parse_number(discount, 0.0).value_or(0.0));
    const QString total = QString("Tổng: %1 | %2 món").arg(format_money(a.payable)).arg(cart.size());
    if (a.discount == 0 && a.vat == 0) return total;
    QString parts = "Tổng tiền hàng: " + format_money(a.goods);
    // The discount is negated so that it prints with a minus sign, as a deduction.
    if (a.discount != 0) parts += " | Giảm giá: " + format_money(-a.discount);
    if (a.vat != 0) parts += " | Tổng tiền thuế: " + format_money(a.vat);
    return parts + "\n" + total;
}

// Counts from today(), the program's clock, so it agrees with the ngay_lap a save writes.
QString default_expiry() { return iso_date(today().addDays(7)); }

QuotationSaved save_quotation(const QuotationInput& in) {
    // Every input check runs before the store is opened, so a refusal here touches no connection
    // or transaction.
    if (in.cart.empty()) refuse("Trống", "⚠️ Thêm SP!");
    const double pct = parse_number(in.discount, 0.0).value_or(0.0);
    check_discount_pct(pct);
    const Cart lines = checked_lines(in.cart);
    const Partner customer = parse_partner_choice(in.customer_choice);
    const std::optional<qint64> kh_id = real_partner(customer.id);

    auto db = get_db();
    WriteTx tx(db);
    const Family& sales = family(InvoiceKind::Sales);
    // The customer is checked inside the transaction, so it still exists when the header naming it
    // is written.
    if (kh_id) require_partner(db, sales, *kh_id, QStringLiteral("❌ Không tìm thấy khách hàng!"));
    {
        sql::Statement read(db, STOCK_SQL);
        // The value read is not used. Each line is only looked up, and quantities are not compared
        // against stock.
        for (const CartLine& l : lines) stock_of(read, l);  // every product still stored
    }
    QuotationSaved r;
    // The number is drawn only after every check has passed, on the same connection as the
    // inserts.
    r.ma_bg = sinh_ma_hd(QStringLiteral("BG"), db);
    {
        // tong_tien is the goods before the discount; thue_vat and tien_thue what the offer charges.
        const InvoiceAmounts a = quotation_amounts(lines, pct);
        sql::Statement ins(db, "INSERT INTO bao_gia (ma_bg, kh_id, kh_ten, tong_tien, giam_gia, ngay_het_han, ghi_chu, "
                                  "ngay_lap, thue_vat, tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        bind_text(ins, 1, r.ma_bg);
        bind_opt_id(ins, 2, kh_id);
        bind_text(ins, 3, kh_id ? customer.name : QStringLiteral("Khách lẻ"));
        ins.bind(4, a.goods);
        // giam_gia holds the percentage, not an amount; read_quotation reads it back as
        // discount_pct.
        ins.bind(5, pct);
        bind_text(ins, 6, in.expiry.trimmed());
        bind_text(ins, 7, in.note.trimmed());
        bind_text(ins, 8, today_iso());  // the program's clock, like every posting
        ins.bind(9, a.vat_rate);
        ins.bind(10, a.vat);
        ins.exec();
        // The header id must be read straight after its insert, before any line insert changes the
        // last rowid. The lines link to it through bg_id.
        r.id = db.getLastInsertRowid();
    }
    // Each line keeps the VAT rate it was offered at: the conversion charges that, whatever the
    // product carries by then.
    sql::Statement ins(db, "INSERT INTO chi_tiet_bg (bg_id, sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien, "
                              "vat_pct, tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const CartLine& l : lines) {
        // One prepared statement serves every line: reset clears the previous step before the
        // fields are rebound.
        ins.reset();
        bind_id(ins, 1, r.id);
        bind_id(ins, 2, l.sp_id);
        bind_text(ins, 3, l.ma_sp);
        bind_text(ins, 4, l.ten_sp);
        ins.bind(5, static_cast<int64_t>(l.so_luong));
        ins.bind(6, l.don_gia);
        ins.bind(7, l.thanh_tien);
        ins.bind(8, l.vat_pct);
        ins.bind(9, l.tien_thue);
        ins.exec();
    }
    tx.commit();
    r.message = "Đã tạo báo giá " + r.ma_bg;
    return r;
}

// Unknown states, including an empty one, pass through unchanged.
QString quotation_status_label(const QString& trang_thai) {
    if (trang_thai == u"moi") return QStringLiteral("📄 Mới");
    if (trang_thai == u"da_duyet") return QStringLiteral("✅ Đã duyệt");
    if (trang_thai == u"huy") return QStringLiteral("❌ Hủy");
    return trang_thai;
}

namespace {

// Kept as text because it is spliced into the SQL string, not bound.
constexpr const char* LIST_LIMIT = "100";

// The lines of the quotations `where` picks, by quotation, in stored order.
std::map<qint64, Cart> quotation_lines(sql::Database& db, const std::string& where,
                                       const std::function<void(sql::Statement&)>& bind) {
    sql::Statement q(db, "SELECT bg_id, sp_id, COALESCE(ma_sp, ''), COALESCE(ten_sp, ''), so_luong, don_gia, "
                            "vat_pct FROM chi_tiet_bg WHERE bg_id IN (SELECT id FROM bao_gia WHERE " +
                                where + ") ORDER BY bg_id, id");
    bind(q);
    std::map<qint64, Cart> out;
    while (q.executeStep())
        out[q.getColumn(0).getInt64()].push_back(make_cart_line(q.getColumn(1).getInt64(), qtext(q.getColumn(2)),
                                                                qtext(q.getColumn(3)), q.getColumn(4).getInt64(),
                                                                real_or_zero(q.getColumn(5)), real_or_zero(q.getColumn(6))));
    return out;
}

// The same condition and binder serve twice, once for the header and once for its lines, so both
// always select the same quotation.
std::optional<StoredQuotation> read_quotation(sql::Database& db, const char* key_col,
                                              const std::function<void(sql::Statement&)>& bind) {
    const std::string where = std::string(key_col) + " = ?";
    sql::Statement head(db, "SELECT id, ma_bg, COALESCE(ngay_lap, ''), kh_id, COALESCE(kh_ten, ''), giam_gia "
                               "FROM bao_gia WHERE " + where);
    bind(head);
    if (!head.executeStep()) return std::nullopt;
    StoredQuotation q;
    q.id = head.getColumn(0).getInt64();
    q.ma_bg = qtext(head.getColumn(1));
    q.ngay_lap = qtext(head.getColumn(2));
    if (!head.getColumn(3).isNull()) q.kh_id = head.getColumn(3).getInt64();
    q.kh_ten = qtext(head.getColumn(4));
    q.discount_pct = real_or_zero(head.getColumn(5));
    // operator[] yields an empty cart for a quotation without lines. The lines are moved out of
    // the temporary map.
    q.lines = std::move(quotation_lines(db, where, bind)[q.id]);
    q.amounts = quotation_amounts(q.lines, q.discount_pct);
    return q;
}

}  // namespace

std::optional<StoredQuotation> load_quotation(const QString& ma_bg) {
    auto db = get_db();
    return read_quotation(db, "ma_bg", [&](sql::Statement& q) { bind_text(q, 1, ma_bg); });
}

std::optional<StoredQuotation> load_quotation(qint64 id) {
    auto db = get_db();
    return read_quotation(db, "id", [&](sql::Statement& q) { bind_id(q, 1, id); });
}

std::vector<QuotationRow> list_quotations() {
    auto db = get_db();
    const std::string newest = std::string("1 ORDER BY id DESC LIMIT ") + LIST_LIMIT;
    // The lines are read first, with the same newest-100 condition as the headers, so each header
    // row finds its cart in the map.
    std::map<qint64, Cart> lines = quotation_lines(db, newest, [](sql::Statement&) {});
    sql::Statement q(db, "SELECT id, ma_bg, COALESCE(ngay_lap, ''), COALESCE(NULLIF(kh_ten, ''), 'Khách lẻ'), "
                            "giam_gia, COALESCE(ngay_het_han, ''), COALESCE(trang_thai, '') "
                            "FROM bao_gia WHERE " + newest);
    std::vector<QuotationRow> rows;
    while (q.executeStep()) {
        QuotationRow r;
        r.id = q.getColumn(0).getInt64();
        // The total is recomputed from the lines and the stored percentage. A header without lines
        // gets an empty cart here, hence a total of 0.
        const double payable = quotation_amounts(lines[r.id], real_or_zero(q.getColumn(4))).payable;
        r.texts.reserve(6);
        r.texts << qtext(q.getColumn(1)) << qtext(q.getColumn(2)) << qtext(q.getColumn(3)) << format_money(payable)
                << qtext(q.getColumn(5)) << quotation_status_label(qtext(q.getColumn(6)));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<QuotationState> quotation_state(const QString& ma_bg) {
    auto db = get_db();
    sql::Statement q(db, "SELECT id, COALESCE(trang_thai, '') FROM bao_gia WHERE ma_bg = ?");
    bind_text(q, 1, ma_bg);
    if (!q.executeStep()) return std::nullopt;
    // Only "da_duyet" counts as converted; "huy", "moi" or an empty state all read as not
    // converted.
    return QuotationState{q.getColumn(0).getInt64(), qtext(q.getColumn(1)) == u"da_duyet"};
}

QString convert_again_question() {
    return QStringLiteral("Báo giá này đã được chuyển thành hóa đơn. Tạo thêm hóa đơn?");
}

QuotationConverted convert_quotation(const QString& ma_bg) {
    auto db = get_db();
    WriteTx tx(db);
    std::optional<StoredQuotation> bg =
        read_quotation(db, "ma_bg", [&](sql::Statement& q) { bind_text(q, 1, ma_bg); });
    // refuse ends the call, so bg is present from here on.
    if (!bg) refuse("Lỗi", "❌ Không tìm thấy báo giá!");

    // What the offer said, line for line: the sale's totals are then the offer's own.
    SaleInput sale;
    sale.customer.id = bg->kh_id;
    sale.customer.name = bg->kh_ten;
    sale.discount_pct = bg->discount_pct;
    sale.note = "Từ báo giá " + ma_bg;
    sale.cart = std::move(bg->lines);

    // post_sale books on this same connection and transaction. sale.paid is left empty, so the
    // whole payable becomes customer debt. If it refuses or fails, nothing is committed and the
    // status stays as it was.
    const SaveResult r = post_sale(db, sale);
    // The status is set whatever it was before, so converting again adds another sale and leaves
    // the quotation "da_duyet".
    sql::Statement up(db, "UPDATE bao_gia SET trang_thai = 'da_duyet' WHERE id = ?");
    bind_id(up, 1, bg->id);
    up.exec();
    tx.commit();
    return {r.id, r.ma_hd, "Đã tạo đơn bán " + r.ma_hd + " từ báo giá " + ma_bg};
}

QString delete_quotation_question() { return QStringLiteral("Xóa báo giá này?"); }

bool delete_quotation(const QString& ma_bg) {
    auto db = get_db();
    WriteTx tx(db);
    const std::optional<qint64> id = id_of_number(db, "bao_gia", "ma_bg", ma_bg);
    // An unknown number returns false before anything is written, so the transaction has nothing
    // to undo.
    if (!id) return false;
    delete_document(db, "bao_gia", "chi_tiet_bg", "bg_id", *id);
    tx.commit();
    return true;
}

}  // namespace kova
