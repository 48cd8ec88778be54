#include "core/store/money.h"
#include "core/store/short_amount.h"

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
        // Halves away from zero, as the stored amounts are rounded.
        {0.5, "1 VNĐ"},
        {1.5, "2 VNĐ"},
        {2.5, "3 VNĐ"},
        {62.5, "63 VNĐ"},  // 5 % VAT of 1,250: the line cell and the total agree
        {-2.5, "-3 VNĐ"},
        {0.49, "0 VNĐ"},
        {11110.499999999998, "11,111 VNĐ"},  // a product meant to be 11110.5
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

TEST(RoundDong, SameRuleAsTheText) {
    const struct {
        double in, out;
    } cases[] = {
        {0.5, 1},
        {1234.4, 1234},
        {987.6 * 0.9, 889},
        {11110.499999999998, 11111},
        {-2.5, -3},
        {1e12 + 0.4, 1e12},  // the slack stays far below half a đồng on large amounts
        {1e20, 1e20},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_dong(c.in), c.out) << std::fixed << c.in;
        EXPECT_EQ(parse_money(format_money(c.in)), c.out) << std::fixed << c.in;
    }
}

TEST(VatPercentText, WholePercentByTheMoneyRule) {
    const struct {
        double in;
        const char* out;
    } cases[] = {{10, "10%"}, {0, "0%"}, {7.6, "8%"}, {2.5, "3%"}, {12.5, "13%"}, {12.4, "12%"},
                 {-0.2, "0%"}, {std::numeric_limits<double>::quiet_NaN(), "0%"}};
    for (const auto& c : cases) EXPECT_EQ(vat_percent_text(c.in), QString::fromUtf8(c.out)) << c.in;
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
        const double rounded = round_dong(v);
        EXPECT_EQ(parse_money(format_money(v)), rounded) << std::fixed << v << " " << format_money(v).toStdString();
    }
}

// The short form cards and charts fall back to: never longer than the room of a chart label, and
// never a decimal part of three digits that could pass for a thousands group.
TEST(ShortAmount, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0, "0"},
        {950, "950"},
        {999.4, "999"},
        {999.5, "1 k"},
        {-950, "-950"},
        {1000, "1 k"},
        {1500, "1,5 k"},
        {12345, "12,3 k"},
        {587738.04, "587,7 k"},
        {999949, "999,9 k"},
        {999970, "1 tr"},  // rounds past 999,9 k: the next unit
        {1234567, "1,23 tr"},
        {10000000, "10 tr"},
        {654600000, "654,6 tr"},
        {-654600000, "-654,6 tr"},
        {999960000, "1 tỷ"},
        {2951410124.7, "2,95 tỷ"},
        {2000000000, "2 tỷ"},
        {2500000000, "2,5 tỷ"},
        {587738040000, "587,7 tỷ"},
        {2951410124705000, "2951410 tỷ"},  // past 999,9 tỷ: whole tỷ, no separators
        {nan, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(short_amount(c.in), QString::fromUtf8(c.out)) << std::fixed << c.in;
}

TEST(ShortenFigure, ReplacesTheLeadingNumberOnly) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"2,951,410,124 VNĐ", "2,95 tỷ VNĐ"},
        {"-1,234,567 VNĐ", "-1,23 tr VNĐ"},
        {"12,345 đơn", "12,3 k đơn"},
        {"20000", "20 k"},
        {"950 VNĐ", "950 VNĐ"},
        {"Top 30", "Top 30"},      // no leading number
        {"2,5 tỷ", "2,5 tỷ"},      // already short: not a grouped number
        {"12.5%", "12.5%"},
        {"1,2345 VNĐ", "1,2345 VNĐ"},  // not grouped in threes
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shorten_figure(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
}  // namespace kova
