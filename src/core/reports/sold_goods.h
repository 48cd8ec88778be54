#pragma once
#include <QDate>
#include <QString>
#include <functional>

#include "core/store/sql.h"

// What the reports share: day ranges the date indexes can serve, and the one unit-cost rule for
// goods sold.

namespace kova {

// Whole local days from `from` to `to`, both included. Stored dates are text that begins with
// YYYY-MM-DD (invoices add the time), so a range is the half-open text interval
// [from, the day after to), which an index on the date column serves directly.
struct DayRange {
    QDate from, to;
    QString lower() const;  // "YYYY-MM-DD" of from
    QString upper() const;  // "YYYY-MM-DD" of the day after to
    static DayRange day(const QDate& d) { return {d, d}; }
};

// The WITH clause every figure about goods sold begins with, for the sales invoices whose
// ngay_ban lies in the range bound to ?1 (lower) and ?2 (upper):
//   sold(k, sp_id, so_luong, thanh_tien) — their lines summed per product and per `key`, an SQL
//     expression over the invoice `h` (a day: "substr(h.ngay_ban, 1, 10)"; "''" for one group);
//   unit_cost(sp_id, cost) — the unit cost of each product sold there: the weighted average
//     price of all its purchase lines whatever their date, Σ(so_luong × don_gia) ÷ Σ so_luong,
//     when that quantity is above 0; else its gia_nhap; else 0.
// The cost is computed once per product with one grouped pass over the purchase lines of the
// products sold. A line whose product no longer exists has no unit_cost row, so joining the two
// drops it.
QString sold_goods_with(const QString& key);

// Binds a range to ?1 and ?2.
void bind_range(sql::Statement& st, const DayRange& range);

// Runs `read` on a fresh connection; a SQLite failure becomes the store error the user sees.
void read_store(const std::function<void(sql::Database&)>& read);

// "12,345": whole number, comma thousands (counts and quantities).
QString grouped_number(double value);

}  // namespace kova
