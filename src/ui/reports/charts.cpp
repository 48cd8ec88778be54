/*
 * Turns report figures into a flat list of ChartShape values and paints such a list. week_chart
 * and bar_chart are pure functions of their data and a canvas size, and build their shapes with
 * the rect, line and text helpers. ChartCanvas keeps one such function rather than a finished
 * list, so each paint calls it with the widget's current size and the chart follows any resize.
 * paintEvent walks the list in order, so later shapes are drawn over earlier ones.
 */
#include "ui/reports/charts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/store/short_amount.h"
#include "ui/shell/theme.h"

namespace kova::ui {

namespace {

// Seven bar colours, picked by bar index modulo 7, so an eighth bar would reuse the first.
const char* const WEEK_RAMP[] = {"#3b82f6", "#4f8cf7", "#6098f8", "#74a5f9", "#89b4fa", "#9dc3fb", "#b3d2fc"};

ChartShape rect(const QRectF& r, const QColor& c) {
    ChartShape s;
    s.kind = ChartShape::Rect;
    s.rect = r;
    s.color = c;
    return s;
}

ChartShape line(const QLineF& l, const QColor& c, bool dashed) {
    ChartShape s;
    s.kind = ChartShape::Line;
    s.line = l;
    s.color = c;
    s.dashed = dashed;
    return s;
}

ChartShape text(const QPointF& at, const QString& t, const QFont& font, const QColor& c,
                Qt::Alignment align = Qt::AlignCenter, double angle = 0) {
    ChartShape s;
    s.kind = ChartShape::Text;
    s.at = at;
    s.text = t;
    s.font = font;
    s.color = c;
    s.align = align;
    s.angle = angle;
    return s;
}

// Divisor for bar heights: the largest value, or 1 when the list is empty or nothing is above
// zero, so v / max never divides by zero; an all-zero week draws only 3 px stubs.
double largest(const std::vector<double>& values) {
    const double m = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    return m > 0 ? m : 1;
}

}  // namespace

ChartDrawing week_chart(const std::vector<DayRevenue>& days, QSize size) {
    ChartDrawing d;
    // Worked example on an 800 × 300 canvas with 7 days: pw 730, ph 230, bar min(56, 730 / 7 - 10
    // = 94) = 56, gap (730 - 392) / 8 = 42.25, first bar at x 92.25, base 260.
    const int w = std::max(size.width(), 320), h = std::max(size.height(), 200);
    if (days.empty()) {
        d.push_back(text(QPointF(w / 2, h / 2), QStringLiteral("Chưa có dữ liệu doanh thu 7 ngày"), FONT_SMALL(),
                         color("text_muted")));
        return d;
    }
    std::vector<double> values;
    for (const DayRevenue& day : days) values.push_back(day.revenue);
    const double max = largest(values);
    const int pw = w - 70, ph = h - 70, n = int(days.size());
    const int bar = std::max(14, std::min(56, pw / n - 10));
    const double gap = double(pw - bar * n) / (n + 1);
    // Five dashed guides run from y 30 down to 30 + ph, which is the base, so the top guide marks
    // the height of the largest bar.
    for (int i = 0; i <= 4; ++i) {
        const double y = 30 + ph / 4.0 * i;
        d.push_back(line(QLineF(50, y, w - 20, y), color("border_light"), true));
    }
    const double base = h - 40;
    d.push_back(line(QLineF(50, base, w - 20, base), color("border"), false));
    for (int i = 0; i < n; ++i) {
        const double x = 50 + gap * (i + 1) + bar * i;
        const double v = values[size_t(i)];
        // A zero or negative day gets a 3 px stub and no value label instead of vanishing.
        const double height = v > 0 ? v / max * ph : 3;
        d.push_back(rect(QRectF(QPointF(x, base - height), QPointF(x + bar, base)), QColor(WEEK_RAMP[i % 7])));
        if (v > 0) {
            d.push_back(text(QPointF(x + bar / 2.0, base - height - 10), short_amount(v), make_font(8, true),
                             color("text")));
        }
        d.push_back(text(QPointF(x + bar / 2.0, base + 14), days[size_t(i)].day.right(5), make_font(8),
                         color("text_light")));
    }
    return d;
}

ChartDrawing bar_chart(const ChartData& chart, QSize size) {
    ChartDrawing d;
    if (chart.bars.empty()) {
        d.push_back(text(QPointF(150, 100), QStringLiteral("Chưa có dữ liệu"), FONT_SMALL(), color("text_muted")));
        return d;
    }
    // The size is clamped only after the empty check, so the placeholder sits at a fixed point
    // whatever the size.
    const int w = std::max(size.width(), 200), h = std::max(size.height(), 200);
    const QColor bar_color = color(chart.color.isEmpty() ? QStringLiteral("primary") : chart.color);
    d.push_back(rect(QRectF(0, 0, w, 28), color("bg_main")));
    d.push_back(text(QPointF(w / 2, 14), chart.title, make_font(10, true), color("text")));

    std::vector<double> values;
    for (const auto& [label, v] : chart.bars) values.push_back(v);
    const double max = largest(values);
    // Example at 400 × 250 with 10 bars: pw 335, ph 168, bar max(10, min(50, 325 / 10 - 6 = 26)) =
    // 26, gap (335 - 260) / 11 ≈ 6.8, base 210, scale lines at y 168, 126, 84 and 42.
    const int pw = w - 65, ph = h - 82, n = int(chart.bars.size());
    const int bar = std::max(10, std::min(50, (pw - 10) / n - 6));
    const double gap = double(pw - bar * n) / (n + 1);
    const double base = h - 40;
    for (const double f : {0.25, 0.5, 0.75, 1.0}) {
        // trunc keeps the scale lines on whole pixels; the top one, at base - ph (42), is where
        // the vertical axis starts.
        const double y = base - std::trunc(f * ph);
        d.push_back(line(QLineF(50, y, w - 15, y), color("border"), true));
        // Right-aligned at x 46, so each scale figure ends just left of the axis at x 50.
        d.push_back(text(QPointF(46, y), short_amount(max * f), make_font(6), color("text_muted"), Qt::AlignRight));
    }
    d.push_back(line(QLineF(50, 42, 50, base), color("text_light"), false));
    d.push_back(line(QLineF(50, base, w - 15, base), color("text_light"), false));
    for (int i = 0; i < n; ++i) {
        const auto& [label, v] = chart.bars[size_t(i)];
        const double x = 50 + gap * (i + 1) + bar * i;
        // Unlike week_chart, every bar here, even a zero or negative one, is at least 3 px high.
        const double height = std::max(3.0, v / max * ph);
        d.push_back(rect(QRectF(QPointF(x, base - height), QPointF(x + bar, base)), bar_color));
        if (v > 0 && n <= 15)
            d.push_back(text(QPointF(x + bar / 2.0, base - height - 9), short_amount(v), make_font(7, true),
                             color("text")));
        if (n <= 20)
            d.push_back(text(QPointF(x + bar / 2.0, base + 14), label, make_font(7), color("text_muted"),
                             Qt::AlignCenter, n > 8 ? 45 : 0));
    }
    return d;
}

ChartCanvas::ChartCanvas(QWidget* parent) : QWidget(parent) {}

// Only the generator is stored; update() schedules a repaint, which calls it with the size at that
// moment.
void ChartCanvas::set_drawing(Draw draw) {
    draw_ = std::move(draw);
    update();
}

void ChartCanvas::clear() { set_drawing({}); }

// With no generator, as after clear(), the canvas paints only its white background.
ChartDrawing ChartCanvas::drawing() const { return draw_ ? draw_(size()) : ChartDrawing{}; }

void ChartCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color("white"));
    // Antialiasing stays off so the 1 px lines and rectangle edges land on whole pixels; text
    // keeps its own smoothing.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ChartShape& s : drawing()) {
        switch (s.kind) {
        case ChartShape::Rect:
            p.fillRect(s.rect, s.color);
            break;
        case ChartShape::Line: {
            QPen pen(s.color, 1);
            if (s.dashed) pen.setDashPattern({2, 4});
            p.setPen(pen);
            p.drawLine(s.line);
            break;
        }
        case ChartShape::Text: {
            p.save();
            p.setFont(s.font);
            p.setPen(s.color);
            // The painter is moved to the anchor and turned there, so a rotated label pivots
            // around its anchor; save and restore keep the next shape unaffected.
            p.translate(s.at);
            p.rotate(-s.angle);
            const QRectF box = QFontMetricsF(s.font).boundingRect(s.text);
            // Right-aligned text ends at the anchor, and any other text is centred on it; both are
            // centred vertically.
            const QRectF placed = s.align & Qt::AlignRight ? QRectF(-box.width(), -box.height() / 2, box.width(), box.height())
                                                           : QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height());
            // The box is widened by 2 px on each side so the text is not clipped at its ends; only
            // the horizontal part of align is kept, and the vertical part is always centred.
            p.drawText(placed.adjusted(-2, 0, 2, 0), int(s.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, s.text);
            p.restore();
            break;
        }
        }
    }
}

}  // namespace kova::ui
