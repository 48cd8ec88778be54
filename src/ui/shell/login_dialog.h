#pragma once
#include <QDialog>
#include <functional>

#include "core/auth/auth.h"

class QLabel;
class QThread;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kova::ui {

// The modal login shown before the main window. Accepts after a successful login and sets
// CURRENT_USER; rejects when closed or on "❌ Thoát". The password is checked on another thread
// (argon2id is slow on purpose), so what the login leads to can be made ready meanwhile.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    ~LoginDialog() override;

    // While the password of an existing account is checked, `prepare` gets that account on this
    // thread; when the password turns out wrong, `discard` must undo whatever it made, before the
    // message is shown. Neither is called for an unknown account.
    void set_preparation(std::function<void(const User&)> prepare, std::function<void()> discard);

    QLineEdit* user_field() const { return user_; }
    QLineEdit* password_field() const { return password_; }
    QLabel* message_label() const { return message_; }
    QPushButton* login_button() const { return login_btn_; }
    bool waiting() const;
    // A password is being checked: the answer comes later, through the event loop.
    bool checking() const { return checking_; }

    // After five wrong attempts in a row every further attempt waits 1, 2, … 30 units before it
    // is answered. One unit is a second; tests shorten it.
    static void set_throttle_unit_ms(int ms);
    static int throttle_delay_ms(int consecutive_failures);

private:
    void attempt();
    void answer();
    void checked(const LoginAccount& account, const PasswordCheck& check, const QString& error);
    void refuse();

    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* login_btn_ = nullptr;
    QTimer* wait_timer_ = nullptr;
    QThread* checker_ = nullptr;
    bool checking_ = false;
    bool preparing_ = false;
    std::function<void(const User&)> prepare_;
    std::function<void()> discard_;
    int failures_ = 0;
};

// First start: asks for the administrator's password twice and stores its hash. Rejected when closed.
class FirstRunDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstRunDialog(QWidget* parent = nullptr);
    QLineEdit* first_field() const { return first_; }
    QLineEdit* second_field() const { return second_; }
    QLabel* message_label() const { return message_; }

private:
    void confirm();

    QLineEdit* first_ = nullptr;
    QLineEdit* second_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace kova::ui
