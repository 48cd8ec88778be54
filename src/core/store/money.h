#pragma once
#include <QString>
#include <optional>

namespace kova {

// "1,234,567 VNĐ": whole đồng (ties to even), comma thousands. A missing amount, NaN or an
// infinity shows "0 VNĐ"; a value that rounds to zero from below shows "-0 VNĐ".
QString format_money(double val);
QString format_money(std::optional<double> val);

// Tolerant reverse of format_money; unreadable text gives 0.0, never NaN or infinity.
double parse_money(const QString& s);

}  // namespace kova
