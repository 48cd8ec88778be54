#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace kova::ui {

// The progress pieces the import and merge dialogs share.

// A determinate bar "done / total", hidden until work starts; named "Tiến độ".
QProgressBar* make_progress_bar(QWidget* parent);
// The progress line (small font, success colour), initially empty; its text is its name.
QLabel* make_progress_line(QWidget* parent);
void set_progress_line(QLabel* line, const QString& text);

// A small modal window with a text and a busy bar while it lives, over `parent`.
class BusyWindow : public QDialog {
public:
    BusyWindow(QWidget* parent, const QString& text);
};

}  // namespace kova::ui
