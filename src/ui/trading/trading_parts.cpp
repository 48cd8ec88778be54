/*
 * Provides shared parts for the trading dialogs. refresh_after_posting runs a named page-refresh
 * operation and only logs its failures. KeyDialog is a window-modal dialog that deletes itself
 * when it closes, with hooks for Enter (on_return), other keys (on_key), Escape (escape_closes)
 * and a confirmation before closing (close_question). AmountDialog builds a centred column: call
 * add_methods before add_amount to get the transfer QR, and after add_amount use add_widget so new
 * widgets land above the buttons.
 */
#include "ui/trading/trading_parts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <iostream>

#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/pay_parts.h"
#include "core/trading/cart.h"

namespace kova::ui {

void refresh_after_posting(App& app, const QString& operation) {
    const App::StatusHold hold(app, operation);
    try {
        // Failures are only written to stdout and never reach the caller.
        if (!app.run_operation(operation)) return;  // the page is not there (yet)
    } catch (const std::exception& e) {
        std::cout << "[WARN] refresh " << operation.toStdString() << " failed: " << e.what() << std::endl;
    } catch (...) {
        std::cout << "[WARN] refresh " << operation.toStdString() << " failed: ?" << std::endl;
    }
}

KeyDialog::KeyDialog(QWidget* parent, const QString& title, const QString& object_name) : QDialog(parent) {
    setObjectName(object_name);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    // Blocks input only to the parent's window, not to the whole application.
    setWindowModality(Qt::WindowModal);
    // reject() (Escape, the window's close button) only hides a QDialog; this one goes away.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

AmountDialog::AmountDialog(QWidget* parent, const QString& title, const QString& object_name)
    : KeyDialog(parent, title, object_name) {
    // Fixed to 420 by 350 at the start; fit_height can only make it taller.
    setFixedSize(420, 350);
    setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; }").arg(object_name, color_hex("bg_card")));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(20, 12, 20, 12);
    col_->setSpacing(4);
}

QLabel* AmountDialog::add_line(const QString& text, const QFont& font, const QString& color) {
    QLabel* l = make_label(this, text, font, color);
    l->setAlignment(Qt::AlignCenter);
    col_->addWidget(l);
    return l;
}

void AmountDialog::add_widget(QWidget* w) {
    // Before the buttons once they are there: they close the column with a stretch after them.
    const int at = buttons_at_ < 0 ? col_->count() : buttons_at_++;
    col_->insertWidget(at, w, 0, Qt::AlignHCenter);
}

void AmountDialog::fit_height() {
    layout()->activate();
    // The height is the layout's hint, but never less than 350; the width stays 420.
    setFixedSize(420, std::max(350, layout()->sizeHint().height()));
}

void AmountDialog::add_methods(const QString& qr_note) {
    picker_ = new MethodPicker(this, false);
    add_widget(picker_);
    qr_note_ = qr_note;
    // Keys the dialog does not handle itself go to the picker first, and take_key's result decides
    // whether they are consumed.
    on_key = [this](int key) { return picker_->take_key(key); };
    connect(picker_, &MethodPicker::changed, this, [this] {
        // The QR code is shown only in transfer mode.
        if (qr_) qr_->setVisible(picker_->mode() == PayMode::Transfer);
        _calc();
        fit_height();
    });
}

// Without add_methods there is no picker, and the method is always cash.
PayMethod AmountDialog::method() const { return picker_ ? picker_->method() : PayMethod::Cash; }

void AmountDialog::add_amount(const QString& caption, const QString& initial, const QString& first_line) {
    col_->addSpacing(6);
    QLabel* prompt = make_label(this, caption, FONT_LABEL());
    col_->addWidget(prompt, 0, Qt::AlignHCenter);
    amount_ = make_amount_entry(this, 14, make_font(16));
    link_caption(prompt, amount_);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount_->setText(initial);
    col_->addWidget(amount_, 0, Qt::AlignHCenter);
    status_ = add_line(first_line, FONT_SMALL(), color_hex("text_light"));
    connect(amount_, &QLineEdit::textChanged, this, [this] { _calc(); });
    // The QR code exists only when add_methods ran first with a non-empty note.
    if (picker_ && !qr_note_.isEmpty()) {
        qr_ = new TransferQr(this);
        col_->addWidget(qr_, 0, Qt::AlignHCenter);
        qr_->hide();
    }
    // Recorded after the QR code and before the buttons, so add_widget inserts above the spacing
    // and the buttons.
    buttons_at_ = col_->count();
    col_->addSpacing(8);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("✅ Xác nhận"), [this] { _confirm(); }, "success", 14,
                                make_font(11, true)));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Hủy"), [this] { close(); }, "danger", 10));
    buttons->addStretch(1);
    col_->addLayout(buttons);
    col_->addStretch(1);
    on_return = [this] { _confirm(); };
}

void AmountDialog::_calc() {
    // isVisibleTo is false while the QR code is hidden or the dialog is not shown; an amount that
    // does not parse is shown as 0.
    if (qr_ && qr_->isVisibleTo(this)) {
        qr_->show_for(parse_number(amount_->text()).value_or(0), qr_note_);
        fit_height();
    }
    // When live_line returns nothing, the status line keeps its previous text.
    if (const auto line = live_line(amount_->text())) set_live_text(status_, *line);
}

void KeyDialog::closeEvent(QCloseEvent* event) {
    const QString question = close_question ? close_question() : QString();
    // No question, or a dialog that is already hidden, closes without asking; answering no keeps
    // the dialog open.
    if (!question.isEmpty() && isVisible() && !dialogs().ask_yes_no(QStringLiteral("Xác nhận"), question)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void KeyDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (on_return) {
                const auto handler = on_return;  // the handler may close and delete this dialog
                guarded(handler);
            }
            event->accept();
            return;
        case Qt::Key_Escape:
            // With escape_closes off, Escape is still consumed, so QDialog never sees it and
            // cannot reject.
            if (escape_closes) close();
            event->accept();
            return;
        default:
            // on_key returns true to consume a key; otherwise QDialog's default handling runs.
            if (on_key && on_key(event->key())) {
                event->accept();
                return;
            }
            QDialog::keyPressEvent(event);
    }
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QString& color) {
    auto* l = new QLabel(text, parent);
    // Plain text, so markup in the text is shown literally instead of being rendered.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(color.isEmpty() ? QStringLiteral("background: transparent;")
                                     : QStringLiteral("color: %1; background: transparent;").arg(color));
    return l;
}

}  // namespace kova::ui
