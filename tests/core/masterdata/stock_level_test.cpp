#include <gtest/gtest.h>

#include "core/masterdata/stock_level.h"

namespace kova {
namespace {

TEST(StockLevel, DecidesEveryScreensColour) {
    struct Case {
        qint64 quantity, low_mark;
        StockLevel level;
        const char* color;  // with "primary" as the colour of plenty
    };
    const Case cases[] = {
        {0, 5, StockLevel::Out, "danger"},
        {-2, 5, StockLevel::Out, "danger"},  // driven below zero by other documents: still nothing to sell
        {-2, -5, StockLevel::Out, "danger"},  // a minimum below zero does not turn a deficit into plenty
        {1, 5, StockLevel::Low, "warning"},
        {5, 5, StockLevel::Low, "warning"},
        {6, 5, StockLevel::Normal, "primary"},
        {3, 0, StockLevel::Normal, "primary"},
        {1, 0, StockLevel::Normal, "primary"},
    };
    for (const Case& c : cases) {
        const StockLevel level = stock_level(c.quantity, c.low_mark);
        EXPECT_EQ(level, c.level) << c.quantity << "/" << c.low_mark;
        EXPECT_EQ(stock_color_key(level, QStringLiteral("primary")), c.color) << c.quantity << "/" << c.low_mark;
    }
}

TEST(StockLevel, WithoutAMinimumFiveIsTheLowMark) {
    EXPECT_EQ(stock_level(5), StockLevel::Low);
    EXPECT_EQ(stock_level(6), StockLevel::Normal);
}

}  // namespace
}  // namespace kova
