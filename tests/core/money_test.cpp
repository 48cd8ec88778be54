#include "core/store/money.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace kova {
namespace {

TEST(FormatMoney, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> in;
        const char* out;
    } cases[] = {
        {std::nullopt, "0 VNĐ"},
        {0.0, "0 VNĐ"},
        {-0.0, "0 VNĐ"},
        {-0.4, "-0 VNĐ"},
        {0.5, "0 VNĐ"},
        {1.5, "2 VNĐ"},
        {2.5, "2 VNĐ"},
        {3.5, "4 VNĐ"},
        {-2.5, "-2 VNĐ"},
        {0.49999999999999994, "0 VNĐ"},  // floor(x + 0.5) would give 1
        {999.5, "1,000 VNĐ"},
        {100, "100 VNĐ"},
        {1000, "1,000 VNĐ"},
        {849000, "849,000 VNĐ"},
        {1234567, "1,234,567 VNĐ"},
        {1234567.5, "1,234,568 VNĐ"},
        {-1234.56, "-1,235 VNĐ"},
        {-999999.6, "-1,000,000 VNĐ"},
        {4503599627370497.0, "4,503,599,627,370,497 VNĐ"},  // 2^52 + 1, beyond fractional precision
        {9223372036854775808.0, "9,223,372,036,854,775,808 VNĐ"},  // 2^63, past int64
        {1e20, "100,000,000,000,000,000,000 VNĐ"},
        {nan, "0 VNĐ"},
        {inf, "0 VNĐ"},
        {-inf, "0 VNĐ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_money(c.in), QString::fromUtf8(c.out)) << (c.in ? *c.in : -1.0);
}

TEST(ParseMoney, Table) {
    const struct {
        const char* in;
        double out;
    } cases[] = {
        {"1,234,567 VNĐ", 1234567},
        {"849,000 VNĐ", 849000},
        {"1,234.56", 1234.56},
        {"1.234,56", 1234.56},
        {"1234.5", 1234.5},
        {"1234", 1234},
        {"letters only", 0},
        {"", 0},
        {"   ", 0},
        {"VNĐ", 0},
        {"  -1,235 VNĐ ", -1235},
        {"-0 VNĐ", 0},
        {"1,234,567.89", 1234567.89},
        {"1.234.567,89", 1234567.89},
        // Several dots and no comma: thousands separators when grouped by three, else unreadable.
        {"1.234.567 VNĐ", 1234567},
        {"-12.000.000", -12000000},
        {"1.234", 1.234},
        {"1.234.56", 0},
        {"1..234", 0},
        {"12abc", 0},
        {"nan", 0},
        {"inf", 0},
        {"1e400", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(parse_money(QString::fromUtf8(c.in)), c.out) << c.in;
    EXPECT_EQ(parse_money(QString()), 0.0);
}

TEST(MoneyText, EveryFormattedAmountReadsBackRounded) {
    std::vector<double> values;
    for (double v = -2'000'000.75; v <= 2'000'000; v += 7919.37) values.push_back(v);
    for (double p = 1; p < 1e18; p *= 10) {
        for (double d : {-0.5, 0.5, 0.49, 1.5, 2.5, 999.5}) {
            values.push_back(p + d);
            values.push_back(-(p + d));
        }
    }
    values.push_back(DBL_MAX);
    values.push_back(-DBL_MAX);
    values.push_back(-0.4);
    for (double v : values) {
        const double rounded = std::nearbyint(v);  // default mode: ties to even
        EXPECT_EQ(parse_money(format_money(v)), rounded) << std::fixed << v << " " << format_money(v).toStdString();
    }
}

}  // namespace
}  // namespace kova
