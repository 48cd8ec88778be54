#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kova::ui {

// The modal login shown before the main window. Accepts after a successful login and sets
// CURRENT_USER; rejects when closed or on "❌ Thoát".
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    QLineEdit* user_field() const { return user_; }
    QLineEdit* password_field() const { return password_; }
    QLabel* message_label() const { return message_; }
    QPushButton* login_button() const { return login_btn_; }
    bool waiting() const;

    // After five wrong attempts in a row every further attempt waits 1, 2, … 30 units before it
    // is answered. One unit is a second; tests shorten it.
    static void set_throttle_unit_ms(int ms);
    static int throttle_delay_ms(int consecutive_failures);

private:
    void attempt();
    void answer();

    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* login_btn_ = nullptr;
    QTimer* wait_timer_ = nullptr;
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

// Shows the dialog modally; true after a successful login.
bool show_login_dialog(QWidget* parent = nullptr);

}  // namespace kova::ui
