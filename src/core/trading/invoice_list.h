#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "core/store/sql.h"
#include "core/trading/cart.h"

// The sales and purchase lists: which stored invoices a filter shows, newest first, and the texts
// the list shows for them. Money is whole đồng, rounded the way the postings round it, so the
// list calls an invoice paid exactly when the later payment would refuse it as paid.

namespace kova {

// At most this many invoices are read and shown per reload; the summary sums only these.
inline constexpr int INVOICE_LIST_LIMIT = 200;

struct InvoiceListFilter {
    QString search;  // in the number, the partner's shown name or the note (fold_match_sql); "%" and "_" are wildcards
    QString from;    // YYYY-MM-DD or empty; calendar days of the stored date-time
    QString to;
    bool unpaid_only = false;
};

enum class PayState { Paid, Partial, Unpaid };

struct InvoiceListRow {
    qint64 id = 0;
    QString ma_hd;
    QString ngay;     // stored date text, unchanged
    QString partner;  // customer name or "Khách lẻ"; supplier name or "?"
    double payable = 0;   // tong_tien + tien_thue, whole đồng
    double vat_rate = 0;  // thue_vat
    double vat = 0;       // tien_thue, whole đồng
    double paid = 0;      // da_thanh_toan, whole đồng
    QString ghi_chu;

    double remaining() const { return payable - paid; }
    PayState state() const;
};

// The invoices of the kind that pass the filter, newest (highest id) first, at most
// INVOICE_LIST_LIMIT. Empty or missing amounts count 0. A date that is not YYYY-MM-DD is refused:
// "Lỗi" / "⚠️ Ngày không hợp lệ: '{text}'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).".
std::vector<InvoiceListRow> list_invoices(InvoiceKind kind, const InvoiceListFilter& filter);

// The statement list_invoices runs and its text parameters (?1, ?2, … in order), for running it
// elsewhere (kova_round_dong, which it calls, is on every connection open_db makes). Refuses bad dates as list_invoices.
struct InvoiceListQuery {
    std::string sql;
    QStringList binds;
};
InvoiceListQuery invoice_list_query(InvoiceKind kind, const InvoiceListFilter& filter);

// ---------------------------------------------------------------- texts

// "Mã HĐ", "Ngày", "KH" / "NCC", "Tổng tiền", "VAT%", "Đã trả", "Còn nợ", "Trạng thái", "Ghi chú".
QStringList invoice_list_headings(InvoiceKind kind);
// "✅ Đã TT", "🟡 TT 1 phần", "⚠️ Chưa TT".
QString pay_state_text(PayState state);
// The nine cells of a row, in heading order.
QStringList invoice_row_texts(const InvoiceListRow& row);
// "📊 {n} đơn | Tổng TT: {payable} | Đã trả: {paid} | Còn nợ: {remaining} | VAT: {vat}" (purchases
// "Tổng:"), followed by " | 🧾 CÔNG NỢ" when only unpaid invoices are shown.
QString invoice_list_summary(InvoiceKind kind, const std::vector<InvoiceListRow>& rows, bool unpaid_only);
// "📤 Đã load {n} đơn bán hàng" / "📥 Đã load {n} đơn nhập hàng".
QString invoice_list_loaded_text(InvoiceKind kind, int n);

// ---------------------------------------------------------------- export

// "ban_hang_YYYY-MM-DD.csv" / "nhap_hang_YYYY-MM-DD.csv".
QString invoice_csv_file_name(InvoiceKind kind, const QDate& today);
// The heading line and one line per row, fields quoted as RFC 4180 asks.
QStringList table_csv_lines(const QStringList& headings, const std::vector<QStringList>& rows);

// ---------------------------------------------------------------- date presets

enum class DatePreset { Today, ThisWeek, LastWeek, ThisMonth, LastMonth, Last30Days };

struct DatePresetButton {
    DatePreset preset;
    QString label;  // "Hôm nay", "Tuần này", "Tuần trước", "Tháng này", "Tháng trước", "30 ngày"
};
// The buttons in the order the page shows them.
const std::vector<DatePresetButton>& date_preset_buttons();

struct DateRange {
    QDate from, to;
};
// Weeks start on Monday; "30 ngày" reaches back 30 days before today.
DateRange preset_range(DatePreset preset, const QDate& today);

}  // namespace kova
