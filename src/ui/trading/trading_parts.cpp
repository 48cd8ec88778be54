#include "ui/trading/trading_parts.h"

#include <QKeyEvent>
#include <QLabel>
#include <iostream>

#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

void refresh_after_posting(App& app, const QString& operation) {
    try {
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
    setWindowModality(Qt::WindowModal);
    // reject() (Escape, the window's close button) only hides a QDialog; this one goes away.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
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
            if (escape_closes) close();
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QString& color) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(color.isEmpty() ? QStringLiteral("background: transparent;")
                                     : QStringLiteral("color: %1; background: transparent;").arg(color));
    return l;
}

}  // namespace kova::ui
