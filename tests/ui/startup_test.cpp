#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/schema.h"
#include "support/temp_home.h"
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

TEST_F(StartupTest, FirstStartAsksForTheAdministratorPasswordBeforeTheLogin) {
    QStringList seen;
    close_next_modal(&seen);
    EXPECT_EQ(run_application(), 0);
    EXPECT_EQ(seen, QStringList({"🔐 Tạo mật khẩu quản trị"}));
    EXPECT_TRUE(admin_password_unset());
}

}  // namespace
}  // namespace kova::ui
