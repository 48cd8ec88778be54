/*
 * Checks the text-to-number and number-to-text helpers that the master-data forms use, and the CSV
 * field quoting. The parse functions return the given fallback for blank input and no value for
 * text that is not a plain number. The formatting functions decide how stored numbers reappear in
 * forms and exports.
 */
#include "core/masterdata/form_values.h"
#include "core/store/csv_writer.h"
#include "support/printers.h"
#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(FormValues, ParseDecimal) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The fallback 7 comes back for blank or all-space text, while separators, inner spaces,
    // words, nan, inf, an overflowing exponent and hex all give no value.
    for (const Case& c : {Case{"", 7}, Case{"  ", 7}, Case{"12500", 12500}, Case{" 2.5 ", 2.5}, Case{"-3", -3},
                          Case{".5", 0.5}, Case{"1e3", 1000}, Case{"12,500", std::nullopt}, Case{"1 000", std::nullopt},
                          Case{"abc", std::nullopt}, Case{"nan", std::nullopt}, Case{"inf", std::nullopt},
                          Case{"1e999", std::nullopt}, Case{"0x10", std::nullopt}})
        EXPECT_EQ(parse_decimal(c.text, 7), c.value) << c.text;
}

TEST(FormValues, ParseWhole) {
    struct Case {
        const char* text;
        std::optional<qint64> value;
    };
    // A sign and surrounding spaces are accepted, but a decimal point or exponent is not;
    // 9223372036854775808 is one past the qint64 maximum and is refused.
    for (const Case& c : {Case{"", 5}, Case{"0", 0}, Case{" 42 ", 42}, Case{"+7", 7}, Case{"-2", -2},
                          Case{"5.0", std::nullopt}, Case{"1e3", std::nullopt}, Case{"năm", std::nullopt},
                          Case{"9223372036854775808", std::nullopt}})
        EXPECT_EQ(parse_whole(c.text, 5), c.value) << c.text;
}

TEST(FormValues, NumberTexts) {
    EXPECT_EQ(plain_number(12500), "12500");
    EXPECT_EQ(plain_number(12.75), "12.75");
    EXPECT_EQ(plain_number(0.1), "0.1");
    // Negative zero prints as "0", and large values print in full digits with no exponent.
    EXPECT_EQ(plain_number(-0.0), "0");
    EXPECT_EQ(plain_number(1e20), "100000000000000000000");
    // decimal_text always keeps at least one decimal place, even for whole values.
    EXPECT_EQ(decimal_text(15000), "15000.0");
    EXPECT_EQ(decimal_text(10), "10.0");
    EXPECT_EQ(decimal_text(0.3), "0.3");
    // Only some rates survive: 7 falls back to "0", the same result the product form shows for a
    // stored VAT of 7.
    EXPECT_EQ(vat_choice(8), "8");
    EXPECT_EQ(vat_choice(7), "0");
    // The key is the text before " - "; text without that separator is returned as it is.
    EXPECT_EQ(choice_key("dang_lam - Đang làm"), "dang_lam");
    EXPECT_EQ(choice_key("le"), "le");
}

// Fields are quoted only when they hold a comma, a quote or a newline, and inner quotes are
// doubled; csv_quoted quotes every time.
TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(csv_field("abc"), "abc");
    EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
    EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(csv_quoted("x"), "\"x\"");
}

}  // namespace
}  // namespace kova
