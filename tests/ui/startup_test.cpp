#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "support/store_fixture.h"
#include "ui/shell/app.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/scripted_dialogs.h"
#include "ui/shell/startup.h"

namespace kova::ui {
namespace {

class StartupTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        set_fixed_now(QDateTime(QDate(2026, 12, 15), QTime(7, 0)));
    }
    ScopedScriptedDialogs dialogs_;
};

TEST_F(StartupTest, UnusableDatabaseIsReportedAndLeftAlone) {
    static const char bytes[] = "PK\x03\x04 this is a zip, not a database";
    const QByteArray junk(bytes, sizeof bytes - 1);
    const QString path = write_file("Cửa hàng/dữ liệu.db", junk);
    set_db_path(path);
    EXPECT_EQ(run_application(), 1);
    ASSERT_EQ(dialogs_->count("error"), 1);
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last()->text.contains(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
    EXPECT_FALSE(QFile::exists(home() + "/.kova/backups/kova_backup_20261215.db"));
}

// Closes whichever modal dialog opens next, as a user pressing the window's close button would.
void close_next_modal(QStringList* seen) {
    QTimer::singleShot(50, [seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            close_next_modal(seen);
            return;
        }
        *seen << modal->windowTitle();
        static_cast<QDialog*>(modal)->reject();
    });
}

TEST_F(StartupTest, AbandonedLoginEndsWithStoreAndBackupInPlace) {
    init_database();
    set_admin_password("quantri");
    QStringList seen;
    close_next_modal(&seen);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_application(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no banner
    EXPECT_EQ(seen, QStringList({"🔐 Đăng nhập - KOVA v5.0"}));
    EXPECT_FALSE(CURRENT_USER().has_value());
    EXPECT_TRUE(QFile::exists(home() + "/.kova/kova_data.db"));
    EXPECT_TRUE(QFile::exists(home() + "/.kova/backups/kova_backup_20261215.db"));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<App*>(w), nullptr);
}

// Logs in as the administrator when the login dialog opens, then runs `after` while the window
// has not been built yet.
void log_in_then(const QString& password, std::function<void()> after) {
    QTimer::singleShot(50, [password, after] {
        auto* login = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        if (!login) {
            log_in_then(password, after);
            return;
        }
        login->password_field()->setText(password);
        login->login_button()->click();
        after();
    });
}

TEST_F(StartupTest, StoreFailingRightAfterTheLoginIsReportedAndEndsTheProgram) {
    const QString store = home() + "/.kova/kova_data.db";
    std::optional<test::ExclusiveLockHolder> other_program;
    test::ShortBusyWait quick(100);
    struct Case {
        const char* what;
        std::function<void()> break_store;
        QString text_start;
    };
    const Case cases[] = {
        // While the program's connection is open no other program can take the store for itself;
        // it can once the program has let go of it (as before a backup copy).
        {"locked by another program",
         [&] {
             close_db();
             other_program.emplace(store);
         },
         "⚠️ Database đang bận, thử lại sau.\n"},
        {"no longer a database",
         [&] {
             QFile f(store);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(4096, 'x'));
         },
         "❌ File dữ liệu bị hỏng hoặc không phải là database.\n" + store + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(store);
        init_database();
        set_admin_password("quantri");
        dialogs_->clear_calls();
        CURRENT_USER().reset();
        log_in_then("quantri", c.break_store);
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_application(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no banner, no main loop
        ASSERT_EQ(dialogs_->calls.size(), 1u);
        EXPECT_EQ(dialogs_->calls[0].kind, "error");
        EXPECT_EQ(dialogs_->calls[0].title, "Lỗi");
        EXPECT_TRUE(dialogs_->calls[0].text.startsWith(c.text_start)) << dialogs_->calls[0].text.toStdString();
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<App*>(w), nullptr);
        other_program.reset();
    }
    CURRENT_USER().reset();
}

TEST_F(StartupTest, FirstStartAsksForTheAdministratorPasswordBeforeTheLogin) {
    QStringList seen;
    close_next_modal(&seen);
    EXPECT_EQ(run_application(), 0);
    EXPECT_EQ(seen, QStringList({"🔐 Tạo mật khẩu quản trị"}));
    EXPECT_TRUE(admin_password_unset());
}

}  // namespace
}  // namespace kova::ui
