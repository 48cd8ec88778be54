#pragma once
#include <QDate>
#include <QDateTime>
#include <optional>

namespace kova {

// The one source of "now" for the whole program; tests pin it to a fixed moment.
QDateTime now();
QDate today();
// Local date as YYYY-MM-DD / local date-time as YYYY-MM-DD HH:MM:SS, the forms the store holds.
QString today_iso();
// A day as YYYY-MM-DD, the form the store holds.
QString iso_date(const QDate& day);
QString now_iso();

void set_fixed_now(std::optional<QDateTime> fixed);

// A date typed as YYYY-MM-DD that is a real calendar day; anything else is refused with
// "Lỗi" / "⚠️ Ngày không hợp lệ: '{text}'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).".
QDate checked_iso_date(const QString& text);
// A date field of a filter or form: blank (after trimming) is today, anything else must pass
// checked_iso_date.
QDate typed_day_or_today(const QString& text);

}  // namespace kova
