/*
 * Collapses every run of line-breaking characters into one space.
 */
#include "core/common/one_line.h"

namespace kova {

namespace {

bool breaks_the_line(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

}  // namespace

QString one_line(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && !breaks_the_line(text[i])) ++i;
    // Only when a breaking character exists is a copy built, starting from the clean prefix.
    if (i == text.size()) return text;  // the usual case: no copy
    QString out = text.left(i);
    out.reserve(text.size());
    bool in_run = false;
    for (; i < text.size(); ++i) {
        if (breaks_the_line(text[i])) {
            // Only the first character of a run adds a space: "a\r\n\tb" becomes "a b".
            if (!in_run) out += QLatin1Char(' ');
            in_run = true;
        } else {
            out += text[i];
            in_run = false;
        }
    }
    return out;
}

}  // namespace kova
