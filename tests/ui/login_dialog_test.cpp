/*
 * Tests the login dialog and the first-run admin password dialog against a real database created
 * in a temporary home. SetUp builds the schema, sets the admin password to "quantri", adds an
 * active cashier "lan" and an inactive one "nghi" (both with password "123"), and clears the
 * signed-in user. Each test drives the dialog with typed text and Return, then reads the dialog
 * result and CURRENT_USER(). CURRENT_USER() and the throttle unit are process-wide, so SetUp and
 * TearDown reset them to keep one test from leaking into the next.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/auth/auth.h"
#include "core/auth/password.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "support/temp_home.h"
#include "ui/shell/login_dialog.h"

namespace kova::ui {
namespace {

class LoginDialogTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        init_database();
        set_admin_password("quantri");
        auto db = get_db();
        // The one prepared statement is reused for both users, so reset() must run before each new
        // set of binds.
        sql::Statement st(db, "INSERT INTO users (username, password_hash, ho_ten, role, active) VALUES (?, ?, ?, ?, ?)");
        for (auto [name, active] : {std::pair{"lan", 1}, std::pair{"nghi", 0}}) {
            st.reset();
            st.bind(1, name);
            bind_text(st, 2, hash_password("123"));
            st.bind(3, std::string("Chị ") + name);
            st.bind(4, "thu_ngan");
            st.bind(5, active);
            st.exec();
        }
        // A login that succeeds stores the user globally, so this is cleared here and again in
        // TearDown.
        CURRENT_USER().reset();
        // The throttle unit is static, and the test with short waits lowers it to 40 ms. Restoring
        // it to 1,000 here keeps the millisecond values in the throttle test true whatever order
        // the tests run in.
        LoginDialog::set_throttle_unit_ms(1000);
    }
    void TearDown() override {
        CURRENT_USER().reset();
        TempHomeTest::TearDown();
    }
    // Return on the password field is what submits the attempt. The password is cleared first so
    // repeated calls don't add to the earlier text.
    static void type_and_enter(LoginDialog& dlg, const QString& user, const QString& password) {
        dlg.user_field()->setText(user);
        dlg.password_field()->clear();
        QTest::keyClicks(dlg.password_field(), password);
        QTest::keyClick(dlg.password_field(), Qt::Key_Return);
    }
};

TEST_F(LoginDialogTest, OpensReadyToTypeThePassword) {
    LoginDialog dlg;
    dlg.show();
    // The window must be active before hasFocus() can report the password field as focused.
    QApplication::setActiveWindow(&dlg);
    EXPECT_EQ(dlg.windowTitle(), "🔐 Đăng nhập - KOVA v5.0");
    EXPECT_EQ(dlg.size(), QSize(460, 360));
    EXPECT_EQ(dlg.user_field()->text(), "admin");
    EXPECT_EQ(dlg.password_field()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.password_field()->hasFocus());
    EXPECT_EQ(dlg.user_field()->accessibleName(), "Tài khoản");
    EXPECT_EQ(dlg.password_field()->accessibleName(), "Mật khẩu");
    EXPECT_TRUE(dlg.message_label()->text().isEmpty());
}

TEST_F(LoginDialogTest, OutcomesOfAnAttempt) {
    struct Case {
        QString user, password;
        bool ok;
        QString ho_ten;
    } cases[] = {
        {"admin", "quantri", true, "Quản trị viên"},
        {"  lan  ", " 123 ", true, "Chị lan"},
        {"lan", "1234", false, ""},
        {"nghi", "123", false, ""},
        {"ai_do", "123", false, ""},
    };
    for (const Case& c : cases) {
        // The previous case may have signed someone in, so each case starts with no current user.
        CURRENT_USER().reset();
        LoginDialog dlg;
        dlg.show();
        type_and_enter(dlg, c.user, c.password);
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.ok) << c.user.toStdString();
        if (c.ok) {
            ASSERT_TRUE(CURRENT_USER().has_value());
            EXPECT_EQ(CURRENT_USER()->ho_ten, c.ho_ten);
        } else {
            EXPECT_FALSE(CURRENT_USER().has_value());
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.message_label()->text(), "❌ Sai tài khoản hoặc mật khẩu!");
        }
    }
}

TEST_F(LoginDialogTest, RepeatedFailuresSlowDownLaterAttempts) {
    // There is no delay through four failures. Each later failure adds one unit, and the value
    // stays at 30,000 ms at 100 failures.
    EXPECT_EQ(LoginDialog::throttle_delay_ms(4), 0);
    EXPECT_EQ(LoginDialog::throttle_delay_ms(5), 1000);
    EXPECT_EQ(LoginDialog::throttle_delay_ms(6), 2000);
    EXPECT_EQ(LoginDialog::throttle_delay_ms(100), 30000);

    // A 40 ms unit keeps the one- or two-unit wait far below the 2,000 ms QTRY timeout.
    LoginDialog::set_throttle_unit_ms(40);
    LoginDialog dlg;
    dlg.show();
    for (int i = 0; i < 5; ++i) type_and_enter(dlg, "admin", "sai");
    EXPECT_FALSE(dlg.waiting());
    // The sixth attempt, even with the right password, is answered only after the wait.
    type_and_enter(dlg, "admin", "quantri");
    EXPECT_TRUE(dlg.waiting());
    EXPECT_FALSE(dlg.login_button()->isEnabled());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    type_and_enter(dlg, "admin", "quantri");  // ignored while waiting
    // QTRY keeps the event loop running, so the delayed attempt can complete and accept the
    // dialog.
    QTRY_COMPARE_WITH_TIMEOUT(dlg.result(), int(QDialog::Accepted), 2000);
    EXPECT_EQ(CURRENT_USER()->username, "admin");
}

TEST_F(LoginDialogTest, QuitRejects) {
    LoginDialog dlg;
    dlg.show();
    auto buttons = dlg.findChildren<QPushButton*>();
    auto quit = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == "❌ Thoát"; });
    ASSERT_NE(quit, buttons.end());
    QTest::mouseClick(*quit, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(CURRENT_USER().has_value());
}

TEST_F(LoginDialogTest, FirstRunAsksTwiceAndStoresTheHash) {
    {
        auto db = get_db();
        // Overwriting the admin's hash makes admin_password_unset() true, which is the state the
        // first-run dialog is meant for.
        db.exec("UPDATE users SET password_hash = '!' WHERE username = 'admin'");
    }
    ASSERT_TRUE(admin_password_unset());
    FirstRunDialog dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    EXPECT_EQ(dlg.windowTitle(), "🔐 Tạo mật khẩu quản trị");
    EXPECT_TRUE(dlg.first_field()->hasFocus());
    EXPECT_EQ(dlg.first_field()->echoMode(), QLineEdit::Password);

    QTest::keyClick(dlg.first_field(), Qt::Key_Return);
    EXPECT_EQ(dlg.message_label()->text(), "⚠️ Mật khẩu không được để trống!");
    dlg.first_field()->insert(" Cửa hàng 1");  // keyClicks types ASCII only
    dlg.second_field()->insert("Cửa hàng 2");
    QTest::keyClick(dlg.second_field(), Qt::Key_Return);
    EXPECT_EQ(dlg.message_label()->text(), "❌ Hai mật khẩu không khớp, hãy nhập lại!");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(admin_password_unset());

    // This attempt is accepted, so the mismatch must have emptied the second field and kept the
    // first. Both values are then compared trimmed, and the stored password is "Cửa hàng 1".
    dlg.second_field()->insert("Cửa hàng 1 ");
    QTest::keyClick(dlg.second_field(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(admin_password_unset());
    EXPECT_TRUE(login("admin", "Cửa hàng 1").has_value());
}

}  // namespace
}  // namespace kova::ui
