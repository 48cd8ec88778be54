/*
 * Sorts a stock quantity into out, low or normal and maps each level to a colour family name.
 */
#include "core/masterdata/stock_level.h"

namespace kova {

StockLevel stock_level(qint64 quantity, qint64 low_mark) {
    // Checked first, so 0 is out even when low_mark is 0 or negative; 5 with mark 5 is low.
    if (quantity <= 0) return StockLevel::Out;
    if (quantity <= low_mark) return StockLevel::Low;
    return StockLevel::Normal;
}

QString stock_color_key(StockLevel level, const QString& normal) {
    switch (level) {
    case StockLevel::Out: return QStringLiteral("danger");
    case StockLevel::Low: return QStringLiteral("warning");
    case StockLevel::Normal: break;
    }
    return normal;
}

}  // namespace kova
