#pragma once
#include <QFont>
#include <QLabel>
#include <QString>

namespace kova::ui {

// A label for a figure that must never be cut (the value of a statistic card): at its width it
// draws its whole text, in its own font when that fits, else in a font down to three quarters of
// that size, else the short form of the figure ("2,95 tỷ VNĐ", see shorten_figure) in the largest
// of those fonts that fits. text(), the accessible name (set_live_text) and the tooltip always hold
// the whole figure.
class FigureLabel : public QLabel {
    Q_OBJECT
public:
    explicit FigureLabel(const QString& text, QWidget* parent = nullptr);
    struct Shown {
        QString text;
        QFont font;
    };
    // What is drawn at the current width.
    Shown shown() const;
    // As narrow as the short form in the smallest font: the layout may give less than the whole text.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace kova::ui
