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
QString now_iso();

void set_fixed_now(std::optional<QDateTime> fixed);

}  // namespace kova
