#pragma once
#include <QString>

#include "core/store/sql.h"

namespace kova {

// The next document number "{prefix}-{YYYY-MM-DD}-{NNNN}" for today, drawn on the caller's
// connection so that the caller's uncommitted documents count. Prefixes HDN, HDX, PTN, PTB and BG
// number their own tables; any other prefix numbers sales invoices. The sequence is the greatest
// number of that prefix and day plus one, written with at least four digits (past 9999 it simply
// grows: 10000, 10001, ...). Store errors reach the caller.
QString sinh_ma_hd(const QString& prefix, sql::Database& conn);

}  // namespace kova
