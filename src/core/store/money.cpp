#include "core/store/money.h"
#include "core/store/short_amount.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <iterator>

#include <QRegularExpression>

namespace kova {

namespace {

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

// Appends "1234567" as "1,234,567"; `digits` holds ASCII digits only.
void append_grouped(QString& out, const char* digits, int n) {
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += QChar::fromLatin1(digits[i]);
    }
}

// A whole number (as round_dong gives) in plain digits, without sign.
QString whole_digits(double r) {
    // Every finite double prints exactly as a whole number in fixed notation (at most 309 digits).
    char digits[400];
    const auto res = std::to_chars(digits, digits + sizeof digits, std::fabs(r), std::chars_format::fixed, 0);
    return QString::fromLatin1(digits, static_cast<int>(res.ptr - digits));
}

}  // namespace

double round_dong(double amount) {
    if (!std::isfinite(amount)) return 0.0;
    const double a = std::fabs(amount);
    if (a >= 4503599627370496.0) return amount;  // 2^52: every such double is already whole
    // A few units in the last place of slack, so that a product meant to be an exact half is one.
    const double r = std::floor(a + 0.5 + std::max(1e-9, a * 64 * DBL_EPSILON));
    return amount < 0 ? -r : r;
}

QString max_quantity_text() {
    const QByteArray n = whole_digits(static_cast<double>(MAX_QUANTITY)).toLatin1();
    QString out = QStringLiteral("⚠️ Số lượng tối đa là ");
    append_grouped(out, n.constData(), int(n.size()));
    return out + u'!';
}

QString vat_percent_text(double rate) {
    const double r = round_dong(rate);
    return whole_digits(r).prepend(r < 0 ? QStringLiteral("-") : QString()) + u'%';
}

QString format_money(double val) {
    static const QString unit = QStringLiteral(" VNĐ");
    if (!std::isfinite(val)) return QStringLiteral("0") + unit;
    // Built in one string: every list formats its money cells with this, a few hundred per refresh.
    char digits[400];
    const auto res =
        std::to_chars(digits, digits + sizeof digits, std::fabs(round_dong(val)), std::chars_format::fixed, 0);
    const int n = static_cast<int>(res.ptr - digits);
    QString out;
    out.reserve(1 + n + n / 3 + unit.size());
    if (val < 0) out += u'-';
    append_grouped(out, digits, n);
    out += unit;
    return out;
}

QString short_amount(double val) {
    const double r = round_dong(val);
    const QString sign = r < 0 ? QStringLiteral("-") : QString();
    const double a = std::fabs(r);
    if (a < 1000) return sign + whole_digits(r);
    struct Unit {
        double size;
        const char16_t* name;
    };
    static const Unit units[] = {{1e3, u"k"}, {1e6, u"tr"}, {1e9, u"tỷ"}};
    for (size_t i = 0; i < std::size(units); ++i) {
        const Unit& u = units[i];
        const bool last = i + 1 == std::size(units);
        const double x = a / u.size;
        if (last && x >= 1000) return sign + whole_digits(std::round(x)) + u' ' + QString::fromUtf16(u.name);
        const int decimals = x < 10 ? 2 : 1;
        const double scale = decimals == 2 ? 100 : 10;
        const double shown = std::round(x * scale) / scale;
        if (shown >= 1000 && !last) continue;  // 999,96 tr is 1 tỷ
        QString digits = QString::number(shown, 'f', decimals);
        while (digits.endsWith(u'0')) digits.chop(1);
        if (digits.endsWith(u'.')) digits.chop(1);
        digits.replace(u'.', u',');
        return sign + digits + u' ' + QString::fromUtf16(u.name);
    }
    return sign + whole_digits(r);  // not reached
}

QString shorten_figure(const QString& text) {
    // A plain number or one grouped in threes, not followed by more of a number ("2,5" stays).
    static const QRegularExpression figure(QStringLiteral("^(-?)(\\d{1,3}(?:,\\d{3})+|\\d+)(?![\\d,.])"));
    const QRegularExpressionMatch m = figure.match(text);
    if (!m.hasMatch()) return text;
    QString digits = m.captured(2);
    digits.remove(u',');
    const double v = digits.toDouble();
    return short_amount(m.captured(1).isEmpty() ? v : -v) + text.mid(m.capturedEnd(0));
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
