/*
 * Reads the cong_no debt rows of one side, customers or suppliers, by joining them to that side's
 * partner table, and turns them into the list texts, the summary and the receipt page. The
 * DebtSide table supplies the table, column and cash-book names for each DebtKind, and every SQL
 * text here is built from those fixed names. Filtering runs in memory on rows already loaded.
 * repay_debt re-reads the debt inside a write transaction, then updates the debt, adds one cash
 * entry and moves the matching invoice's paid amount before it commits.
 */
#include "core/ledgers/debts.h"

#include <cmath>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/dialect.h"
#include "core/trading/posting_rows.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/text_fold.h"
#include "core/trading/invoice_html.h"
#include "core/trading/cart.h"

namespace kova {
namespace {

// Per-side names that are spliced straight into SQL text: the cong_no.loai value, the partner
// table and its name column, the invoice table, and the cash-book type and source used for
// repayments.
struct DebtSide {
    const char* loai;
    const char* partner_table;
    const char* partner_name;
    const char* invoice_table;  // the invoices whose debts carry this loai
    const char* cash_kind;
    const char* cash_source;
};

// Any kind other than Customer gets the supplier names.
const DebtSide& side(DebtKind kind) {
    static const DebtSide customer{"khach_hang", "khach_hang", "ten_kh", "hoa_don_xuat", "thu", "thu_no"};
    static const DebtSide supplier{"nha_cung_cap", "nha_cung_cap", "ten_ncc", "hoa_don_nhap", "chi", "tra_no"};
    return kind == DebtKind::Customer ? customer : supplier;
}

bool customer(DebtKind kind) { return kind == DebtKind::Customer; }

// Both the first status choice and the value filter_debts treats as "keep every row", so the two
// stay in step.
const QString STATUS_ALL = QStringLiteral("Tất cả");

}  // namespace

namespace {

// Every debt of the kind, or the one with that id.
std::vector<DebtRow> read_debts(sql::Database& db, DebtKind kind, std::optional<qint64> id = std::nullopt) {
    const DebtSide& s = side(kind);
    // The LEFT JOIN keeps debts whose partner row is gone. With an id there is no ORDER BY;
    // without one, trang_thai sorts as text, so the groups come in the order chua_tra, da_tra,
    // dang_tra.
    sql::Statement q(db, std::string("SELECT d.id, d.doi_tac_id, d.so_tien, d.da_tra, COALESCE(d.ngay_phat_sinh, ''), "
                                        "COALESCE(d.trang_thai, ''), COALESCE(d.ghi_chu, ''), p.") +
                                s.partner_name + ", COALESCE(p.sdt, ''), p.id FROM cong_no d LEFT JOIN " +
                                s.partner_table + " p ON p.id = d.doi_tac_id WHERE d.loai = ?1 " +
                                (id ? "AND d.id = ?2" : "ORDER BY d.trang_thai ASC, d.ngay_phat_sinh DESC"));
    q.bind(1, s.loai);
    // ?2 exists in the SQL only when an id was given, so it is bound only then.
    if (id) q.bind(2, static_cast<int64_t>(*id));
    std::vector<DebtRow> rows;
    while (q.executeStep()) {
        DebtRow r;
        r.id = q.getColumn(0).getInt64();
        r.doi_tac_id = q.getColumn(1).getInt64();
        // A NULL amount reads as 0, and both amounts are rounded to whole đồng before remaining()
        // subtracts them.
        r.so_tien = round_dong(real_or_zero(q.getColumn(2)));
        r.da_tra = round_dong(real_or_zero(q.getColumn(3)));
        r.ngay_phat_sinh = qtext(q.getColumn(4));
        r.trang_thai = qtext(q.getColumn(5));
        r.ghi_chu = qtext(q.getColumn(6));
        // Partner presence is judged by p.id (column 9), not by the name column, so a partner with
        // a NULL name still counts as found.
        const bool partner_found = !q.getColumn(9).isNull();
        r.ten = partner_found ? qtext(q.getColumn(7)) : QStringLiteral("?");
        r.sdt = partner_found ? qtext(q.getColumn(8)) : QString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// The stored debt of the kind with that id; gone: "Lỗi" / "❌ Không tìm thấy khoản nợ!".
DebtRow stored_debt(sql::Database& db, DebtKind kind, qint64 id) {
    std::vector<DebtRow> rows = read_debts(db, kind, id);
    if (rows.empty()) throw UserError("Lỗi", "❌ Không tìm thấy khoản nợ!");
    return rows.front();
}

void refuse_settled(const DebtRow& d) {
    // `<= 0` also refuses rows that are overpaid, not just those paid exactly in full.
    if (d.remaining() <= 0) throw UserError("✅", "Khoản này đã trả đủ!");
}

}  // namespace

DebtRow debt_to_repay(DebtKind kind, qint64 debt_id) {
    auto db = get_db();
    DebtRow d = stored_debt(db, kind, debt_id);
    refuse_settled(d);
    return d;
}

std::vector<DebtRow> load_debts(DebtKind kind) {
    auto db = get_db();
    return read_debts(db, kind);
}

DebtLists load_debt_lists() {
    auto db = get_db();
    // The two reads share one transaction so both lists reflect the same state of the store.
    // Nothing is written, so the commit only ends it.
    sql::Transaction snapshot(db);
    DebtLists lists{read_debts(db, DebtKind::Customer), read_debts(db, DebtKind::Supplier)};
    snapshot.commit();
    return lists;
}

// ---------------------------------------------------------------- filter and texts

const QStringList& debt_status_choices() {
    static const QStringList choices{STATUS_ALL, "⚠️ Chưa trả", "🟡 Đang trả", "✅ Đã trả"};
    return choices;
}

QString debt_status_text(const QString& trang_thai) {
    if (trang_thai == u"chua_tra") return QStringLiteral("⚠️ Chưa trả");
    if (trang_thai == u"dang_tra") return QStringLiteral("🟡 Đang trả");
    if (trang_thai == u"da_tra") return QStringLiteral("✅ Đã trả");
    return trang_thai;
}

QString debt_status_color(const QString& trang_thai) {
    if (trang_thai == u"chua_tra") return QStringLiteral("danger");
    if (trang_thai == u"dang_tra") return QStringLiteral("warning");
    return QStringLiteral("success");
}

std::vector<DebtRow> filter_debts(const std::vector<DebtRow>& rows, const QString& search, const QString& status_choice) {
    const TextQuery query(search);
    // An empty choice behaves like "Tất cả".
    const bool all = status_choice.isEmpty() || status_choice == STATUS_ALL;
    std::vector<DebtRow> out;
    for (const DebtRow& r : rows) {
        // The comparison is on display text. An unknown trang_thai is shown as itself, so such a
        // row is kept only when the choice equals that raw value.
        if (!all && debt_status_text(r.trang_thai) != status_choice) continue;
        // A row is kept when either the partner name or the note matches; an empty query keeps
        // every row.
        if (!query.empty() && !query.matches(r.ten) && !query.matches(r.ghi_chu)) continue;
        out.push_back(r);
    }
    return out;
}

QStringList debt_headings(DebtKind kind) {
    const bool c = customer(kind);
    // Nine headings, in the same order as the cells of debt_row_texts.
    return {"ID",      c ? "Khách hàng" : "Nhà cung cấp", "SĐT",        "Số tiền nợ", c ? "Đã thu" : "Đã trả",
            "Còn nợ", "Ngày PS",                          "Trạng thái", "Ghi chú"};
}

QStringList debt_row_texts(const DebtRow& r) {
    return {QString::number(r.id),     r.ten,
            r.sdt,                     format_money(r.so_tien),
            format_money(r.da_tra),    format_money(r.remaining()),
            r.ngay_phat_sinh,          debt_status_text(r.trang_thai),
            r.ghi_chu};
}

QString debt_summary(DebtKind kind, const std::vector<DebtRow>& rows) {
    // Sums over the rows given, which may be a filtered list. Example: rows 100000/30000 and
    // 50000/50000 give a total of 150000, paid 80000, owed 70000.
    double total = 0, paid = 0;
    for (const DebtRow& r : rows) {
        total += r.so_tien;
        paid += r.da_tra;
    }
    const bool c = customer(kind);
    // Each single-argument .arg replaces the lowest placeholder left: %1 takes the icon, then %2
    // takes the count, and the four-argument call fills %3 through %6 in order.
    return QStringLiteral("%1 %2 khoản | Tổng nợ: %3 | %4: %5 | Còn nợ: %6")
        .arg(c ? QStringLiteral("👥") : QStringLiteral("🚚"))
        .arg(rows.size())
        .arg(format_money(total), c ? QStringLiteral("Đã thu") : QStringLiteral("Đã trả"), format_money(paid),
             format_money(total - paid));
}

// ---------------------------------------------------------------- repayment

QString debt_no_selection_text(DebtKind kind) {
    return customer(kind) ? QStringLiteral("⚠️ Chọn 1 khoản nợ cần thu!") : QStringLiteral("⚠️ Chọn 1 khoản nợ cần trả!");
}

RepaymentTexts repayment_texts(DebtKind kind, const QString& name, double remaining) {
    const bool c = customer(kind);
    RepaymentTexts t;
    t.title = (c ? QStringLiteral("💵 Thu nợ - ") : QStringLiteral("💵 Trả nợ - ")) + name;
    t.heading = c ? QStringLiteral("💵 THU NỢ KHÁCH HÀNG") : QStringLiteral("💵 TRẢ NỢ NHÀ CUNG CẤP");
    t.heading_color = c ? QStringLiteral("success") : QStringLiteral("warning");
    t.partner = (c ? QStringLiteral("Khách hàng: ") : QStringLiteral("Nhà cung cấp: ")) + name;
    t.remaining = "Còn nợ: " + format_money(remaining);
    t.amount_label = c ? QStringLiteral("💰 Số tiền thu:") : QStringLiteral("💰 Số tiền trả:");
    // Truncates toward zero with no separators, so 150000.7 becomes "150000" and the field can be
    // parsed back.
    t.initial_amount = QString::number(static_cast<qint64>(std::trunc(remaining)));
    // The starting hint says 0 left because the amount field starts at the full remaining amount.
    t.first_hint = (c ? QStringLiteral("Sau thu: còn nợ ") : QStringLiteral("Sau trả: còn nợ ")) + format_money(0);
    return t;
}

std::optional<QString> repayment_hint(DebtKind kind, double remaining, const QString& amount_text) {
    // A nullopt result means the text is unreadable, and the caller keeps the previous hint. With
    // the 0.0 default, empty text counts as 0.
    const auto amount = parse_number(amount_text, 0.0);
    if (!amount) return std::nullopt;
    const bool c = customer(kind);
    // Rounding keeps floating-point noise from showing as a tiny debt. Example: remaining 100000
    // and typed 120000 give rest -20000, shown as change of 20000.
    const double rest = round_dong(remaining - *amount);
    if (rest > 0) return (c ? QStringLiteral("Sau thu: còn nợ ") : QStringLiteral("Sau trả: còn nợ ")) + format_money(rest);
    if (rest == 0) return c ? QStringLiteral("✅ Đã thu đủ") : QStringLiteral("✅ Đã trả đủ");
    return "💵 Tiền thừa: " + format_money(-rest);
}

namespace {

// The invoice a debt note names: "HĐ {ma_hd}" exactly, as the postings write it.
QString invoice_of_note(const QString& note) {
    static const QString prefix = QStringLiteral("HĐ ");
    // Only notes that start exactly with "HĐ " name an invoice. The rest of the note, trimmed, is
    // taken as ma_hd.
    return note.startsWith(prefix) ? note.mid(prefix.size()).trimmed() : QString();
}

// Moves the invoice's paid amount along with its debt, never past what the invoice is owed.
QString add_to_invoice_paid(sql::Database& db, const DebtSide& s, const QString& note, double booked) {
    const QString ma_hd = invoice_of_note(note);
    if (ma_hd.isEmpty()) return {};
    const sql::Backend b = db.backend();
    // Caps the paid amount at the invoice's rounded total plus tax. Example: total 500000, tax
    // 50000, paid 500000, booked 100000 gives 550000, not 600000.
    sql::Statement up(db, std::string("UPDATE ") + s.invoice_table + " SET da_thanh_toan = " +
                              sql::dialect::least(b, sql::dialect::round_whole(b, "COALESCE(tong_tien, 0) + COALESCE(tien_thue, 0)"),
                                                  "COALESCE(da_thanh_toan, 0) + ?") +
                              " WHERE ma_hd = ?");
    up.bind(1, booked);
    bind_text(up, 2, ma_hd);
    // Returns ma_hd only when some invoice row was updated; a note naming no stored invoice gives
    // an empty result.
    return up.exec() > 0 ? ma_hd : QString();
}

}  // namespace

RepaymentResult repay_debt(DebtKind kind, qint64 debt_id, const QString& name, const QString& amount_text,
                           PayMethod method) {
    // The amount is checked before the store is opened, so these refusals write nothing.
    const auto typed = parse_number(amount_text, 0.0);
    if (!typed) throw UserError("Lỗi", "⚠️ Số không hợp lệ!");
    const double amount = round_dong(*typed);
    // The negated form also refuses NaN, which fails every comparison.
    if (!(amount > 0)) throw UserError("Lỗi", "⚠️ Số tiền phải > 0!");

    const DebtSide& s = side(kind);
    auto db = get_db();
    WriteTx tx(db);
    // The debt is read again inside the transaction, so amounts from a stale list are never used.
    // Its refusals throw before any write.
    const DebtRow d = stored_debt(db, kind, debt_id);
    refuse_settled(d);
    const double so_tien = d.so_tien, da_tra = d.da_tra, remaining = d.remaining();
    const QString& note = d.ghi_chu;

    RepaymentResult r;
    // The booked amount is capped at what is still owed. Example: remaining 70000 and typed 100000
    // book 70000, and the new status is da_tra.
    r.booked = std::min(amount, remaining);
    const double new_paid = da_tra + r.booked;
    {
        sql::Statement up(db, "UPDATE cong_no SET da_tra = ?, trang_thai = ? WHERE id = ?");
        up.bind(1, new_paid);
        // Any payment short of so_tien leaves the status at dang_tra.
        up.bind(2, new_paid >= so_tien ? "da_tra" : "dang_tra");
        up.bind(3, static_cast<int64_t>(debt_id));
        up.exec();
    }
    const bool c = customer(kind);
    // The cash entry carries the capped amount, not the typed one, dated to today's local date and
    // tagged with the chosen method.
    posting::insert_cash_entry(db, s.cash_kind, r.booked, today_iso(), s.cash_source,
                      (c ? QStringLiteral("Thu nợ KH: ") : QStringLiteral("Trả nợ NCC: ")) + name + " - " + note, method);
    // Runs after the debt update and before the commit, so the invoice, the debt and the cash book
    // move together.
    r.ma_hd = add_to_invoice_paid(db, s, note, r.booked);
    tx.commit();
    // The message reports the booked amount, which can be less than what was typed.
    r.message = c ? "Đã thu " + format_money(r.booked) + " từ " + name : "Đã trả " + format_money(r.booked) + " cho " + name;
    return r;
}

// ---------------------------------------------------------------- clean-up, export, receipt

QString debt_cleanup_question(DebtKind kind) {
    return QStringLiteral("Xóa tất cả khoản công nợ %1 đã trả đủ?\nKhông thể hoàn tác!")
        .arg(customer(kind) ? QStringLiteral("KH") : QStringLiteral("NCC"));
}

int cleanup_settled_debts(DebtKind kind) {
    auto db = get_db();
    WriteTx tx(db);
    // Only rows whose stored status is 'da_tra' are deleted; a fully paid row carrying another
    // status stays.
    sql::Statement del(db, "DELETE FROM cong_no WHERE loai = ? AND trang_thai = 'da_tra'");
    del.bind(1, side(kind).loai);
    const int n = del.exec();
    tx.commit();
    return n;
}

QString debt_csv_file_name(DebtKind kind, const QDate& today) {
    return (customer(kind) ? QStringLiteral("cong_no_kh_") : QStringLiteral("cong_no_ncc_")) +
           iso_date(today) + QStringLiteral(".csv");
}

QStringList debt_csv_headings() {
    return {"ID", "Tên", "SĐT", "Số tiền nợ", "Đã thu/trả", "Còn nợ", "Ngày PS", "Trạng thái", "Ghi chú"};
}

QString debt_receipt_html(DebtKind kind, const QStringList& row, const std::map<QString, QString>& shop,
                          const QDateTime& printed_at) {
    const bool c = customer(kind);
    const QString label = c ? QStringLiteral("KHÁCH HÀNG") : QStringLiteral("NHÀ CUNG CẤP");
    const QString accent = c ? QStringLiteral("#059669") : QStringLiteral("#d97706");
    // row.value gives empty text for a missing index, so a short row prints blank cells instead of
    // failing.
    auto cell = [&](int i) { return html_escape(row.value(i)); };
    // A shop key that is missing prints as empty text.
    auto info = [&](const char* key) { return html_escape(shop.count(key) ? shop.at(key) : QString()); };
    auto tr = [](const QString& label, const QString& value, const QString& extra = {}) {
        return QStringLiteral("<tr%3><td class=\"l\">%1</td><td class=\"v\">%2</td></tr>\n").arg(label, value, extra);
    };

    QString h;
    // %2 appears several times; arg replaces every occurrence, so the heading and the total share
    // the side's accent colour.
    h += QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"vi\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Biên lai %1</title>\n<style>\n"
             "@page { size: A5; margin: 8mm; }\n"
             "body { font-family: 'Segoe UI', Arial, sans-serif; color: #1e293b; background: #ffffff; margin: 0; }\n"
             ".sheet { max-width: 400px; margin: 0 auto; padding: 15px; border: 1px solid #e2e8f0; }\n"
             "h1 { text-align: center; color: %2; font-size: 20px; margin: 0 0 8px; }\n"
             ".shop { text-align: center; font-size: 10px; color: #94a3b8; border-bottom: 1px solid #e2e8f0; "
             "padding-bottom: 8px; margin-bottom: 10px; }\n"
             ".info { font-size: 11px; margin: 4px 0; }\n"
             ".info b { display: inline-block; width: 90px; }\n"
             "table { width: 100%; border-collapse: collapse; font-size: 11px; margin-top: 10px; }\n"
             "td { padding: 5px 0; border-bottom: 1px solid #e2e8f0; }\n"
             "td.l { font-weight: bold; color: #64748b; width: 35%; }\n"
             "td.v { text-align: right; }\n"
             "tr.due td { color: #dc2626; }\n"
             "tr.due td.v { font-weight: bold; }\n"
             ".total { font-size: 16px; font-weight: bold; text-align: right; color: %2; margin: 12px 0; }\n"
             ".sign { display: flex; justify-content: space-between; font-size: 10px; margin-top: 20px; }\n"
             ".sign div { text-align: center; }\n"
             ".footer { text-align: center; font-size: 9px; color: #94a3b8; border-top: 1px solid #e2e8f0; "
             "margin-top: 15px; padding-top: 8px; }\n"
             "</style>\n</head>\n<body onload=\"window.print()\">\n<div class=\"sheet\">\n")
             .arg(html_escape(label), accent);
    h += QStringLiteral("<h1>%1</h1>\n").arg(c ? QStringLiteral("🧾 BIÊN LAI THU NỢ") : QStringLiteral("🧾 BIÊN LAI TRẢ NỢ"));
    h += QStringLiteral("<div class=\"shop\">%1<br>%2 | %3</div>\n")
             .arg(info("ten_cua_hang"), info("dia_chi"), info("dien_thoai"));
    h += QStringLiteral("<div class=\"info\"><b>Ngày:</b> %1</div>\n")
             .arg(printed_at.date().toString(QStringLiteral("dd/MM/yyyy")));
    // Cell indices follow debt_row_texts: 1 is the name, 3 to 8 are the amounts, date, status and
    // note. ID and phone are not printed.
    h += QStringLiteral("<div class=\"info\"><b>Đối tác:</b> %1</div>\n").arg(cell(1));
    h += QStringLiteral("<table>\n");
    h += tr(QStringLiteral("Tổng nợ:"), cell(3));
    h += tr(c ? QStringLiteral("Đã thu:") : QStringLiteral("Đã trả:"), cell(4));
    // The extra attribute marks this row with the "due" class so the styles show it in red.
    h += tr(QStringLiteral("Còn nợ:"), cell(5), QStringLiteral(" class=\"due\""));
    h += tr(QStringLiteral("Ngày PS:"), cell(6));
    h += tr(QStringLiteral("Trạng thái:"), cell(7));
    h += tr(QStringLiteral("Ghi chú:"), cell(8));
    h += QStringLiteral("</table>\n");
    // Repeats the remaining amount (cell 5) as the large total line.
    h += QStringLiteral("<div class=\"total\">%1 %2</div>\n").arg(c ? QStringLiteral("Còn phải thu:") : QStringLiteral("Còn phải trả:"), cell(5));
    h += QStringLiteral(
             "<div class=\"sign\"><div>%1<br><br><br>......................</div>"
             "<div>Người thu<br><br><br>......................</div></div>\n")
             .arg(c ? QStringLiteral("Người nộp") : QStringLiteral("Người nhận"));
    h += QStringLiteral("<div class=\"footer\">🙏 %1<br>In: %2</div>\n")
             .arg(info("footer"), printed_at.toString(QStringLiteral("HH:mm dd/MM/yyyy")));
    h += QStringLiteral("</div>\n</body>\n</html>\n");
    return h;
}

}  // namespace kova
