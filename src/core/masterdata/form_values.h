#pragma once
#include <QString>
#include <optional>

#include "core/store/money.h"  // vat_percent_text

namespace kova {

// Reading what the user typed into the register forms and writing numbers back into them.

// A plain decimal number ("12500", "-3", "2.5", "1e3"; no thousands separators), surrounding
// spaces ignored. Empty text gives if_empty; anything else that is no finite number gives nullopt.
std::optional<double> parse_decimal(const QString& text, double if_empty = 0);
// A whole number ("5", "-2", "+7"); "5.0", "5,0", "năm" or a number beyond 64 bits give nullopt.
std::optional<qint64> parse_whole(const QString& text, qint64 if_empty = 0);

// A number as a form shows it: whole numbers without decimals (12500), fractions with the
// shortest decimals that read back exactly (12.75). Never an exponent.
QString plain_number(double v);
// The shortest exact decimal form with at least one digit after the point: 15000.0, 2.5.
QString decimal_text(double v);

// The VAT drop-downs offer these rates.
inline const char* const VAT_CHOICES[] = {"0", "5", "8", "10"};
// The drop-down entry for a stored rate: "0", "5", "8" or "10"; any other rate gives "0".
QString vat_choice(double rate);

// The stored key of a drop-down entry "key - Label": its part before " - " (trimmed).
QString choice_key(const QString& entry);

// Text cut to at most n characters (whole code points, so no emoji is split).
QString cut_chars(const QString& text, int n);

}  // namespace kova
