#pragma once
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

// Modal windows and the event loops they run.

namespace kova::ui {

// Runs a dialog's own event loop and tells whether the dialog outlived it. A parent closed and
// destroyed meanwhile (a window that closes itself from inside a nested loop) takes the dialog
// with it: `dlg` then gives up its pointer, so nothing deletes or reads the dialog again.
template <class D>
bool exec_survived(std::unique_ptr<D>& dlg, int& result) {
    const QPointer<D> alive(dlg.get());
    result = dlg->exec();
    if (alive) return true;
    (void)dlg.release();
    return false;
}

// Accepted, and still there to be read.
template <class D>
bool exec_accepted(std::unique_ptr<D>& dlg) {
    int result = 0;
    return exec_survived(dlg, result) && result == QDialog::Accepted;
}

// Whether a modal window (a dialog, a message box, a busy window) or a pop-up is open.
bool modal_open();

// Runs `show` as soon as no modal window is open: at once when none is, else checking again every
// `retry_ms` while `context` lives. For what a timer or a network reply shows on its own: a box
// opened on top of a dialog the user is working in runs its own event loop, inside which that
// dialog may close and be destroyed; and a window taking the input away from the counter
// mid-sale loses keystrokes.
void when_no_modal_open(QObject* context, std::function<void()> show, int retry_ms = 250);

}  // namespace kova::ui
