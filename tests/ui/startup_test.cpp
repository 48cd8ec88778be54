#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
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

// Every main window the program makes: whether one was made at all and whether one was shown.
class WindowWatch : public QObject {
public:
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    bool made = false, shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (qobject_cast<App*>(watched)) {
            made = true;
            if (event->type() == QEvent::Show) shown = true;
        }
        return false;
    }
};

// Runs `step` once `ready` holds (checked every 10 ms on the event loop).
void when(std::function<bool()> ready, std::function<void()> step) {
    QTimer::singleShot(10, [ready, step] {
        if (ready()) step();
        else when(ready, step);
    });
}

// The whole store, row by row, as the store tests compare it.
struct StoreDump : test::StoreTest {
    using StoreTest::dump_store;
};

int app_windows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<App*>(w) != nullptr;
    return n;
}

QStringList backups(const QString& home) {
    return QDir(home + "/.kova/backups").entryList(QDir::Files, QDir::Name);
}

// The window is built while the password is checked: a wrong password must leave nothing of it
// behind (nothing shown, nothing kept, the store and the backups as they were, the same message as
// ever), and the right one then shows it.
TEST_F(StartupTest, WindowBuiltDuringThePasswordCheckIsShownOnlyForTheRightPassword) {
    init_database();
    set_admin_password("quantri");
    const QString store = home() + "/.kova/kova_data.db";
    WindowWatch watch;
    LoginDialog* login = nullptr;
    QString store_before, store_after, message;
    QStringList backups_before, backups_after;
    bool made_for_wrong = false, shown_for_wrong = false, user_after_wrong = true;
    int windows_after_wrong = -1;
    bool shown_for_right = false;
    std::optional<User> user_after_right;
    when([&] { return (login = qobject_cast<LoginDialog*>(QApplication::activeModalWidget())) != nullptr; }, [&] {
        store_before = StoreDump::dump_store(store);
        backups_before = backups(home());
        login->password_field()->setText("sai-roi");
        login->login_button()->click();
        when([&] { return !login->checking(); }, [&] {
            message = login->message_label()->text();
            made_for_wrong = watch.made;
            shown_for_wrong = watch.shown;
            windows_after_wrong = app_windows();
            user_after_wrong = CURRENT_USER().has_value();
            store_after = StoreDump::dump_store(store);
            backups_after = backups(home());
            login->password_field()->setText("quantri");
            login->login_button()->click();
            when([&] { return watch.shown; }, [&] {
                shown_for_right = app_windows() == 1;
                user_after_right = CURRENT_USER();
                QApplication::quit();
            });
        });
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_application(), 0);
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(made_for_wrong);  // the window was being built while the wrong password was checked
    EXPECT_FALSE(shown_for_wrong);
    EXPECT_EQ(windows_after_wrong, 0);
    EXPECT_FALSE(user_after_wrong);
    EXPECT_EQ(message, "❌ Sai tài khoản hoặc mật khẩu!");
    EXPECT_EQ(store_after, store_before);
    EXPECT_EQ(backups_after, backups_before);
    EXPECT_TRUE(shown_for_right);
    ASSERT_TRUE(user_after_right.has_value());
    EXPECT_EQ(user_after_right->username, "admin");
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
