/*
 * Converts between form text and numbers. The parsers reject anything but a plain number, and the
 * formatters write numbers back without exponents or a negative zero.
 */
#include "core/masterdata/form_values.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace kova {

std::optional<double> parse_decimal(const QString& text, double if_empty) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return if_empty;
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);  // C locale: '.' is the decimal point
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> parse_whole(const QString& text, qint64 if_empty) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return if_empty;
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    // A leading '+' is removed before conversion; ok turns false when the digits exceed the 64-bit
    // range.
    const qint64 v = (t.startsWith('+') ? t.mid(1) : t).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString plain_number(double v) {
    if (!std::isfinite(v)) return QStringLiteral("0");
    if (v == 0) v = 0;  // no "-0"
    // Fixed notation of the largest finite double needs 309 digits, so 400 bytes hold any finite
    // value.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString decimal_text(double v) {
    QString s = plain_number(v);
    if (!s.contains('.')) s += QLatin1String(".0");
    return s;
}

QString vat_choice(double rate) {
    for (const char* choice : VAT_CHOICES)
        if (rate == QString::fromLatin1(choice).toDouble()) return QString::fromLatin1(choice);
    return QStringLiteral("0");
}

QString choice_key(const QString& entry) {
    const int cut = int(entry.indexOf(QLatin1String(" - ")));
    // "gia_si - Giá sỉ" gives "gia_si"; text without " - " is returned whole, trimmed.
    return (cut < 0 ? entry : entry.left(cut)).trimmed();
}

QString cut_chars(const QString& text, int n) {
    // Counting code points, not UTF-16 units, keeps a surrogate pair together at the cut.
    const auto ucs4 = text.toUcs4();
    if (ucs4.size() <= n) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), n);
}

}  // namespace kova
