/*
 * Builds a read-only, per-method view of money movements. load_movements reads cash-book rows
 * (thu_chi) and invoice payments (thanh_toan) for a day range into one Movement list ordered by
 * date text and id. filter_movements narrows that list to one method label, and reconcile sums
 * money in and out, overall and per method. The rest format headings, row texts, a status line and
 * a CSV file name. Movements carry their method as a display label from pay_method_label, and
 * filtering and totals compare those exact strings.
 */
#include "core/ledgers/reconciliation.h"

#include <algorithm>

#include "core/common/clock.h"
#include "core/ledgers/cashbook.h"
#include "core/store/db.h"
#include "core/store/dialect.h"
#include "core/store/money.h"
#include "core/trading/cart.h"
#include "core/trading/pay_method.h"

namespace kova {

// These labels are the strings stored in Movement::method; filter_movements and reconcile match on
// them text for text.
QString method_cash() { return pay_method_label(PayMethod::Cash); }
QString method_bank() { return pay_method_label(PayMethod::Transfer); }
QString method_wallet() { return pay_method_label(PayMethod::Wallet); }

const QStringList& method_choices() {
    // Built once on first use. The front entry is the "no filter" choice that filter_movements
    // checks.
    static const QStringList choices{QStringLiteral("Tất cả"), method_cash(), method_bank(), method_wallet()};
    return choices;
}

QString method_of_source(const QString& nguon) { return pay_method_label(method_of_source_text(nguon)); }

QString method_of_payment(const QString& phuong_thuc) { return pay_method_label(method_of_code(phuong_thuc)); }

std::vector<Movement> load_movements(const QString& from_text, const QString& to_text) {
    // Both bounds become ISO day text, so the BETWEEN below compares like with like.
    const QString from = iso_date(typed_day_or_today(from_text));
    const QString to = iso_date(typed_day_or_today(to_text));
    const QString today_text = today_iso();
    auto db = get_db();
    std::vector<Movement> out;
    {
        // COALESCE turns null text columns into empty strings. The range test is on the backend's
        // day_of expression of ngay, not on the raw column.
        sql::Statement q(db, "SELECT id, COALESCE(ngay, ''), COALESCE(loai, ''), so_tien, COALESCE(nguon, ''), "
                                "COALESCE(ghi_chu, ''), COALESCE(phuong_thuc, '') FROM thu_chi WHERE " +
                                    sql::dialect::day_of(db->backend(), "ngay") + " BETWEEN ?1 AND ?2 ORDER BY ngay, id");
        bind_text(q, 1, from);
        bind_text(q, 2, to);
        while (q.executeStep()) {
            Movement m;
            m.id = q.getColumn(0).getInt64();
            m.ngay = qtext(q.getColumn(1));
            m.loai = qtext(q.getColumn(2));
            m.so_tien = round_dong(real_or_zero(q.getColumn(3)));
            m.source = qtext(q.getColumn(4));
            // The method is decided from the row's source together with its own phuong_thuc
            // column.
            m.method = pay_method_label(method_of_cash_row(m.source, qtext(q.getColumn(6))));
            m.note = qtext(q.getColumn(5));
            out.push_back(std::move(m));
        }
    }
    {
        // A payment without a date of its own counts as made today (the local day, as every date
        // this program writes).
        sql::Statement q(db,
                            "SELECT t.id, t.loai_hd, COALESCE(t.phuong_thuc, ''), t.so_tien, "
                            "CASE WHEN t.loai_hd = 'ban' THEN x.ngay_ban ELSE n.ngay_nhap END, t.ngay, "
                            "CASE WHEN t.loai_hd = 'ban' THEN COALESCE(k.ten_kh, 'Khách lẻ') ELSE COALESCE(c.ten_ncc, '?') END "
                            "FROM thanh_toan t "
                            "LEFT JOIN hoa_don_xuat x ON t.loai_hd = 'ban' AND x.id = t.hd_id "
                            "LEFT JOIN khach_hang k ON k.id = x.kh_id "
                            "LEFT JOIN hoa_don_nhap n ON t.loai_hd = 'nhap' AND n.id = t.hd_id "
                            "LEFT JOIN nha_cung_cap c ON c.id = n.ncc_id "
                            "WHERE " + sql::dialect::day_of(db->backend(), "COALESCE(t.ngay, ?3)") + " BETWEEN ?1 AND ?2");
        bind_text(q, 1, from);
        bind_text(q, 2, to);
        // ?3 stands in for a payment's missing date in the range test, so an undated payment falls
        // inside any range that includes today.
        bind_text(q, 3, today_text);
        while (q.executeStep()) {
            Movement m;
            m.id = q.getColumn(0).getInt64();
            const QString loai_hd = qtext(q.getColumn(1));
            m.method = method_of_payment(qtext(q.getColumn(2)));
            m.so_tien = round_dong(real_or_zero(q.getColumn(3)));
            const QString invoice_date = qtext(q.getColumn(4));
            const QString own_date = qtext(q.getColumn(5));
            // Display date priority is the invoice's date, then the payment's own date, then
            // today.
            m.ngay = !invoice_date.isEmpty() ? invoice_date : !own_date.isEmpty() ? own_date : today_text;
            // Only 'ban' payments are money in; any other loai_hd, 'nhap' included, counts as out.
            m.loai = loai_hd == u"ban" ? QStringLiteral("thu") : QStringLiteral("chi");
            // Gives source texts such as "Thanh toán ban" or "Thanh toán nhap".
            m.source = "Thanh toán " + loai_hd;
            m.note = qtext(q.getColumn(6));
            out.push_back(std::move(m));
        }
    }
    // Dates compare as text, which orders YYYY-MM-DD chronologically. Ids from the two tables can
    // tie; stable_sort then keeps the cash-book row first, because those rows were appended first.
    std::stable_sort(out.begin(), out.end(), [](const Movement& a, const Movement& b) {
        if (a.ngay != b.ngay) return a.ngay < b.ngay;
        return a.id < b.id;
    });
    return out;
}

std::vector<Movement> filter_movements(const std::vector<Movement>& all, const QString& method_choice) {
    // Empty or "Tất cả" returns a copy of the whole list.
    if (method_choice.isEmpty() || method_choice == method_choices().front()) return all;
    std::vector<Movement> out;
    for (const Movement& m : all)
        if (m.method == method_choice) out.push_back(m);
    return out;
}

Reconciliation reconcile(const std::vector<Movement>& shown) {
    Reconciliation r;
    // Any label other than bank or wallet is totalled as cash. Example: thu 100,000 cash and chi
    // 30,000 bank give total in 100,000 / out 30,000, cash.in 100,000 and bank.out 30,000.
    for (const Movement& m : shown) {
        MethodTotals& method = m.method == method_bank() ? r.bank : m.method == method_wallet() ? r.wallet : r.cash;
        (m.is_in() ? r.total.in : r.total.out) += m.so_tien;
        (m.is_in() ? method.in : method.out) += m.so_tien;
    }
    return r;
}

QStringList movement_headings() { return {"ID", "Ngày", "Loại", "Số tiền", "Phương thức", "Nguồn", "Ghi chú"}; }

QStringList movement_row_texts(const Movement& m) {
    // Columns follow movement_headings order; loai is shown through cash_type_text.
    return {QString::number(m.id), m.ngay, cash_type_text(m.loai), format_money(m.so_tien), m.method, m.source, m.note};
}

QString reconciliation_status(const Reconciliation& r) {
    // The difference is net(), total in minus total out.
    return QStringLiteral("🔍 Đối soát: Thu %1 | Chi %2 | Chênh lệch %3")
        .arg(format_money(r.total.in), format_money(r.total.out), format_money(r.total.net()));
}

QString reconciliation_csv_file_name(const QDate& today) {
    return "doi_soat_" + iso_date(today) + ".csv";
}

}  // namespace kova
