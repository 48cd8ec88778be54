#pragma once
#include <QString>
#include <optional>

namespace kova {

// The one rounding rule for money, on screen and in the store: whole đồng, halves away from zero.
// Sums and products that are a hair off an exact half (987.6 × 0.9) count as that half. NaN and
// infinities give 0.
double round_dong(double amount);

// The most units a quantity or a stock level may hold. Far above any shop's need, and small enough
// that no sum of quantities or product with a price can overflow.
constexpr qint64 MAX_QUANTITY = 1'000'000'000;
// "⚠️ Số lượng tối đa là 1,000,000,000!": the refusal text for a quantity above MAX_QUANTITY.
QString max_quantity_text();

// "1,234,567 VNĐ": round_dong, comma thousands. A missing amount, NaN or an infinity shows
// "0 VNĐ"; a value that rounds to zero from below shows "-0 VNĐ".
QString format_money(double val);
QString format_money(std::optional<double> val);

// A VAT rate as every table, preview and printed page shows it: round_dong and "%" ("12.5" → "13%").
QString vat_percent_text(double rate);

// Tolerant reverse of format_money; unreadable text gives 0.0, never NaN or infinity.
double parse_money(const QString& s);

}  // namespace kova
