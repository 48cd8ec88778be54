#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/auth/auth.h"

// Closing the till: at the end of a shift the cashier counts the drawer and the count is set
// against what the cash book says should be there. A shift is the cash-book rows written since
// the previous closing (by row id, so an entry typed later with an earlier date still falls into
// the shift in which it was written); it opens with the amount counted at the previous closing
// (0 before the first one). The difference is recorded as counted, never corrected.
//
// Every action runs on one connection in one transaction; refusals are UserErrors thrown before
// anything is written.

namespace kova {

// Closing the till belongs to the sales permission `ban`; without it (or without a user):
// "Lỗi" / "⛔ Tài khoản này không có quyền chốt ca!".
void require_till_access(const std::optional<User>& user);

// The SQL condition, on a row of thu_chi, for money that passes through the drawer: rows whose
// method is cash (core/trading/pay_method.h); transfers and e-wallet payments never reach it.
QString drawer_cash_condition();

struct TillShift {
    std::optional<qint64> previous_id;  // the last closing; none before the first
    QString previous_at;                // its date and time, YYYY-MM-DD HH:MM:SS
    qint64 after_cash_id = 0;           // the shift holds the rows with a larger id ...
    qint64 upto_cash_id = 0;            // ... up to this one
    double opening = 0;                 // counted at the previous closing
    double cash_in = 0, cash_out = 0;   // 'thu' and 'chi' rows of the shift
    qint64 entries = 0;
    double expected() const { return opening + cash_in - cash_out; }
    bool operator==(const TillShift&) const = default;
};
// The shift as the store holds it now.
TillShift current_shift();

// The notes the count by note offers, largest first: 500,000 … 1,000.
const std::vector<int>& till_note_values();
// Pieces counted per note value; a value left out counts 0.
using NoteCount = std::map<int, qint64>;
double note_count_total(const NoteCount& count);
// The pieces typed beside each note of till_note_values(), in that order; blank is 0, anything but
// a whole number ≥ 0 "Lỗi" / "⚠️ Số tờ phải là số nguyên ≥ 0!".
NoteCount note_count_from_texts(const QStringList& pieces);
// "500,000 × 2; 10,000 × 3" for the notes with pieces, largest first; empty when none.
QString note_count_text(const NoteCount& count);

struct TillClosingInput {
    TillShift seen;        // what the dialog showed
    QString counted_text;  // the amount typed; blank takes the count by note
    NoteCount notes;
    QString note;
};

struct TillClosing {
    qint64 id = 0;
    QString ngay_gio, nguoi, ho_ten;
    double opening = 0, cash_in = 0, cash_out = 0, expected = 0, counted = 0, difference = 0;
    QString note_count, ghi_chu;
};

// Records the closing by `user` at kova::now(). Refusals, nothing written:
//   a user who may not close the till (require_till_access)
//   nothing typed and no note counted   "Trống" / "⚠️ Nhập số tiền đếm được trong két!"
//   an amount that is no number          "Lỗi" / "⚠️ Số tiền không hợp lệ!"
//   a negative amount or piece count     "Lỗi" / "⚠️ Số tiền không được âm!"
//   an amount that is not the count by note
//       "Lỗi" / "⚠️ Số tiền nhập ({typed}) khác tổng đếm theo mệnh giá ({count})!"
//   the shift changed since it was shown (a new cash row, a closing, an edited entry)
//       "Cảnh báo" / "⚠️ Sổ quỹ vừa thay đổi!\nSố tiền dự kiến đã được tính lại, vui lòng kiểm tra rồi chốt ca lại."
TillClosing close_till(const std::optional<User>& user, const TillClosingInput& in);

// Past closings, newest first.
std::vector<TillClosing> list_closings();

// "+10,000 VNĐ (thừa)", "-5,000 VNĐ (thiếu)", "0 VNĐ (khớp)".
QString difference_text(double difference);
// "ID", "Thời gian", "Người chốt", "Đầu ca", "Thu", "Chi", "Dự kiến", "Thực đếm", "Chênh lệch".
QStringList closing_headings();
QStringList closing_row_texts(const TillClosing& c);
// The confirmation: "✅ Đã chốt ca!\nDự kiến: …\nThực đếm: …\nChênh lệch: …".
QString closing_message(const TillClosing& c);

// The one-page shift report; every text from the store HTML-escaped.
QString shift_report_html(const TillClosing& c, const std::map<QString, QString>& shop, const QDateTime& printed_at);

}  // namespace kova
