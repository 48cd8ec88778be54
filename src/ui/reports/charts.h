#pragma once
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/reports/dashboard.h"
#include "core/reports/statistics.h"

namespace kova::ui {

// One thing a chart draws: a filled rectangle without outline, a line (dashed 2 on, 4 off), or a
// text placed at a point (centred on it, or ending at it when right-aligned), possibly turned.
struct ChartShape {
    enum Kind { Rect, Line, Text } kind = Rect;
    QRectF rect;
    QLineF line;
    bool dashed = false;
    QPointF at;
    QString text;
    QFont font;
    Qt::Alignment align = Qt::AlignCenter;  // Qt::AlignCenter or Qt::AlignRight
    double angle = 0;                       // degrees, counter-clockwise
    QColor color;
};
using ChartDrawing = std::vector<ChartShape>;

// The dashboard's seven-day chart on a canvas of `size` (at least 320 × 200 is drawn on): bars of
// the sales days only, each at most 56 px wide, the ramp of blues, the short form of each day's
// revenue over its bar ("654,6 tr": a figure is never cut) and "MM-DD" under them.
ChartDrawing week_chart(const std::vector<DayRevenue>& days, QSize size);

// The statistics bar chart on a canvas of `size` (at least 200 × 200): title band, scale at a
// quarter, half, three quarters and the top, axes, bars in the chart's colour; value labels for at
// most 15 bars, labels under the axis for at most 20, turned by 45° above 8. Scale and value labels
// are short forms (short_amount), of money and of quantities alike.
ChartDrawing bar_chart(const ChartData& chart, QSize size);

// A white canvas that draws what `draw` gives for its current size.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    using Draw = std::function<ChartDrawing(QSize)>;
    explicit ChartCanvas(QWidget* parent);
    void set_drawing(Draw draw);
    void clear();
    // What the canvas shows at its current size.
    ChartDrawing drawing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Draw draw_;
};

}  // namespace kova::ui
