/*
 * Draws a label's text at its current width. It tries the whole text and then its short form from
 * shorten_figure, each against a ladder of fonts running from the label's own size down to three
 * quarters of it. shown() picks the first pair that fits, and paintEvent draws that pair in place
 * of QLabel's own drawing. minimumSizeHint reports the width of the last pair shown() would try,
 * and event() shows the whole text as a tooltip when no tooltip is set.
 */
#include "ui/shell/figure_label.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <vector>

#include "core/store/short_amount.h"

namespace kova::ui {

// Plain text, so the width that horizontalAdvance measures is the width of the characters drawn,
// with no markup interpreted.
FigureLabel::FigureLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setTextFormat(Qt::PlainText); }

FigureLabel::Shown FigureLabel::shown() const {
    const QString whole = text();
    const QString brief = shorten_figure(whole);
    const int room = contentsRect().width();
    // The label's own font, then a point smaller at a time down to three quarters of it.
    std::vector<QFont> fonts{font()};
    const double size = font().pointSizeF();
    // For a 12 pt font the loop adds 11 and 10 (10 > 9), and the next line adds 9, giving 12, 11,
    // 10, 9. A font sized in pixels reports a point size of -1, which skips both steps and leaves
    // only the label's own font.
    for (double pt = size - 1; size > 0 && pt > size * 0.75; pt -= 1) fonts.emplace_back(font()).setPointSizeF(pt);
    if (size > 0) fonts.emplace_back(font()).setPointSizeF(size * 0.75);
    // The whole text is tried in every font before the short form, so a smaller font wins over a
    // shortened figure; within each text the first, largest font that fits is taken.
    for (const QString& candidate : {whole, brief})
        for (const QFont& f : fonts)
            if (QFontMetrics(f).horizontalAdvance(candidate) <= room) return {candidate, f};
    return {brief, fonts.back()};  // nothing fits: the least that is cut
}

// The short form in the three-quarter font, plus the left and right contents margins, is the last
// candidate shown() tries; the height stays QLabel's.
QSize FigureLabel::minimumSizeHint() const {
    QFont f = font();
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * 0.75);
    const QMargins m = contentsMargins();
    return {QFontMetrics(f).horizontalAdvance(shorten_figure(text())) + m.left() + m.right(),
            QLabel::minimumSizeHint().height()};
}

void FigureLabel::paintEvent(QPaintEvent* event) {
    // Only the frame is drawn by QFrame; QLabel::paintEvent is skipped so the full text is not
    // drawn under or over the chosen one.
    QFrame::paintEvent(event);
    const Shown s = shown();
    QPainter painter(this);
    painter.setFont(s.font);
    // Alignment is mirrored for right-to-left layouts, and the palette, enabled state and
    // foreground role pick the text colour.
    style()->drawItemText(&painter, contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), s.text, foregroundRole());
}

bool FigureLabel::event(QEvent* event) {
    // This runs only when no tooltip has been set, so an explicit tooltip still goes through
    // QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        // Returning true marks the event as handled, so the base class shows nothing more.
        return true;
    }
    return QLabel::event(event);
}

}  // namespace kova::ui
