#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

#include "big_shop.h"
#include "core/auth/auth.h"
#include "ui/shell/app.h"
#include "ui/shell/scripted_dialogs.h"

namespace {

const QString PASSWORD = QStringLiteral("mat-khau-do-kiem");

// Enter in the login to the main window on the big shop: the password check (argon2id, slow on
// purpose) and the window with its first page, the dashboard, shown and painted. The other pages
// are built when first shown, so they are not part of it.
void BM_LoginToMainWindow(benchmark::State& state) {
    kova::bench::UseListShop shop;
    kova::set_admin_password(PASSWORD);
    kova::ui::ScopedScriptedDialogs dialogs;  // the start-up warning is recorded, not shown
    for (auto _ : state) {
        kova::CURRENT_USER() = kova::login(QStringLiteral("admin"), PASSWORD);
        if (!kova::CURRENT_USER()) {
            state.SkipWithError("the login was refused");
            break;
        }
        auto app = std::make_unique<kova::ui::App>();
        app->build_after_login();
        app->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kova::CURRENT_USER().reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToMainWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
