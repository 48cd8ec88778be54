#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "core/trading/pay_method.h"

// The cash book: money in ('thu') and out ('chi') over a date range with a running balance that
// starts from everything before the range, and entries added, corrected and deleted by hand.
// Amounts are whole đồng; dates are local calendar days as YYYY-MM-DD.

namespace kova {
namespace sql {
class Statement;
}

// "Tất cả", "📥 Thu", "📤 Chi".
const QStringList& cash_type_choices();

struct CashFilter {
    QString from;  // YYYY-MM-DD; empty: today
    QString to;
    QString type_choice;  // one of cash_type_choices(); empty is "Tất cả"
    QString search;       // in the note or the source, Vietnamese folded match; % and _ match themselves
};

struct CashRow {
    qint64 id = 0;
    QString ngay;
    QString loai;
    double so_tien = 0;
    QString nguon, ghi_chu;
    double balance = 0;  // after this row
    bool is_in() const { return loai == u"thu"; }
};

struct CashTotals {
    qsizetype count = 0;  // rows the filter shows
    double opening = 0;   // every entry before `from`, whatever the type and search
    double total_in = 0, total_out = 0;
    double closing() const { return opening + total_in - total_out; }
};

struct CashBook : CashTotals {
    std::vector<CashRow> rows;  // by date, then id
};

// The entries the filter shows. A from or to that is not a real YYYY-MM-DD date is refused:
// "Lỗi" / "⚠️ Ngày không hợp lệ: '{text}'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).".
CashBook load_cash_book(const CashFilter& filter);

// The same book read a page at a time, for a list that shows a year of entries without reading
// them all: the totals come first from sums over the range, then the rows in order with the running
// balance carried from page to page. Each page is its own read, so an entry written between pages
// shows up only after the next refresh. Refuses bad dates as load_cash_book does.
class CashPager {
public:
    explicit CashPager(const CashFilter& filter);
    const CashTotals& totals() const { return totals_; }
    // The next rows after those already read; empty once all were read.
    std::vector<CashRow> next(int limit);

private:
    QString where() const;
    void bind(sql::Statement& q) const;

    QString from_, to_next_, type_;
    QString match_sql_, pattern_;  // empty without a search
    CashTotals totals_;
    double balance_ = 0;
    QString last_day_;
    qint64 last_id_ = 0;
    bool started_ = false, done_ = false;
};

// "📥 Thu" / "📤 Chi".
QString cash_type_text(const QString& loai);
// "ID", "Ngày", "Loại", "Số tiền", "Nguồn", "Ghi chú", "Số dư".
QStringList cash_headings();
QStringList cash_row_texts(const CashRow& row);
// "📊 {n} giao dịch | Số dư đầu: … | Thu: … | Chi: … | Số dư cuối: …".
QString cash_summary(const CashTotals& totals);
// "so_quy_YYYY-MM-DD.csv".
QString cash_csv_file_name(const QDate& today);

// "Hôm nay", "7 ngày", "30 ngày", "Tháng này": the from-date of each (to is always today).
struct CashPreset {
    QString label;
    QDate from;
};
std::vector<CashPreset> cash_presets(const QDate& today);

// ---------------------------------------------------------------- entries by hand

// "ban_hang", "nhap_hang", "thu_no", "tra_no", "khac".
const QStringList& cash_source_choices();

struct CashEntryInput {
    QString loai;  // 'thu' or 'chi'
    QString ngay;  // YYYY-MM-DD; empty: today
    QString amount_text;
    QString nguon, ghi_chu;
    // How the money moved, as the person chose it; stored with the entry, so the till and the
    // reconciliation never guess it from the source's words.
    PayMethod method = PayMethod::Cash;
};

// Refusals, nothing written: unreadable amount "Lỗi" / "⚠️ Số tiền không hợp lệ!"; not above 0
// "Lỗi" / "⚠️ Số tiền phải > 0!"; a date that is not a real YYYY-MM-DD date "Lỗi" /
// "⚠️ Ngày không hợp lệ: '{text}'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31)."; a type other
// than thu/chi "Lỗi" / "⚠️ Loại phải là thu hoặc chi!". The amount is stored in whole đồng, the texts
// trimmed; the method is stored whatever it is (cash too).
struct CashSaved {
    qint64 id = 0;
    QString loai;
    double amount = 0;
    QString status;  // "✅ Đã thêm giao dịch {loai}: {money}" / "✅ Đã sửa giao dịch ID={id}"
};
CashSaved add_cash_entry(const CashEntryInput& in);
// Also refuses an entry that no longer exists: "Lỗi" / "❌ Không tìm thấy giao dịch!".
CashSaved update_cash_entry(qint64 id, const CashEntryInput& in);

// The stored entry for the edit dialog (amount as a whole number text); none when gone. An entry
// stored without a method (before methods existed) gets the one its source gives it.
std::optional<CashEntryInput> cash_entry(qint64 id);

// "Xóa giao dịch ID={id}?\n{note}\n{amount}" (title "Xác nhận").
QString cash_delete_question(const QString& id, const QString& note, const QString& amount);
// False when the entry was already gone.
bool delete_cash_entry(qint64 id);

// The receipt (type text holds "Thu") or payment voucher of one row from its seven displayed
// texts; every text HTML-escaped.
QString cash_receipt_html(const QStringList& row_texts, const std::map<QString, QString>& shop,
                          const QDateTime& printed_at);

}  // namespace kova
