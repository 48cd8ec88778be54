/*
 * Builds the cash book from the thu_chi rows: a filtered day range with totals and a running
 * balance, display and CSV texts, date presets, entries by hand, and a printable receipt.
 * CashPager's constructor turns the filter into bound values and computes the opening balance
 * (every row before the first day) and the range totals. next() then reads pages in (ngay, id)
 * order, adding each row to the running balance, so pages must be taken in order from one pager.
 * load_cash_book reads everything as one page. Entries by hand pass checked before any transaction
 * opens.
 */
#include "core/ledgers/cashbook.h"

#include <cmath>
#include <limits>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/dialect.h"
#include "core/store/money.h"
#include "core/store/text_fold.h"
#include "core/trading/invoice_html.h"
#include "core/trading/cart.h"

namespace kova {
namespace {

// Choosing this leaves the type filter empty, as does any choice other than the two below.
const QString TYPE_ALL = QStringLiteral("Tất cả");
const QString TYPE_IN = QStringLiteral("📥 Thu");
const QString TYPE_OUT = QStringLiteral("📤 Chi");

// Signed amount of a stored row: 'thu' adds, anything else takes away.
constexpr const char* SIGNED = "CASE WHEN loai = 'thu' THEN COALESCE(so_tien, 0) ELSE -COALESCE(so_tien, 0) END";

}  // namespace

const QStringList& cash_type_choices() {
    static const QStringList choices{TYPE_ALL, TYPE_IN, TYPE_OUT};
    return choices;
}

// Day ranges are compared as text (every stored day starts with YYYY-MM-DD), so the day index
// serves both the range and the order.
CashPager::CashPager(const CashFilter& filter) {
    // Blank fields mean today: both blank give from_ today and to_next_ tomorrow, so only today's
    // rows.
    const QDate from = typed_day_or_today(filter.from);
    const QDate to = typed_day_or_today(filter.to);
    from_ = iso_date(from);
    // The last day is inclusive because the bound is the next day compared with <: "2025-03-31
    // 18:00" sorts before "2025-04-01".
    to_next_ = iso_date(to.addDays(1));
    if (filter.type_choice == TYPE_IN) type_ = QStringLiteral("thu");
    else if (filter.type_choice == TYPE_OUT) type_ = QStringLiteral("chi");
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        // The search placeholder is ?4, the number bind() uses for pattern_.
        const TextMatch match = fold_match_sql({"ghi_chu", "nguon"}, search, "?4");
        match_sql_ = match.sql;
        pattern_ = match.pattern;
    }

    auto db = get_db();
    {
        // The opening balance is the signed sum of all rows before the first day, each rounded
        // before summing; rows whose day cannot be read are left out.
        sql::Statement q(db, "SELECT COALESCE(SUM(" + sql::dialect::round_whole(db->backend(), SIGNED) +
                                 "), 0) FROM thu_chi WHERE ngay < ? AND " + sql::dialect::day_of(db->backend(), "ngay") +
                                 " IS NOT NULL");
        bind_text(q, 1, from_);
        q.executeStep();
        totals_.opening = round_dong(real_or_zero(q.getColumn(0)));
    }
    const std::string rounded = sql::dialect::round_whole(db->backend(), "COALESCE(so_tien, 0)");
    // Count and totals over the same WHERE as the pages; any type other than 'thu' counts as money
    // out, as in SIGNED.
    sql::Statement q(db, "SELECT COUNT(*), COALESCE(SUM(CASE WHEN loai = 'thu' THEN " + rounded + " END), 0), " +
                             "COALESCE(SUM(CASE WHEN loai = 'thu' THEN 0 ELSE " + rounded + " END), 0) " +
                             "FROM thu_chi WHERE " + where().toStdString());
    bind(q);
    q.executeStep();
    totals_.count = q.getColumn(0).getInt64();
    totals_.total_in = round_dong(real_or_zero(q.getColumn(1)));
    totals_.total_out = round_dong(real_or_zero(q.getColumn(2)));
    // The running balance starts at the opening; next() advances it row by row.
    balance_ = totals_.opening;
}

QString CashPager::where() const {
    // A day DATE() cannot read is in no range and not in the opening balance.
    QString sql = QStringLiteral("ngay >= ?1 AND ngay < ?2 AND DATE(ngay) IS NOT NULL");
    if (!type_.isEmpty()) sql += QStringLiteral(" AND loai = ?3");
    if (!match_sql_.isEmpty()) sql += " AND " + match_sql_;
    return sql;
}

void CashPager::bind(sql::Statement& q) const {
    bind_text(q, 1, from_);
    bind_text(q, 2, to_next_);
    if (!type_.isEmpty()) bind_text(q, 3, type_);
    if (!match_sql_.isEmpty()) bind_text(q, 4, pattern_);
}

std::vector<CashRow> CashPager::next(int limit) {
    std::vector<CashRow> rows;
    // A non-positive limit returns nothing without ending the pager.
    if (done_ || limit <= 0) return rows;
    QString sql = "SELECT id, ngay, COALESCE(loai, ''), so_tien, COALESCE(nguon, ''), COALESCE(ghi_chu, '') "
                  "FROM thu_chi WHERE " + where();
    // After a page the range starts at its last day (rows of that same day only past its last id).
    if (started_) sql += QStringLiteral(" AND (ngay > ?1 OR id > ?5)");
    sql += QStringLiteral(" ORDER BY ngay, id LIMIT ?6");
    auto db = get_db();
    sql::Statement q(db, sql.toStdString());
    bind(q);
    if (started_) {
        bind_text(q, 1, last_day_);
        q.bind(5, static_cast<int64_t>(last_id_));
    }
    q.bind(6, limit);
    // The reservation is capped by the range's row count.
    rows.reserve(size_t(std::min<qsizetype>(limit, totals_.count)));
    while (q.executeStep()) {
        CashRow r;
        r.id = q.getColumn(0).getInt64();
        r.ngay = qtext(q.getColumn(1));
        r.loai = qtext(q.getColumn(2));
        r.so_tien = round_dong(real_or_zero(q.getColumn(3)));
        r.nguon = qtext(q.getColumn(4));
        r.ghi_chu = qtext(q.getColumn(5));
        // Each row stores the balance after it, moved in or out by its rounded amount.
        balance_ += r.is_in() ? r.so_tien : -r.so_tien;
        r.balance = balance_;
        rows.push_back(std::move(r));
    }
    // A short page ends the pager; a page that exactly fills the limit does not, so one more call
    // returns empty and ends it.
    if (int(rows.size()) < limit) done_ = true;
    if (!rows.empty()) {
        started_ = true;
        last_day_ = rows.back().ngay;
        last_id_ = rows.back().id;
    }
    return rows;
}

CashBook load_cash_book(const CashFilter& filter) {
    CashPager pager(filter);
    CashBook book;
    static_cast<CashTotals&>(book) = pager.totals();
    // Asking for count + 1 rows makes the single page short, so the pager ends: with 10 rows it
    // asks for 11.
    book.rows = pager.next(int(std::min<qsizetype>(pager.totals().count + 1, std::numeric_limits<int>::max())));
    return book;
}

// Any stored type other than 'thu' displays as money out.
QString cash_type_text(const QString& loai) { return loai == u"thu" ? TYPE_IN : TYPE_OUT; }

QStringList cash_headings() { return {"ID", "Ngày", "Loại", "Số tiền", "Nguồn", "Ghi chú", "Số dư"}; }

// The texts are in the order of cash_headings.
QStringList cash_row_texts(const CashRow& r) {
    return {QString::number(r.id), r.ngay,    cash_type_text(r.loai),  format_money(r.so_tien),
            r.nguon,               r.ghi_chu, format_money(r.balance)};
}

QString cash_summary(const CashTotals& b) {
    return QStringLiteral("📊 %1 giao dịch | Số dư đầu: %2 | Thu: %3 | Chi: %4 | Số dư cuối: %5")
        .arg(QString::number(b.count), format_money(b.opening), format_money(b.total_in),
             format_money(b.total_out), format_money(b.closing()));
}

QString cash_csv_file_name(const QDate& today) { return "so_quy_" + iso_date(today) + ".csv"; }

// Each preset's range runs up to today: with t = 2025-03-31, "7 ngày" starts on 2025-03-25, seven
// days inclusive.
std::vector<CashPreset> cash_presets(const QDate& t) {
    return {{QStringLiteral("Hôm nay"), t},
            {QStringLiteral("7 ngày"), t.addDays(-6)},
            {QStringLiteral("30 ngày"), t.addDays(-29)},
            {QStringLiteral("Tháng này"), QDate(t.year(), t.month(), 1)}};
}

// ---------------------------------------------------------------- entries by hand

const QStringList& cash_source_choices() {
    static const QStringList choices{"ban_hang", "nhap_hang", "thu_no", "tra_no", "khac"};
    return choices;
}

namespace {

struct CheckedEntry {
    QString loai, ngay, nguon, ghi_chu;
    double amount = 0;
    PayMethod method = PayMethod::Cash;
};

// Checks run in this order: amount parses, rounded amount above zero, type, then the date, which
// can throw its own refusal.
CheckedEntry checked(const CashEntryInput& in) {
    CheckedEntry e;
    const auto amount = parse_number(in.amount_text, 0.0);
    if (!amount) throw UserError("Lỗi", "⚠️ Số tiền không hợp lệ!");
    e.amount = round_dong(*amount);
    // Written as !(x > 0) so that a NaN amount is refused too.
    if (!(e.amount > 0)) throw UserError("Lỗi", "⚠️ Số tiền phải > 0!");
    e.loai = in.loai.trimmed();
    if (e.loai != u"thu" && e.loai != u"chi") throw UserError("Lỗi", "⚠️ Loại phải là thu hoặc chi!");
    // A blank date becomes today.
    e.ngay = iso_date(typed_day_or_today(in.ngay));
    e.nguon = in.nguon.trimmed();
    e.ghi_chu = in.ghi_chu.trimmed();
    e.method = in.method;
    return e;
}

// A row by hand always names its method, cash included: only rows older than methods are left
// to the rule that reads the source.
void bind_entry(sql::Statement& q, const CheckedEntry& e) {
    // Placeholders 1 to 6 follow the column order shared by the INSERT and the UPDATE; the UPDATE
    // adds the id as 7.
    bind_text(q, 1, e.loai);
    q.bind(2, e.amount);
    bind_text(q, 3, e.ngay);
    bind_text(q, 4, e.nguon);
    bind_text(q, 5, e.ghi_chu);
    bind_text(q, 6, pay_method_code(e.method));
}

}  // namespace

CashSaved add_cash_entry(const CashEntryInput& in) {
    const CheckedEntry e = checked(in);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement ins(db, "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu, phuong_thuc) VALUES (?, ?, ?, ?, ?, ?)");
    bind_entry(ins, e);
    ins.exec();
    // The new row id is read inside the transaction, before commit.
    CashSaved s{db.getLastInsertRowid(), e.loai, e.amount, {}};
    tx.commit();
    s.status = "✅ Đã thêm giao dịch " + e.loai + ": " + format_money(e.amount);
    return s;
}

CashSaved update_cash_entry(qint64 id, const CashEntryInput& in) {
    const CheckedEntry e = checked(in);
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement up(db, "UPDATE thu_chi SET loai = ?, so_tien = ?, ngay = ?, nguon = ?, ghi_chu = ?, phuong_thuc = ? "
                             "WHERE id = ?");
    bind_entry(up, e);
    up.bind(7, static_cast<int64_t>(id));
    // No row with that id means no change, and the refusal is thrown before commit.
    if (up.exec() == 0) throw UserError("Lỗi", "❌ Không tìm thấy giao dịch!");
    tx.commit();
    return {id, e.loai, e.amount, QStringLiteral("✅ Đã sửa giao dịch ID=%1").arg(id)};
}

std::optional<CashEntryInput> cash_entry(qint64 id) {
    auto db = get_db();
    sql::Statement q(db, "SELECT COALESCE(loai, ''), COALESCE(ngay, ''), so_tien, COALESCE(nguon, ''), "
                            "COALESCE(ghi_chu, ''), COALESCE(phuong_thuc, '') FROM thu_chi WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    if (!q.executeStep()) return std::nullopt;
    CashEntryInput in;
    in.loai = qtext(q.getColumn(0));
    in.ngay = qtext(q.getColumn(1));
    // The amount is truncated toward zero for the form: 1500.7 becomes "1500".
    in.amount_text = QString::number(static_cast<qint64>(std::trunc(real_or_zero(q.getColumn(2)))));
    in.nguon = qtext(q.getColumn(3));
    in.ghi_chu = qtext(q.getColumn(4));
    // The stored method may be empty, so the source is passed along with it to choose the method.
    in.method = method_of_cash_row(in.nguon, qtext(q.getColumn(5)));
    return in;
}

QString cash_delete_question(const QString& id, const QString& note, const QString& amount) {
    return QStringLiteral("Xóa giao dịch ID=%1?\n%2\n%3").arg(id, note, amount);
}

bool delete_cash_entry(qint64 id) {
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement del(db, "DELETE FROM thu_chi WHERE id = ?");
    del.bind(1, static_cast<int64_t>(id));
    // False when no row had that id.
    const bool gone = del.exec() > 0;
    tx.commit();
    return gone;
}

QString cash_receipt_html(const QStringList& row, const std::map<QString, QString>& shop, const QDateTime& printed_at) {
    // The row holds display texts, so a receipt is told apart by "Thu" in the type text, which the
    // in-type text contains and the out-type text lacks.
    const bool receipt = row.value(2).contains(QStringLiteral("Thu"));
    const QString color = receipt ? QStringLiteral("#059669") : QStringLiteral("#dc2626");
    // Every row cell and shop field is escaped; a missing index or key gives an empty text.
    auto cell = [&](int i) { return html_escape(row.value(i)); };
    auto info = [&](const char* key) { return html_escape(shop.count(key) ? shop.at(key) : QString()); };
    auto tr = [](const QString& label, const QString& value) {
        return QStringLiteral("<tr><td class=\"l\">%1</td><td>%2</td></tr>\n").arg(label, value);
    };

    // arg replaces every %1, so the colour reaches both the heading and the amount.
    QString h = QStringLiteral(
                    "<!DOCTYPE html>\n<html lang=\"vi\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Phiếu thu/chi</title>\n"
                    "<style>\n@page { size: A5; margin: 5mm; }\n"
                    "body { font-family: 'Segoe UI', sans-serif; padding: 10px; margin: 0; color: #1e293b; }\n"
                    ".sheet { max-width: 380px; margin: 0 auto; border: 1px solid #e2e8f0; padding: 15px; }\n"
                    "h1 { text-align: center; color: %1; font-size: 20px; margin: 0 0 8px; }\n"
                    ".shop { text-align: center; font-size: 10px; color: #94a3b8; margin-bottom: 10px; }\n"
                    "table { width: 100%; font-size: 11px; border-collapse: collapse; }\n"
                    "td { padding: 4px 0; }\n"
                    "td.l { font-weight: bold; width: 100px; }\n"
                    ".amount { font-size: 18px; font-weight: bold; color: %1; }\n"
                    ".sign { display: flex; justify-content: space-between; font-size: 10px; margin-top: 20px; }\n"
                    ".sign div { text-align: center; }\n"
                    ".footer { text-align: center; font-size: 9px; color: #94a3b8; border-top: 1px solid #e2e8f0; "
                    "margin-top: 15px; padding-top: 8px; }\n"
                    "</style>\n</head>\n<body onload=\"window.print()\">\n<div class=\"sheet\">\n")
                    .arg(color);
    h += QStringLiteral("<h1>%1</h1>\n").arg(receipt ? QStringLiteral("🧾 PHIẾU THU") : QStringLiteral("🧾 PHIẾU CHI"));
    h += QStringLiteral("<div class=\"shop\">%1<br>%2 | %3</div>\n")
             .arg(info("ten_cua_hang"), info("dia_chi"), info("dien_thoai"));
    h += QStringLiteral("<table>\n");
    // The date shown is the printing day, not the row's day.
    h += tr(QStringLiteral("Ngày:"), printed_at.date().toString(QStringLiteral("dd/MM/yyyy")));
    h += tr(QStringLiteral("Mã GD:"), cell(0));
    h += tr(QStringLiteral("Loại:"), cell(2));
    h += tr(QStringLiteral("Số tiền:"), QStringLiteral("<span class=\"amount\">%1</span>").arg(cell(3)));
    h += tr(QStringLiteral("Nguồn:"), cell(4));
    h += tr(QStringLiteral("Ghi chú:"), cell(5));
    h += tr(QStringLiteral("Số dư:"), cell(6));
    h += QStringLiteral("</table>\n");
    h += QStringLiteral(
        "<div class=\"sign\"><div>Người nộp/nhận<br><br><br>................</div>"
        "<div>Kế toán<br><br><br>................</div></div>\n");
    h += QStringLiteral("<div class=\"footer\">🙏 %1<br>In: %2</div>\n")
             .arg(info("footer"), printed_at.toString(QStringLiteral("HH:mm dd/MM/yyyy")));
    h += QStringLiteral("</div>\n</body>\n</html>\n");
    return h;
}

}  // namespace kova
