#pragma once
#include <QCoreApplication>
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

}  // namespace kova::bench
