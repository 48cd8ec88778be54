#include "core/store/money.h"

#include <charconv>
#include <cmath>

namespace kova {

namespace {

// Nearest whole number, exact halves to the even neighbour, independent of the FPU mode.
double round_half_even(double x) {
    const double lo = std::floor(x);
    const double frac = x - lo;  // exact: x and floor(x) share the integer part's bits
    if (frac < 0.5) return lo;
    if (frac > 0.5) return lo + 1.0;
    return std::fmod(lo, 2.0) == 0.0 ? lo : lo + 1.0;
}

// "1.234.567": dots as thousands separators only when every group after the first has three digits.
bool is_dot_grouped(const QString& t) {
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    qsizetype lead = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++lead; }
    if (lead < 1 || lead > 3) return false;
    int groups = 0;
    while (i < t.size()) {
        if (t[i] != u'.') return false;
        ++i;
        for (int k = 0; k < 3; ++k, ++i)
            if (i >= t.size() || !t[i].isDigit() || t[i].unicode() >= 128) return false;
        ++groups;
    }
    return groups >= 2;
}

}  // namespace

QString format_money(double val) {
    static const QString unit = QStringLiteral(" VNĐ");
    if (!std::isfinite(val)) return QStringLiteral("0") + unit;
    const double r = round_half_even(val);

    // Every finite double prints exactly as a whole number in fixed notation (at most 309 digits).
    char digits[400];
    const auto res = std::to_chars(digits, digits + sizeof digits, std::fabs(r), std::chars_format::fixed, 0);
    const int n = static_cast<int>(res.ptr - digits);

    QString out;
    out.reserve(n + n / 3 + 6);
    if (val < 0) out += u'-';
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += QChar::fromLatin1(digits[i]);
    }
    out += unit;
    return out;
}

QString format_money(std::optional<double> val) {
    return val ? format_money(*val) : QStringLiteral("0 VNĐ");
}

double parse_money(const QString& s) {
    QString t = s;
    t.remove(QStringLiteral("VNĐ"));
    t = t.trimmed();
    if (t.isEmpty()) return 0.0;

    const qsizetype comma = t.lastIndexOf(u',');
    const qsizetype dot = t.lastIndexOf(u'.');
    if (comma >= 0 && comma > dot) {
        if (dot < 0) {
            t.remove(u',');
        } else {
            t.remove(u'.');
            t.replace(u',', u'.');
        }
    } else if (dot >= 0) {
        if (comma < 0 && t.count(u'.') > 1) {
            if (!is_dot_grouped(t)) return 0.0;
            t.remove(u'.');
        } else {
            t.remove(u',');
        }
    }

    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace kova
