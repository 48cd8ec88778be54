/*
 * Turns a product code into a barcode and paints it. A valid EAN-13 is built from the digit
 * pattern tables: its first digit picks the parity of the left half. Any other printable-ASCII
 * code goes through Code 128 set B with a weighted check symbol. Both produce a Barcode whose
 * modules string is bars '1' and spaces '0'. product_barcode picks between the two, and
 * draw_barcode turns that string into filled rectangles, with quiet zones and the text underneath.
 */
#include "core/printing/barcode.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kova {

namespace {

// True for an empty string, so both EAN-13 checks test the length first.
bool all_digits(const QString& s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Left-hand odd parity ("L") patterns of the digits; "R" is their complement, "G" R reversed.
const char* const EAN_L[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the left six digits take the even parity (G), by the first digit.
const char* const EAN_PARITY[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// The R pattern is the L pattern with every bit flipped. d must be 0 to 9, because the table is
// indexed without a check.
QString ean_r(int d) {
    QString r = QString::fromLatin1(EAN_L[d]);
    for (QChar& c : r) c = c == u'1' ? u'0' : u'1';
    return r;
}
// G is built from R, so all three patterns come from the single L table.
QString ean_g(int d) {
    QString r = ean_r(d);
    std::reverse(r.begin(), r.end());
    return r;
}

// Code 128 symbols 0 to 106 as bar and space widths (bar first); 106 is the stop with its final bar.
const char* const C128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int C128_START_B = 104, C128_STOP = 106;

// Expands each width digit into that many copies of '1' or '0', alternating and starting with a
// bar: "312" becomes "111" "0" "11", six modules.
QString widths_to_modules(const char* widths) {
    QString out;
    bool bar = true;
    for (const char* w = widths; *w; ++w, bar = !bar) out += QString(*w - '0', bar ? u'1' : u'0');
    return out;
}

}  // namespace

// The weights alternate 1 and 3 from the first digit. For 400638133393 the sum is 89 and the check
// is (10 - 9) % 10 = 1; the outer % 10 turns a remainder of 0 into check 0 rather than 10.
int ean13_check_digit(const QString& first12) {
    if (first12.size() != 12 || !all_digits(first12)) return -1;
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (first12[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

bool is_valid_ean13(const QString& code) {
    return code.size() == 13 && all_digits(code) && ean13_check_digit(code.left(12)) == code[12].unicode() - u'0';
}

// The first digit is never drawn as bars; it only chooses the L/G pattern of digits 1 to 6. The
// result is 3 + 42 + 5 + 42 + 3 = 95 modules.
std::optional<Barcode> ean13_barcode(const QString& code) {
    if (!is_valid_ean13(code)) return std::nullopt;
    const auto digit = [&](int i) { return code[i].unicode() - u'0'; };
    const char* parity = EAN_PARITY[digit(0)];
    QString m = QStringLiteral("101");
    for (int i = 1; i <= 6; ++i) m += parity[i - 1] == 'L' ? QString::fromLatin1(EAN_L[digit(i)]) : ean_g(digit(i));
    m += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i) m += ean_r(digit(i));
    m += QStringLiteral("101");
    return Barcode{m, code, true};
}

// The check starts at the start symbol's 104 and adds value × position, with positions counted
// from 1. For "AB" (values 33 and 34) that is 104 + 33 + 68 = 205, and 205 % 103 = 102 picks the
// check symbol.
std::optional<Barcode> code128_barcode(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QString m = widths_to_modules(C128[C128_START_B]);
    int check = C128_START_B;
    int position = 1;
    for (QChar c : text) {
        // A single character outside space to tilde makes the whole code fail; it is never
        // dropped.
        if (c.unicode() < 32 || c.unicode() > 126) return std::nullopt;
        const int value = c.unicode() - 32;
        check += value * position++;
        m += widths_to_modules(C128[value]);
    }
    m += widths_to_modules(C128[check % 103]);
    m += widths_to_modules(C128[C128_STOP]);
    return Barcode{m, text, false};
}

// Trims before choosing, so a code with surrounding spaces can still become EAN-13, and the text
// printed under the bars is the trimmed one.
std::optional<Barcode> product_barcode(const QString& code) {
    const QString c = code.trimmed();
    if (auto ean = ean13_barcode(c)) return ean;
    return code128_barcode(c);
}

void draw_barcode(QPainter& p, const QRectF& area, const Barcode& code) {
    // EAN-13 gives 95 + 20 = 115 modules across the area.
    const int modules = int(code.modules.size()) + 20;  // quiet zones of 10 modules
    const double text_h = area.height() * 0.22;
    const QRectF bars(area.left(), area.top(), area.width(), area.height() - text_h);
    // Whole device pixels per module keep every bar the same width, so scanners read it.
    const QTransform t = p.deviceTransform();
    // The device pixels per painter unit along x, which also holds under rotation.
    const double device_per_unit = std::hypot(t.m11(), t.m12());
    // Snaps the module to whole device pixels. For a 115-unit area at 2.5 pixels per unit, the
    // module is 1 unit, which is 2.5 pixels; that floors to 2 pixels, so the module becomes 0.8
    // units. Below 1 pixel the fractional width is kept.
    double module = area.width() / modules;
    if (device_per_unit > 0) {
        const double px = std::floor(module * device_per_unit);
        if (px >= 1) module = px / device_per_unit;
    }
    // Centres the symbol with its quiet zones in the area, then skips the left quiet zone of 10
    // modules.
    const double left = area.left() + (area.width() - module * modules) / 2 + 10 * module;
    p.save();
    p.fillRect(area, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Each run of consecutive '1' modules becomes one rectangle, so the number of rectangles is
    // the number of bars, not of bar modules.
    for (int i = 0; i < code.modules.size();) {
        if (code.modules[i] != u'1') {
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < code.modules.size() && code.modules[i + run] == u'1') ++run;
        p.drawRect(QRectF(left + i * module, bars.top(), run * module, bars.height()));
        i += run;
    }
    QFont f(QStringLiteral("Noto Sans"));
    // The text's pixel size is 80% of its row, truncated but never under 1.
    f.setPixelSize(std::max(1, int(text_h * 0.8)));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), bars.bottom(), area.width(), text_h), Qt::AlignHCenter | Qt::AlignTop, code.text);
    p.restore();
}

}  // namespace kova
