#include "core/trading/quotations.h"

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/numbering.h"
#include "core/trading/posting_rows.h"
#include "core/trading/postings.h"

namespace kova {
using namespace posting;

bool add_quotation_line(Cart& cart, const QString& code, const QString& quantity, const QString& price) {
    const QString ma = code.trimmed();
    if (ma.isEmpty()) return false;
    const std::optional<qint64> qty = parse_whole(quantity, 1);
    if (!qty || *qty < 1) return false;
    const std::optional<double> typed = parse_number(price, 0.0);
    if (!typed || *typed < 0) return false;
    check_quantity(*qty);
    const CartProduct p = product_for_code(ma);
    cart.push_back(make_cart_line(p.id, p.ma_sp, p.ten_sp, *qty, *typed != 0 ? *typed : p.gia_ban, 0));
    return true;
}

QString quotation_total_text(const Cart& cart) {
    if (cart.empty()) return QString();
    return QString("Tổng: %1 | %2 món").arg(format_money(cart_totals(cart).goods)).arg(cart.size());
}

QString default_expiry() { return iso_date(today().addDays(7)); }

QuotationSaved save_quotation(const QuotationInput& in) {
    if (in.cart.empty()) refuse("Trống", "⚠️ Thêm SP!");
    const double pct = parse_number(in.discount, 0.0).value_or(0.0);
    check_discount_pct(pct);
    const Cart lines = checked_lines(in.cart);
    const Partner customer = parse_partner_choice(in.customer_choice);
    const std::optional<qint64> kh_id = real_partner(customer.id);

    auto db = get_db();
    WriteTx tx(db);
    const Family& sales = family(InvoiceKind::Sales);
    if (kh_id) require_partner(db, sales, *kh_id, QStringLiteral("❌ Không tìm thấy khách hàng!"));
    {
        SQLite::Statement read(db, STOCK_SQL);
        for (const CartLine& l : lines) stock_of(read, l);  // every product still stored
    }
    QuotationSaved r;
    r.ma_bg = sinh_ma_hd(QStringLiteral("BG"), db);
    {
        SQLite::Statement ins(db, "INSERT INTO bao_gia (ma_bg, kh_id, kh_ten, tong_tien, giam_gia, ngay_het_han, ghi_chu, "
                                  "ngay_lap) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        bind_text(ins, 1, r.ma_bg);
        bind_opt_id(ins, 2, kh_id);
        bind_text(ins, 3, kh_id ? customer.name : QStringLiteral("Khách lẻ"));
        ins.bind(4, cart_totals(lines).goods);
        ins.bind(5, pct);
        bind_text(ins, 6, in.expiry.trimmed());
        bind_text(ins, 7, in.note.trimmed());
        bind_text(ins, 8, today_iso());  // the program's clock, like every posting
        ins.exec();
        r.id = db.getLastInsertRowid();
    }
    SQLite::Statement ins(db, "INSERT INTO chi_tiet_bg (bg_id, sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const CartLine& l : lines) {
        ins.reset();
        bind_id(ins, 1, r.id);
        bind_id(ins, 2, l.sp_id);
        bind_text(ins, 3, l.ma_sp);
        bind_text(ins, 4, l.ten_sp);
        ins.bind(5, static_cast<int64_t>(l.so_luong));
        ins.bind(6, l.don_gia);
        ins.bind(7, l.thanh_tien);
        ins.exec();
    }
    tx.commit();
    r.message = "Đã tạo báo giá " + r.ma_bg;
    return r;
}

QString quotation_status_label(const QString& trang_thai) {
    if (trang_thai == u"moi") return QStringLiteral("📄 Mới");
    if (trang_thai == u"da_duyet") return QStringLiteral("✅ Đã duyệt");
    if (trang_thai == u"huy") return QStringLiteral("❌ Hủy");
    return trang_thai;
}

std::vector<QuotationRow> list_quotations() {
    auto db = get_db();
    SQLite::Statement q(db, "SELECT id, ma_bg, COALESCE(ngay_lap, ''), COALESCE(NULLIF(kh_ten, ''), 'Khách lẻ'), "
                            "tong_tien, COALESCE(ngay_het_han, ''), COALESCE(trang_thai, '') "
                            "FROM bao_gia ORDER BY id DESC LIMIT 100");
    std::vector<QuotationRow> rows;
    while (q.executeStep()) {
        QuotationRow r;
        r.id = q.getColumn(0).getInt64();
        r.texts.reserve(6);
        r.texts << qtext(q.getColumn(1)) << qtext(q.getColumn(2)) << qtext(q.getColumn(3))
                << format_money(real_or_zero(q.getColumn(4))) << qtext(q.getColumn(5))
                << quotation_status_label(qtext(q.getColumn(6)));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<QuotationState> quotation_state(const QString& ma_bg) {
    auto db = get_db();
    SQLite::Statement q(db, "SELECT id, COALESCE(trang_thai, '') FROM bao_gia WHERE ma_bg = ?");
    bind_text(q, 1, ma_bg);
    if (!q.executeStep()) return std::nullopt;
    return QuotationState{q.getColumn(0).getInt64(), qtext(q.getColumn(1)) == u"da_duyet"};
}

QString convert_again_question() {
    return QStringLiteral("Báo giá này đã được chuyển thành hóa đơn. Tạo thêm hóa đơn?");
}

QuotationConverted convert_quotation(const QString& ma_bg) {
    auto db = get_db();
    WriteTx tx(db);
    SQLite::Statement head(db, "SELECT id, kh_id, COALESCE(kh_ten, ''), giam_gia FROM bao_gia WHERE ma_bg = ?");
    bind_text(head, 1, ma_bg);
    if (!head.executeStep()) refuse("Lỗi", "❌ Không tìm thấy báo giá!");
    const qint64 bg_id = head.getColumn(0).getInt64();

    SaleInput sale;
    if (!head.getColumn(1).isNull()) sale.customer.id = head.getColumn(1).getInt64();
    sale.customer.name = qtext(head.getColumn(2));
    sale.discount_pct = real_or_zero(head.getColumn(3));
    sale.note = "Từ báo giá " + ma_bg;
    // The quoted prices, with the VAT the products carry today, as the sales dialog would charge.
    SQLite::Statement l(db, "SELECT l.sp_id, COALESCE(s.ma_sp, l.ma_sp), COALESCE(s.ten_sp, l.ten_sp), l.so_luong, "
                            "l.don_gia, COALESCE(s.thue_vat, 0) FROM chi_tiet_bg l LEFT JOIN san_pham s ON s.id = l.sp_id "
                            "WHERE l.bg_id = ? ORDER BY l.id");
    bind_id(l, 1, bg_id);
    while (l.executeStep())
        sale.cart.push_back(make_cart_line(l.getColumn(0).getInt64(), qtext(l.getColumn(1)), qtext(l.getColumn(2)),
                                           l.getColumn(3).getInt64(), real_or_zero(l.getColumn(4)),
                                           real_or_zero(l.getColumn(5))));
    l.reset();
    head.reset();

    const SaveResult r = post_sale(db, sale);
    SQLite::Statement up(db, "UPDATE bao_gia SET trang_thai = 'da_duyet' WHERE id = ?");
    bind_id(up, 1, bg_id);
    up.exec();
    tx.commit();
    return {r.id, r.ma_hd, "Đã tạo đơn bán " + r.ma_hd + " từ báo giá " + ma_bg};
}

QString delete_quotation_question() { return QStringLiteral("Xóa báo giá này?"); }

bool delete_quotation(const QString& ma_bg) {
    auto db = get_db();
    WriteTx tx(db);
    const std::optional<qint64> id = id_of_number(db, "bao_gia", "ma_bg", ma_bg);
    if (!id) return false;
    delete_document(db, "bao_gia", "chi_tiet_bg", "bg_id", *id);
    tx.commit();
    return true;
}

}  // namespace kova
