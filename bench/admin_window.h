#pragma once
#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

#include "core/auth/auth.h"
#include "ui/shell/app.h"
#include "ui/shell/scripted_dialogs.h"

namespace kova::bench {

// The main window on the store HOME points at, logged in as the administrator, built and shown,
// its messages (the start-up warning among them) recorded instead of shown.
struct AdminWindow {
    kova::ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<kova::ui::App> app;
    AdminWindow() {
        kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
        app = std::make_unique<kova::ui::App>();
        app->build_after_login();
        app->show();
        QCoreApplication::processEvents();
    }
    ~AdminWindow() {
        app.reset();
        kova::CURRENT_USER().reset();
    }
};

// Times `open` (returns the dialog it opened, or null) once per iteration; each dialog is closed and
// deleted outside the timing. A null stops the run with `failure`.
template <typename Open>
void time_openings(benchmark::State& state, Open open, const char* failure) {
    for (auto _ : state) {
        QWidget* dialog = open();
        state.PauseTiming();
        if (!dialog) {
            state.SkipWithError(failure);
            break;
        }
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

}  // namespace kova::bench
