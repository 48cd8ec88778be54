#include "ui/shell/startup.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <iostream>
#include <optional>
#include <memory>

#include "core/auth/auth.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "core/store/schema.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/theme.h"

namespace kova::ui {
namespace {

QIcon window_icon() {
    // icon.png beside the program is the source; the built-in copy covers a missing file.
    QIcon icon(base_dir() + QStringLiteral("/icon.png"));
    if (icon.isNull() || icon.availableSizes().isEmpty()) icon = QIcon(QStringLiteral(":/kova/icon.png"));
    return icon;
}

}  // namespace

int run_application() {
    install_font_substitutions();
    install_vietnamese_qt_texts();
    QApplication::setWindowIcon(window_icon());

    try {
        ensure_data_dirs();
    } catch (const std::exception& e) {
        dialogs().error(QStringLiteral("Lỗi"), QString::fromUtf8(e.what()));
        return 1;
    }
    const QString db_path = get_db_path();
    try {
        init_database();
    } catch (const DatabaseOpenError& e) {
        dialogs().error(QStringLiteral("Lỗi"), e.message());
        return 1;
    }
    // The day's first copy of a store of years takes seconds: it goes on behind the login and the
    // counter. A copy asked for meanwhile (the backup button, closing) waits for it.
    std::optional<BackgroundBackup> daily;
    if (QFile::exists(db_path)) daily.emplace();

    try {
        if (admin_password_unset()) {
            FirstRunDialog first;
            if (first.exec() != QDialog::Accepted) return 0;
        }
    } catch (const std::exception& e) {
        dialogs().error(QStringLiteral("Lỗi"), QString::fromUtf8(e.what()));
        return 1;
    }

    std::unique_ptr<App> app;
    switch (App::start(app)) {
        case App::Start::LoginAbandoned: return 0;
        case App::Start::Failed: return 1;
        case App::Start::Ready: break;
    }
    app->show_window();
    std::cout << App::console_banner().toStdString() << std::flush;
    return QApplication::exec();
}

}  // namespace kova::ui
