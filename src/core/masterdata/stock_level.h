#pragma once
#include <QString>
#include <QtGlobal>

namespace kova {

// How much of a product is left, as every screen colours it: the product list, the product cards
// of the document dialogs and the stock line of their line dialog all ask here.
enum class StockLevel { Normal, Low, Out };

// The mark at or below which stock runs low where no product minimum applies (cards, line dialog).
inline constexpr qint64 LOW_STOCK_MARK = 5;

// Nothing left, or less than nothing (stock driven below zero by other documents): out. At or
// below low_mark: low. Otherwise normal.
StockLevel stock_level(qint64 quantity, qint64 low_mark = LOW_STOCK_MARK);

// The COLORS family of a level: "danger" (out), "warning" (low), `normal` otherwise.
QString stock_color_key(StockLevel level, const QString& normal);

}  // namespace kova
