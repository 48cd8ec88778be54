/*
 * Builds the login dialog and the first-run password dialog on a shared frame and widget helpers.
 * A login goes through attempt, which may wait on a single-shot timer after repeated failures, and
 * then answer, which looks up the account and starts a QThread to check the password. While the
 * thread runs, a queued call may run the prepare callback. Either the thread's finished signal or
 * the end of preparation hands the result to checked, which accepts and sets CURRENT_USER, or
 * calls discard and shows a message. The first-run dialog requires two matching entries before it
 * calls set_admin_password.
 */
#include "ui/shell/login_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/auth/auth.h"
#include "core/common/errors.h"
#include "ui/shell/theme.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {
namespace {

// A function-local static, initialised on first use, so set_throttle_unit_ms and throttle_delay_ms
// share one value; the default is one second.
int& throttle_unit() {
    static int ms = 1000;
    return ms;
}

// The second argument fills the disabled background with the muted text colour, so the login
// button looks greyed while it is disabled.
QString button_style(const QString& bg) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 8px 18px; }"
                          "QPushButton:disabled { background: %2; }")
        .arg(bg, color_hex("text_muted"));
}

QLineEdit* make_password_field(QWidget* parent, const QString& accessible) {
    auto* f = new QLineEdit(parent);
    f->setEchoMode(QLineEdit::Password);
    f->setFont(make_font(13));
    f->setAccessibleName(accessible);
    // U+25CF, the same dot for every character.
    f->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));
    return f;
}

QLabel* make_caption(const QString& text, QWidget* parent, int width_chars) {
    auto* l = new QLabel(text, parent);
    l->setFont(make_font(11));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Sizing in average characters keeps the captions of all rows equally wide (both dialogs pass
    // 10), so the fields line up.
    l->setMinimumWidth(QFontMetrics(l->font()).averageCharWidth() * width_chars);
    l->setTextFormat(Qt::PlainText);
    return l;
}

void centre_on_screen(QWidget* w, int width, int height) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the dialog keeps its default position.
    if (!screen) return;
    const QRect g = screen->geometry();
    // A 1920×1080 screen at origin and a 460×360 dialog give (730, 360).
    w->move(g.x() + (g.width() - width) / 2, g.y() + (g.height() - height) / 2);
}

// The frame both start-up dialogs share: fixed size, on top, modal, centred, bg_main.
QVBoxLayout* set_up_frame(QDialog* dlg, const QString& object_name, const QString& title, QSize size) {
    dlg->setWindowTitle(title);
    dlg->setFixedSize(size);
    // OR-ing the hint into the current flags keeps the window's other flags.
    dlg->setWindowFlags(dlg->windowFlags() | Qt::WindowStaysOnTopHint);
    dlg->setModal(true);
    dlg->setObjectName(object_name);
    dlg->setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; }").arg(object_name, color_hex("bg_main")));
    centre_on_screen(dlg, size.width(), size.height());
    auto* root = new QVBoxLayout(dlg);
    root->setContentsMargins(30, 22, 30, 20);
    root->setSpacing(10);
    // This stretch, together with the one each caller adds last, keeps the content centred
    // vertically.
    root->addStretch(1);
    return root;
}

QLabel* add_centred_label(QVBoxLayout* root, QWidget* parent, const QString& text, const QFont& font,
                          const QString& color) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);
    // Word wrap lets a long message, such as a database error, take extra lines instead of
    // widening the fixed-size dialog.
    l->setWordWrap(true);
    root->addWidget(l);
    return l;
}

QLabel* add_message_line(QVBoxLayout* root, QWidget* parent) {
    QLabel* l = add_centred_label(root, parent, QString(), make_font(9), color_hex("danger"));
    l->setAccessibleDescription(QStringLiteral("Thông báo"));  // the name is the message itself
    return l;
}

QPushButton* make_action_button(QWidget* parent, const QString& text, const QString& color) {
    auto* b = new QPushButton(text, parent);
    b->setFont(make_font(13, true));
    b->setStyleSheet(button_style(color_hex(color)));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

void LoginDialog::set_throttle_unit_ms(int ms) { throttle_unit() = ms; }

int LoginDialog::throttle_delay_ms(int consecutive_failures) {
    // With the default unit: 4 failures give 0, 5 give 1000 ms, 6 give 2000 ms, and 34 or more are
    // capped at 30000 ms.
    if (consecutive_failures < 5) return 0;
    return std::min(30, consecutive_failures - 4) * throttle_unit();
}

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* root = set_up_frame(this, QStringLiteral("login_dialog"),
                                     QStringLiteral("🔐 Đăng nhập - KOVA v%1").arg(KOVA_VERSION), QSize(460, 360));
    add_centred_label(root, this, QStringLiteral("🔐 ĐĂNG NHẬP"), make_font(18, true), color_hex("primary"));
    add_centred_label(root, this, QStringLiteral("KOVA - Quản lý bán hàng v%1").arg(KOVA_VERSION), make_font(10),
                      color_hex("text_muted"));
    root->addSpacing(8);

    // Each caption is linked to its field by link_caption, and the field gets room for about 22
    // average characters.
    auto add_row = [&](const QString& caption, QLineEdit* field) {
        auto* row = new QHBoxLayout;
        row->addWidget(link_caption(make_caption(caption, this, 10), field));
        field->setMinimumWidth(QFontMetrics(field->font()).averageCharWidth() * 22);
        row->addWidget(field, 1);
        root->addLayout(row);
    };
    user_ = new QLineEdit(this);
    user_->setFont(make_font(13));
    user_->setAccessibleName(QStringLiteral("Tài khoản"));
    // The user name is prefilled, and the constructor ends by putting focus in the password field.
    user_->setText(QStringLiteral("admin"));
    add_row(QStringLiteral("Tài khoản:"), user_);
    password_ = make_password_field(this, QStringLiteral("Mật khẩu"));
    add_row(QStringLiteral("Mật khẩu:"), password_);

    message_ = add_message_line(root, this);

    auto* buttons = new QHBoxLayout;
    login_btn_ = make_action_button(this, QStringLiteral("🔓 Đăng nhập"), "primary");
    login_btn_->setDefault(true);
    auto* quit_btn = make_action_button(this, QStringLiteral("❌ Thoát"), "danger");
    // Without this, the quit button could become the default while it has focus, and Enter would
    // close the dialog.
    quit_btn->setAutoDefault(false);
    buttons->addWidget(login_btn_);
    buttons->addWidget(quit_btn);
    root->addLayout(buttons);
    root->addStretch(1);

    wait_timer_ = new QTimer(this);
    // Single-shot gives one delayed answer per attempt; while it runs, waiting() is true and
    // attempt ignores further clicks.
    wait_timer_->setSingleShot(true);
    connect(wait_timer_, &QTimer::timeout, this, &LoginDialog::answer);
    connect(login_btn_, &QPushButton::clicked, this, &LoginDialog::attempt);
    // Enter anywhere in the dialog presses the default button.
    connect(quit_btn, &QPushButton::clicked, this, &QDialog::reject);

    password_->setFocus(Qt::OtherFocusReason);
}

LoginDialog::~LoginDialog() {
    // A running check is waited for before its QThread is deleted, because destroying a QThread
    // that is still running is not allowed.
    if (checker_) {
        checker_->wait();
        delete checker_;
    }
}

void LoginDialog::set_preparation(std::function<void(const User&)> prepare, std::function<void()> discard) {
    prepare_ = std::move(prepare);
    discard_ = std::move(discard);
}

bool LoginDialog::waiting() const { return wait_timer_->isActive(); }

void LoginDialog::attempt() {
    // Clicks made during the throttle wait or during a check are ignored, so at most one check
    // runs at a time.
    if (waiting() || checking()) return;
    const int delay = throttle_delay_ms(failures_);
    if (delay <= 0) {
        answer();
        return;
    }
    // The button stays disabled until answer re-enables it when the timer fires.
    login_btn_->setEnabled(false);
    set_live_text(message_, QStringLiteral("⏳ Vui lòng chờ..."));
    wait_timer_->start(delay);
}

void LoginDialog::answer() {
    // Re-enabled here so that both the delayed path and the immediate path end with the button
    // usable.
    login_btn_->setEnabled(true);
    std::optional<LoginAccount> account;
    try {
        // A database error is shown as a message and counts neither as a failure nor as a check.
        account = find_login_account(user_->text().trimmed());
    } catch (const std::exception& e) {
        set_live_text(message_, QStringLiteral("❌ Lỗi cơ sở dữ liệu: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // An unknown account counts as a failure at once, with the same text as a wrong password, and
    // neither prepare nor discard is called.
    if (!account) {
        refuse();
        return;
    }
    struct Outcome {
        PasswordCheck check;
        QString error;
    };
    // Shared between threads: the worker writes it, and deliver reads it only after the thread has
    // finished.
    auto outcome = std::make_shared<Outcome>();
    checking_ = true;
    // The lambda captures the account and the trimmed password by value, so the worker reads
    // nothing from the widgets.
    checker_ = QThread::create([outcome, account = *account, password = password_->text().trimmed()] {
        try {
            outcome->check = check_login_password(account, password);
        } catch (const std::exception& e) {
            outcome->error = QString::fromUtf8(e.what());
        }
    });
    const auto deliver = [this, outcome, account = *account] {
        checking_ = false;
        checked(account, outcome->check, outcome->error);
    };
    // `this` is the context, so the handler runs on the dialog's thread. checker_ is cleared
    // before delivery, and a null checker_ is how the queued preparation below learns that the
    // answer has already come.
    connect(checker_, &QThread::finished, this, [this, deliver] {
        checker_->wait();
        delete checker_;
        checker_ = nullptr;
        // An answer that comes while the window is being prepared waits for it to be finished.
        if (!preparing_) deliver();
    });
    checker_->start();
    // After this click has been handled, as the window used to be built after the answer.
    if (prepare_)
        QMetaObject::invokeMethod(this, [this, deliver, user = account->user] {
            if (!checker_) return;  // answered already
            // If the finished handler runs while prepare_ is running, preparing_ makes it leave
            // the delivery to the check after prepare_ returns.
            preparing_ = true;
            prepare_(user);
            preparing_ = false;
            // Delivery happens here only when the check ended during preparation; otherwise the
            // finished handler delivers later, with preparing_ already false.
            if (!checker_) deliver();
        }, Qt::QueuedConnection);
}

void LoginDialog::checked(const LoginAccount& account, const PasswordCheck& check, const QString& error) {
    // Both a thrown error and a wrong password undo the preparation first, as set_preparation
    // requires, before any message is set.
    if (!error.isEmpty() || !check.ok) {
        if (discard_) discard_();
        if (!error.isEmpty()) set_live_text(message_, QStringLiteral("❌ Lỗi cơ sở dữ liệu: %1").arg(error));
        else refuse();
        return;
    }
    // The account and check result go to finish_login before the user becomes current and the
    // dialog accepts.
    finish_login(account, check);
    CURRENT_USER() = account.user;
    accept();
}

void LoginDialog::refuse() {
    // This feeds throttle_delay_ms. Nothing in this dialog resets it, so once past four failures
    // every further attempt waits.
    ++failures_;
    set_live_text(message_, QStringLiteral("❌ Sai tài khoản hoặc mật khẩu!"));
}

FirstRunDialog::FirstRunDialog(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* root = set_up_frame(this, QStringLiteral("first_run_dialog"),
                                     QStringLiteral("🔐 Tạo mật khẩu quản trị"), QSize(460, 300));
    add_centred_label(root, this, QStringLiteral("🔐 TẠO MẬT KHẨU QUẢN TRỊ"), make_font(16, true), color_hex("primary"));
    add_centred_label(root, this, QStringLiteral("Lần đầu sử dụng: đặt mật khẩu cho tài khoản admin."), make_font(10),
                      color_hex("text_light"));

    first_ = make_password_field(this, QStringLiteral("Mật khẩu"));
    second_ = make_password_field(this, QStringLiteral("Nhập lại"));
    // Each pair gets a caption linked to its field, but without the minimum field width that the
    // login rows set.
    for (auto [caption, field] : {std::pair{QStringLiteral("Mật khẩu:"), first_}, std::pair{QStringLiteral("Nhập lại:"), second_}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(link_caption(make_caption(caption, this, 10), field));
        row->addWidget(field, 1);
        root->addLayout(row);
    }

    message_ = add_message_line(root, this);

    auto* ok = make_action_button(this, QStringLiteral("✅ Lưu mật khẩu"), "success");
    ok->setDefault(true);
    root->addWidget(ok);
    root->addStretch(1);

    connect(ok, &QPushButton::clicked, this, &FirstRunDialog::confirm);
    first_->setFocus(Qt::OtherFocusReason);
}

void FirstRunDialog::confirm() {
    // The login trims what is typed, so the stored password is the trimmed one.
    const QString a = first_->text().trimmed();
    if (a.isEmpty()) {
        set_live_text(message_, QStringLiteral("⚠️ Mật khẩu không được để trống!"));
        first_->setFocus();
        return;
    }
    // On a mismatch only the second field is cleared, so the user retypes just the confirmation.
    if (a != second_->text().trimmed()) {
        set_live_text(message_, QStringLiteral("❌ Hai mật khẩu không khớp, hãy nhập lại!"));
        second_->clear();
        second_->setFocus();
        return;
    }
    try {
        set_admin_password(a);
    } catch (const UserError& e) {
        set_live_text(message_, e.text());
        return;
    } catch (const std::exception& e) {
        set_live_text(message_, QStringLiteral("❌ Lỗi cơ sở dữ liệu: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    accept();
}

}  // namespace kova::ui
