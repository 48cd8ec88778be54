/*
 * Detects an open modal window or pop-up, and defers a callback until none is open by rescheduling
 * itself on a single-shot timer.
 */
#include "ui/shell/modal.h"

#include <QApplication>
#include <QTimer>

namespace kova::ui {

bool modal_open() { return QGuiApplication::modalWindow() || QApplication::activePopupWidget(); }

void when_no_modal_open(QObject* context, std::function<void()> show, int retry_ms) {
    if (!modal_open()) {
        show();
        return;
    }
    // With context as the receiver, the pending retry is dropped if context is destroyed, so show
    // never runs then.
    QTimer::singleShot(retry_ms, context, [context, show = std::move(show), retry_ms]() mutable {
        when_no_modal_open(context, std::move(show), retry_ms);
    });
}

}  // namespace kova::ui
