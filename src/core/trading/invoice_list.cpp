/*
 * Builds the invoice list for sales or purchases. invoice_list_query turns a filter into one SQL
 * text with numbered text binds, list_invoices runs it and rounds the money columns into rows, and
 * the remaining functions turn those rows into table cells, a summary line, CSV lines and a file
 * name. ListFamily holds the table and column names that differ between the two kinds, so both
 * kinds share one query builder. preset_range supplies the date bounds that the preset buttons put
 * into a filter.
 */
#include "core/trading/invoice_list.h"

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/store/csv_writer.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/text_fold.h"

namespace kova {
namespace {

// These names are spliced into the SQL text rather than bound, so each one must stay a fixed
// literal; fallback is the partner shown when the invoice has no matching partner row.
struct ListFamily {
    const char* header;
    const char* partner_col;
    const char* partner_table;
    const char* partner_name;
    const char* fallback;  // SQL literal
    const char* date_col;
};

// Any kind other than Sales gets the purchase family.
const ListFamily& list_family(InvoiceKind kind) {
    static const ListFamily sales{"hoa_don_xuat", "kh_id", "khach_hang", "ten_kh", "'Khách lẻ'", "ngay_ban"};
    static const ListFamily purchase{"hoa_don_nhap", "ncc_id", "nha_cung_cap", "ten_ncc", "'?'", "ngay_nhap"};
    return kind == InvoiceKind::Sales ? sales : purchase;
}

// A money column as the postings read it: anything but a number counts 0.
QString amount(const char* column) {
    // The column name appears twice in the text; for example, a NULL or text tong_tien reads as 0,
    // so sums and comparisons never meet a non-number.
    return QStringLiteral("(CASE WHEN typeof(h.%1) IN ('integer', 'real') THEN h.%1 ELSE 0 END)")
        .arg(QLatin1String(column));
}

}  // namespace

// A remaining amount of zero or less counts as Paid; otherwise any positive paid amount gives
// Partial, and none gives Unpaid.
PayState InvoiceListRow::state() const {
    if (remaining() <= 0) return PayState::Paid;
    return paid > 0 ? PayState::Partial : PayState::Unpaid;
}

InvoiceListQuery invoice_list_query(InvoiceKind kind, const InvoiceListFilter& filter) {
    const ListFamily& f = list_family(kind);
    const QString search = filter.search.trimmed();
    const QString from_text = filter.from.trimmed();
    const QString to_text = filter.to.trimmed();
    // A blank bound gives an invalid QDate, which leaves that side of the range open.
    const QDate from = from_text.isEmpty() ? QDate() : checked_iso_date(from_text);
    const QDate to = to_text.isEmpty() ? QDate() : checked_iso_date(to_text);

    const QString date = QStringLiteral("h.") + QLatin1String(f.date_col);
    const QString partner = QStringLiteral("COALESCE(p.%1, %2)").arg(QLatin1String(f.partner_name), QString::fromUtf8(f.fallback));
    const QString payable = amount("tong_tien") + " + " + amount("tien_thue");
    const QString paid = amount("da_thanh_toan");

    QStringList where;
    QStringList binds;
    // Each call appends a value and returns its 1-based placeholder, so the first bind gives "?1";
    // placeholders therefore follow the order of binds.
    const auto bind = [&](const QString& value) {
        binds << value;
        return QStringLiteral("?%1").arg(binds.size());
    };
    if (!search.isEmpty()) {
        // The placeholder is named before the pattern exists, so it predicts the number bind hands
        // out next; the bind call must come straight after this one.
        const TextMatch match = fold_match_sql({"h.ma_hd", partner, "h.ghi_chu"}, search,
                                               QStringLiteral("?%1").arg(binds.size() + 1), Wildcards::Like);
        bind(match.pattern);
        where << match.sql;
    }
    // The plain text bounds let the date index narrow the rows; DATE() keeps the calendar-day
    // meaning for stored texts of any form it reads. A stored date-time starts with its day, so
    // for the forms the program writes both agree (23:59 on the "to" day is inside).
    if (from.isValid()) {
        // One value is bound once and used by both the raw text test and the DATE() test.
        const QString p = bind(iso_date(from));
        where << QStringLiteral("%1 >= %2 AND DATE(%1) >= %2").arg(date, p);
    }
    if (to.isValid()) {
        const QString p = bind(iso_date(to));
        where << QStringLiteral("DATE(%1) <= %2").arg(date, p);
        // For a "to" day D this adds a text test of "before D+1", which the date index can use,
        // next to DATE() ≤ D; in year 9999 the extra test is left out.
        if (to.year() < 9999) where << QStringLiteral("%1 < %2").arg(date, bind(iso_date(to.addDays(1))));
    }
    // Rounding to whole đồng keeps order, so the raw test passes every invoice that is open after
    // rounding and spares the exact test (the postings' own rounding) all settled ones.
    if (filter.unpaid_only)
        where << QStringLiteral("(%1) - %2 > 0 AND kova_round_dong(%1) - kova_round_dong(%2) > 0").arg(payable, paid);

    // The newest ids are picked first, so that ordering a long date range sorts ids, not whole
    // rows; the columns are read for those 200 only. Without a text to search the partner is not
    // needed for the pick, and a date range alone is answered from the date index.
    const QString header = QLatin1String(f.header);
    // The pick needs this join only when searching, because the search matches the partner name;
    // the outer select always joins to read that name.
    const QString join = QStringLiteral(" LEFT JOIN %1 p ON p.id = h.%2")
                             .arg(QLatin1String(f.partner_table), QLatin1String(f.partner_col));
    // The outer select's column order (id, number, date, partner, goods, VAT, rate, paid, note) is
    // the order list_invoices reads by index, and it must stay in step. The outer ORDER BY is
    // repeated because joining the picked ids does not keep their order.
    const QString sql =
        "WITH pick AS (SELECT h.id FROM " + header + " h" + (search.isEmpty() ? QString() : join) +
        (where.isEmpty() ? QString() : " WHERE " + where.join(" AND ")) + " ORDER BY h.id DESC LIMIT " +
        QString::number(INVOICE_LIST_LIMIT) + ") SELECT h.id, h.ma_hd, COALESCE(" + date + ", ''), " + partner + ", " +
        amount("tong_tien") + ", " + amount("tien_thue") + ", " + amount("thue_vat") + ", " + paid +
        ", COALESCE(h.ghi_chu, '') FROM pick JOIN " + header + " h ON h.id = pick.id" + join + " ORDER BY h.id DESC";
    // The SQL text and its binds are returned apart, and the caller binds every value as text.
    return {sql.toStdString(), binds};
}

std::vector<InvoiceListRow> list_invoices(InvoiceKind kind, const InvoiceListFilter& filter) {
    const InvoiceListQuery query = invoice_list_query(kind, filter);
    auto db = get_db();
    sql::Statement q(db, query.sql);
    // Bind indices are 1-based, matching the "?n" names that bind produced.
    for (int i = 0; i < query.binds.size(); ++i) bind_text(q, i + 1, query.binds[i]);

    std::vector<InvoiceListRow> rows;
    rows.reserve(INVOICE_LIST_LIMIT);
    while (q.executeStep()) {
        InvoiceListRow r;
        r.id = q.getColumn(0).getInt64();
        r.ma_hd = qtext(q.getColumn(1));
        r.ngay = qtext(q.getColumn(2));
        r.partner = qtext(q.getColumn(3));
        const double tong_tien = real_or_zero(q.getColumn(4));
        const double tien_thue = real_or_zero(q.getColumn(5));
        // The payable amount rounds the sum, not each part: 100.4 goods plus 0.4 VAT gives 101,
        // whereas rounding each part first would give 100.
        r.payable = round_dong(tong_tien + tien_thue);
        r.vat = round_dong(tien_thue);
        r.vat_rate = real_or_zero(q.getColumn(6));
        r.paid = round_dong(real_or_zero(q.getColumn(7)));
        r.ghi_chu = qtext(q.getColumn(8));
        rows.push_back(std::move(r));
    }
    return rows;
}

// ---------------------------------------------------------------- texts

QStringList invoice_list_headings(InvoiceKind kind) {
    // The heading order matches invoice_row_texts cell for cell; only the partner heading changes
    // with the kind.
    return {QStringLiteral("Mã HĐ"),      QStringLiteral("Ngày"),
            kind == InvoiceKind::Sales ? QStringLiteral("KH") : QStringLiteral("NCC"),
            QStringLiteral("Tổng tiền"),  QStringLiteral("VAT%"),
            QStringLiteral("Đã trả"),     QStringLiteral("Còn nợ"),
            QStringLiteral("Trạng thái"), QStringLiteral("Ghi chú")};
}

QString pay_state_text(PayState state) {
    switch (state) {
    case PayState::Paid: return QStringLiteral("✅ Đã TT");
    case PayState::Partial: return QStringLiteral("🟡 TT 1 phần");
    case PayState::Unpaid: return QStringLiteral("⚠️ Chưa TT");
    }
    // This is reached only for a value outside the three enumerators, and gives an empty text.
    return {};
}

// The cells hold rounded whole-đồng values, so Còn nợ is payable minus paid after both have been
// rounded.
QStringList invoice_row_texts(const InvoiceListRow& r) {
    return {r.ma_hd,
            r.ngay,
            r.partner,
            format_money(r.payable),
            vat_percent_text(r.vat_rate),
            format_money(r.paid),
            format_money(r.remaining()),
            pay_state_text(r.state()),
            r.ghi_chu};
}

// These totals cover only the listed rows, at most INVOICE_LIST_LIMIT of them, and add values that
// were already rounded; the debt shown is payable minus paid over those rows.
QString invoice_list_summary(InvoiceKind kind, const std::vector<InvoiceListRow>& rows, bool unpaid_only) {
    double payable = 0, paid = 0, vat = 0;
    for (const InvoiceListRow& r : rows) {
        payable += r.payable;
        paid += r.paid;
        vat += r.vat;
    }
    QString s = QStringLiteral("📊 %1 đơn | %2 %3 | Đã trả: %4 | Còn nợ: %5 | VAT: %6")
                    .arg(QString::number(rows.size()),
                         kind == InvoiceKind::Sales ? QStringLiteral("Tổng TT:") : QStringLiteral("Tổng:"),
                         format_money(payable), format_money(paid), format_money(payable - paid), format_money(vat));
    if (unpaid_only) s += QStringLiteral(" | 🧾 CÔNG NỢ");
    return s;
}

QString invoice_list_loaded_text(InvoiceKind kind, int n) {
    return kind == InvoiceKind::Sales ? QStringLiteral("📤 Đã load %1 đơn bán hàng").arg(n)
                                      : QStringLiteral("📥 Đã load %1 đơn nhập hàng").arg(n);
}

// ---------------------------------------------------------------- export

QString invoice_csv_file_name(InvoiceKind kind, const QDate& today) {
    // For example, a sales export made today is named "ban_hang_" followed by today's ISO date and
    // ".csv".
    return (kind == InvoiceKind::Sales ? QStringLiteral("ban_hang_") : QStringLiteral("nhap_hang_")) + iso_date(today) +
           QStringLiteral(".csv");
}

// The heading line comes first and every field passes through csv_field; rows are not checked
// against the number of headings.
QStringList table_csv_lines(const QStringList& headings, const std::vector<QStringList>& rows) {
    const auto line = [](const QStringList& values) {
        QStringList fields;
        fields.reserve(values.size());
        for (const QString& v : values) fields << csv_field(v);
        return csv_join(fields);
    };
    QStringList lines;
    lines.reserve(qsizetype(rows.size()) + 1);
    lines << line(headings);
    for (const QStringList& r : rows) lines << line(r);
    return lines;
}

// ---------------------------------------------------------------- date presets

const std::vector<DatePresetButton>& date_preset_buttons() {
    // The buttons are built once and kept for the life of the program, in display order.
    static const std::vector<DatePresetButton> buttons = {
        {DatePreset::Today, QStringLiteral("Hôm nay")},        {DatePreset::ThisWeek, QStringLiteral("Tuần này")},
        {DatePreset::LastWeek, QStringLiteral("Tuần trước")},  {DatePreset::ThisMonth, QStringLiteral("Tháng này")},
        {DatePreset::LastMonth, QStringLiteral("Tháng trước")}, {DatePreset::Last30Days, QStringLiteral("30 ngày")},
    };
    return buttons;
}

DateRange preset_range(DatePreset preset, const QDate& today) {
    // Qt numbers Monday as day 1, so on a Thursday (day 4) this steps back 3 days.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate first = QDate(today.year(), today.month(), 1);
    switch (preset) {
    case DatePreset::Today: return {today, today};
    case DatePreset::ThisWeek: return {monday, today};
    case DatePreset::LastWeek: return {monday.addDays(-7), monday.addDays(-1)};
    case DatePreset::ThisMonth: return {first, today};
    // Last month runs from the first day of the previous month to the day before this month's
    // first, whatever that month's length.
    case DatePreset::LastMonth: return {first.addMonths(-1), first.addDays(-1)};
    // Today minus 30 days through today covers 31 calendar days.
    case DatePreset::Last30Days: return {today.addDays(-30), today};
    }
    // This is reached only for a value outside the enumerators, and falls back to today alone.
    return {today, today};
}

}  // namespace kova
