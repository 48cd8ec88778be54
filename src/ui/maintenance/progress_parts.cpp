/*
 * Builds the progress widgets the import and merge dialogs share. It makes a hidden "done / total"
 * bar, a plain-text line whose accessible name follows its text, and BusyWindow, a frameless modal
 * dialog with an indeterminate bar that shows itself on construction.
 */
#include "ui/maintenance/progress_parts.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace kova::ui {

QProgressBar* make_progress_bar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setAccessibleName(QStringLiteral("Tiến độ"));
    // "%v / %m" shows value over maximum, for example "800 / 2000".
    bar->setFormat(QStringLiteral("%v / %m"));
    bar->setTextVisible(true);
    bar->hide();
    return bar;
}

QLabel* make_progress_line(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setFont(FONT_SMALL());
    line->setTextFormat(Qt::PlainText);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(color_hex("success")));
    return line;
}

void set_progress_line(QLabel* line, const QString& text) {
    // Text and accessible name are set together so screen readers hear the current progress.
    line->setText(text);
    line->setAccessibleName(text);
}

BusyWindow::BusyWindow(QWidget* parent, const QString& text) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    auto* label = new QLabel(text, this);
    label->setFont(FONT_LABEL());
    label->setAccessibleName(text);
    column->addWidget(label);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // busy: how long the file takes is not known ahead
    bar->setAccessibleName(QStringLiteral("Tiến độ"));
    column->addWidget(bar);
    setMinimumWidth(360);
    // Showing from the constructor means creating a BusyWindow is enough to display it; it
    // disappears when destroyed.
    show();
}

}  // namespace kova::ui
