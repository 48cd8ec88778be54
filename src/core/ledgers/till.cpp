/*
 * Closes the till. read_shift takes the newest chot_ca row as the shift's start and sums the
 * drawer-cash thu_chi rows with a larger id. close_till checks the counted amount, opens a write
 * transaction and rereads the shift inside it. It refuses when the shift differs from the one the
 * caller was shown, otherwise it inserts a chot_ca row holding the id bounds and totals. The
 * expected call order is current_shift for the dialog, then close_till with that shift passed back
 * as seen. The other functions convert note counts between typed texts, a value-to-pieces map and
 * display text, and read and present stored closings.
 */
#include "core/ledgers/till.h"

#include <cmath>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/trading/cart.h"
#include "core/trading/invoice_html.h"
#include "core/trading/pay_method.h"

namespace kova {

void require_till_access(const std::optional<User>& user) {
    // Both a missing user and a user without 'ban' access are refused.
    if (!user || !can_access(user, QStringLiteral("ban")))
        throw UserError("Lỗi", "⛔ Tài khoản này không có quyền chốt ca!");
}

// The returned text is spliced into the SQL that read_shift builds.
QString drawer_cash_condition() { return sql_cash_row_condition(); }

namespace {

// Runs on the caller's connection, so inside close_till it reads within that write transaction.
TillShift read_shift(sql::Database& db) {
    TillShift s;
    // The newest closing by id: its den_thu_chi_id becomes this shift's lower bound and its
    // counted thuc_te becomes the opening.
    sql::Statement last(db, "SELECT id, COALESCE(ngay_gio, ''), COALESCE(den_thu_chi_id, 0), thuc_te "
                               "FROM chot_ca ORDER BY id DESC LIMIT 1");
    // With no closing yet, previous_id stays empty and the lower bound and opening stay 0, so
    // every drawer-cash row belongs to the first shift.
    if (last.executeStep()) {
        s.previous_id = last.getColumn(0).getInt64();
        s.previous_at = qtext(last.getColumn(1));
        s.after_cash_id = last.getColumn(2).getInt64();
        s.opening = round_dong(real_or_zero(last.getColumn(3)));
    }
    // A CASE without ELSE yields null for the other kind, which SUM skips; COALESCE gives 0 when
    // nothing matches. Example: thu 200,000, chi 50,000 and thu 10,000 give in 210,000, out 50,000
    // and COUNT 3.
    sql::Statement q(db, ("SELECT COALESCE(SUM(CASE WHEN loai = 'thu' THEN so_tien END), 0), "
                             "COALESCE(SUM(CASE WHEN loai = 'chi' THEN so_tien END), 0), COUNT(*), MAX(id) "
                             "FROM thu_chi WHERE id > ? AND (" +
                             drawer_cash_condition() + ")")
                                .toStdString());
    // Strict greater-than: the row at the previous upper bound belongs to the previous shift.
    q.bind(1, int64_t(s.after_cash_id));
    q.executeStep();
    s.cash_in = round_dong(real_or_zero(q.getColumn(0)));
    s.cash_out = round_dong(real_or_zero(q.getColumn(1)));
    s.entries = q.getColumn(2).getInt64();
    // MAX(id) is null for an empty shift. The upper bound then stays at the lower one, so the next
    // shift starts from the same point.
    s.upto_cash_id = q.getColumn(3).isNull() ? s.after_cash_id : q.getColumn(3).getInt64();
    return s;
}

// Checks run in order: negative pieces, blank text, unparsable text, negative amount, then
// disagreement with the note count.
double checked_counted(const TillClosingInput& in) {
    for (const auto& [value, pieces] : in.notes)
        if (pieces < 0) throw UserError("Lỗi", "⚠️ Số tiền không được âm!");
    // An all-zero note count counts as no note count.
    const bool counted_by_note = note_count_total(in.notes) > 0;
    const QString typed = in.counted_text.trimmed();
    // With blank text the note total is the count. With neither, the "Trống" refusal is thrown.
    if (typed.isEmpty()) {
        if (!counted_by_note) throw UserError("Trống", "⚠️ Nhập số tiền đếm được trong két!");
        return note_count_total(in.notes);
    }
    const auto amount = parse_number(typed);
    if (!amount) throw UserError("Lỗi", "⚠️ Số tiền không hợp lệ!");
    // The typed amount is rounded before comparison. Example: "150000" against 100,000×1 +
    // 50,000×1 passes; against 100,000×1 alone it is refused.
    const double counted = round_dong(*amount);
    if (counted < 0) throw UserError("Lỗi", "⚠️ Số tiền không được âm!");
    if (counted_by_note && counted != note_count_total(in.notes))
        throw UserError("Lỗi", QStringLiteral("⚠️ Số tiền nhập (%1) khác tổng đếm theo mệnh giá (%2)!")
                                   .arg(format_money(counted), format_money(note_count_total(in.notes))));
    return counted;
}

// Column order must match the SELECT in list_closings. Stored amounts are taken as they are,
// without rounding.
TillClosing read_closing(sql::Statement& q) {
    TillClosing c;
    c.id = q.getColumn(0).getInt64();
    c.ngay_gio = qtext(q.getColumn(1));
    c.nguoi = qtext(q.getColumn(2));
    c.ho_ten = qtext(q.getColumn(3));
    c.opening = real_or_zero(q.getColumn(4));
    c.cash_in = real_or_zero(q.getColumn(5));
    c.cash_out = real_or_zero(q.getColumn(6));
    c.expected = real_or_zero(q.getColumn(7));
    c.counted = real_or_zero(q.getColumn(8));
    c.difference = real_or_zero(q.getColumn(9));
    c.note_count = qtext(q.getColumn(10));
    c.ghi_chu = qtext(q.getColumn(11));
    return c;
}

}  // namespace

TillShift current_shift() {
    auto db = get_db();
    return read_shift(db);
}

const std::vector<int>& till_note_values() {
    // The order fixes which typed text belongs to which note and the order of note_count_text.
    static const std::vector<int> values{500000, 200000, 100000, 50000, 20000, 10000, 5000, 2000, 1000};
    return values;
}

double note_count_total(const NoteCount& count) {
    double total = 0;
    // Example: 500,000×2 + 10,000×3 totals 1,030,000.
    for (const auto& [value, pieces] : count) total += double(value) * double(pieces);
    return total;
}

NoteCount note_count_from_texts(const QStringList& pieces) {
    NoteCount count;
    const std::vector<int>& values = till_note_values();
    // Texts beyond the nine notes are ignored; missing trailing texts leave those notes out,
    // counting 0.
    for (qsizetype i = 0; i < pieces.size() && i < qsizetype(values.size()); ++i) {
        const auto n = parse_whole(pieces[i], 0);
        // Text that does not parse, or parses negative, is refused; the count then has to pass
        // check_quantity as well.
        if (!n || *n < 0) throw UserError("Lỗi", "⚠️ Số tờ phải là số nguyên ≥ 0!");
        check_quantity(*n);
        // Zero counts are not stored, so the map holds only notes actually counted.
        if (*n > 0) count[values[size_t(i)]] = *n;
    }
    return count;
}

QString note_count_text(const NoteCount& count) {
    QStringList parts;
    // Walks the fixed note values, not the map, so keys outside that list never appear and the
    // largest note comes first.
    for (int value : till_note_values()) {
        const auto it = count.find(value);
        if (it == count.end() || it->second <= 0) continue;
        // chopped(4) drops the last four characters of format_money's text, giving entries such as
        // "10,000 × 3".
        parts << QStringLiteral("%1 × %2").arg(format_money(value).chopped(4)).arg(it->second);
    }
    return parts.join(QStringLiteral("; "));
}

TillClosing close_till(const std::optional<User>& user, const TillClosingInput& in) {
    // Both checks come before any database access, so these refusals touch nothing.
    require_till_access(user);
    const double counted = checked_counted(in);

    auto db = get_db();
    WriteTx tx(db);
    // The shift is reread after the transaction opens, so the comparison and the insert see the
    // same state.
    const TillShift shift = read_shift(db);
    // The defaulted == compares every field: the previous closing, the bounds, opening, sums and
    // entry count. A new cash row, a new closing or a changed amount makes it differ.
    if (!(shift == in.seen))
        throw UserError("Cảnh báo", "⚠️ Sổ quỹ vừa thay đổi!\nSố tiền dự kiến đã được tính lại, vui lòng kiểm tra rồi "
                                    "chốt ca lại.");
    TillClosing c;
    c.ngay_gio = now_iso();
    // user holds a value here; require_till_access threw otherwise.
    c.nguoi = user->username;
    c.ho_ten = user->ho_ten;
    c.opening = shift.opening;
    c.cash_in = shift.cash_in;
    c.cash_out = shift.cash_out;
    c.expected = shift.expected();
    c.counted = counted;
    // Example: expected 1,000,000 and counted 990,000 record -10,000.
    c.difference = counted - c.expected;
    c.note_count = note_count_text(in.notes);
    c.ghi_chu = in.note.trimmed();
    sql::Statement ins(db, "INSERT INTO chot_ca (ngay_gio, nguoi, ho_ten, tu_thu_chi_id, den_thu_chi_id, dau_ca, "
                              "tien_thu, tien_chi, du_kien, thuc_te, chenh_lech, dem_tien, ghi_chu) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bind_text(ins, 1, c.ngay_gio);
    bind_text(ins, 2, c.nguoi);
    bind_text(ins, 3, c.ho_ten);
    // The shift is stored as the id range (tu, den]. The next read_shift starts after
    // den_thu_chi_id.
    ins.bind(4, int64_t(shift.after_cash_id));
    ins.bind(5, int64_t(shift.upto_cash_id));
    ins.bind(6, c.opening);
    ins.bind(7, c.cash_in);
    ins.bind(8, c.cash_out);
    ins.bind(9, c.expected);
    ins.bind(10, c.counted);
    ins.bind(11, c.difference);
    bind_text(ins, 12, c.note_count);
    bind_text(ins, 13, c.ghi_chu);
    ins.exec();
    // The new id is taken before commit, on the same connection.
    c.id = db.getLastInsertRowid();
    tx.commit();
    return c;
}

std::vector<TillClosing> list_closings() {
    auto db = get_db();
    sql::Statement q(db, "SELECT id, COALESCE(ngay_gio, ''), COALESCE(nguoi, ''), COALESCE(ho_ten, ''), dau_ca, "
                            "tien_thu, tien_chi, du_kien, thuc_te, chenh_lech, COALESCE(dem_tien, ''), "
                            "COALESCE(ghi_chu, '') FROM chot_ca ORDER BY id DESC");
    std::vector<TillClosing> out;
    while (q.executeStep()) out.push_back(read_closing(q));
    return out;
}

QString difference_text(double difference) {
    // The sign is judged after round_dong, so the match case depends on the rounded value.
    const double d = round_dong(difference);
    if (d == 0) return QStringLiteral("0 VNĐ (khớp)");
    if (d > 0) return QStringLiteral("+%1 (thừa)").arg(format_money(d));
    return QStringLiteral("%1 (thiếu)").arg(format_money(d));
}

QStringList closing_headings() {
    return {"ID", "Thời gian", "Người chốt", "Đầu ca", "Thu", "Chi", "Dự kiến", "Thực đếm", "Chênh lệch"};
}

// Shows the full name, falling back to the username when that is empty.
QStringList closing_row_texts(const TillClosing& c) {
    return {QString::number(c.id),     c.ngay_gio,
            c.ho_ten.isEmpty() ? c.nguoi : c.ho_ten,
            format_money(c.opening),   format_money(c.cash_in),
            format_money(c.cash_out),  format_money(c.expected),
            format_money(c.counted),   difference_text(c.difference)};
}

QString closing_message(const TillClosing& c) {
    return QStringLiteral("✅ Đã chốt ca!\nDự kiến: %1\nThực đếm: %2\nChênh lệch: %3")
        .arg(format_money(c.expected), format_money(c.counted), difference_text(c.difference));
}

QString shift_report_html(const TillClosing& c, const std::map<QString, QString>& shop, const QDateTime& printed_at) {
    // A missing shop key gives an empty string; present values are HTML-escaped.
    auto info = [&](const char* key) { return html_escape(shop.count(key) ? shop.at(key) : QString()); };
    auto tr = [](const QString& label, const QString& value, const char* cls = "") {
        return QStringLiteral("<tr class=\"%3\"><td class=\"l\">%1</td><td class=\"r\">%2</td></tr>\n")
            .arg(label, value, QString::fromLatin1(cls));
    };
    // Green when the rounded difference is zero, red otherwise; it fills the %1 in the stylesheet
    // below.
    const QString diff_color = round_dong(c.difference) == 0 ? QStringLiteral("#059669") : QStringLiteral("#dc2626");
    // The onload handler opens the browser's print dialog as soon as the page loads.
    QString h = QStringLiteral(
                    "<!DOCTYPE html>\n<html lang=\"vi\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Báo cáo chốt ca</title>\n"
                    "<style>\n@page { size: A5; margin: 8mm; }\n"
                    "body { font-family: 'Segoe UI', sans-serif; margin: 0; color: #1e293b; }\n"
                    ".sheet { max-width: 420px; margin: 0 auto; padding: 12px; page-break-inside: avoid; }\n"
                    "h1 { text-align: center; font-size: 20px; margin: 0 0 6px; }\n"
                    ".shop { text-align: center; font-size: 10px; color: #64748b; margin-bottom: 10px; }\n"
                    "table { width: 100%; font-size: 12px; border-collapse: collapse; }\n"
                    "td { padding: 4px 0; border-bottom: 1px dotted #e2e8f0; }\n"
                    "td.l { font-weight: bold; } td.r { text-align: right; }\n"
                    "tr.big td { font-size: 15px; font-weight: bold; }\n"
                    "tr.diff td.r { color: %1; }\n"
                    ".sign { display: flex; justify-content: space-between; font-size: 10px; margin-top: 24px; }\n"
                    ".sign div { text-align: center; }\n"
                    ".footer { text-align: center; font-size: 9px; color: #94a3b8; margin-top: 14px; }\n"
                    "</style>\n</head>\n<body onload=\"window.print()\">\n<div class=\"sheet\">\n")
                    .arg(diff_color);
    h += QStringLiteral("<h1>🔒 BÁO CÁO CHỐT CA</h1>\n");
    h += QStringLiteral("<div class=\"shop\">%1<br>%2 | %3</div>\n")
             .arg(info("ten_cua_hang"), info("dia_chi"), info("dien_thoai"));
    h += QStringLiteral("<table>\n");
    // Ids and formatted amounts are inserted as they are; only texts from the store go through
    // html_escape.
    h += tr(QStringLiteral("Mã chốt ca:"), QString::number(c.id));
    h += tr(QStringLiteral("Thời gian:"), html_escape(c.ngay_gio));
    h += tr(QStringLiteral("Người chốt:"), html_escape(c.ho_ten.isEmpty() ? c.nguoi : c.ho_ten));
    h += tr(QStringLiteral("Tiền đầu ca:"), format_money(c.opening));
    h += tr(QStringLiteral("Tiền thu trong ca:"), format_money(c.cash_in));
    h += tr(QStringLiteral("Tiền chi trong ca:"), format_money(c.cash_out));
    h += tr(QStringLiteral("Tiền dự kiến:"), format_money(c.expected), "big");
    h += tr(QStringLiteral("Tiền thực đếm:"), format_money(c.counted), "big");
    h += tr(QStringLiteral("Chênh lệch:"), html_escape(difference_text(c.difference)), "big diff");
    // The note count and remark rows appear only when they have text.
    if (!c.note_count.isEmpty()) h += tr(QStringLiteral("Đếm theo mệnh giá:"), html_escape(c.note_count));
    if (!c.ghi_chu.isEmpty()) h += tr(QStringLiteral("Ghi chú:"), html_escape(c.ghi_chu));
    h += QStringLiteral("</table>\n");
    h += QStringLiteral(
        "<div class=\"sign\"><div>Thu ngân<br><br><br>................</div>"
        "<div>Quản lý<br><br><br>................</div></div>\n");
    // The print time uses HH:mm dd/MM/yyyy, unlike the stored ISO timestamp above it.
    h += QStringLiteral("<div class=\"footer\">In: %1</div>\n").arg(printed_at.toString(QStringLiteral("HH:mm dd/MM/yyyy")));
    h += QStringLiteral("</div>\n</body>\n</html>\n");
    return h;
}

}  // namespace kova
