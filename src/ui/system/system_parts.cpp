#include "ui/system/system_parts.h"

#include "core/auth/auth.h"
#include <QLabel>

#include "ui/shell/modal.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/theme.h"

namespace kova::ui {

bool ensure_admin_password(QWidget* parent) {
    if (!admin_password_unset()) return true;
    auto first = std::make_unique<FirstRunDialog>(parent);
    return exec_accepted(first);
}

QLabel* colored_label(QWidget* parent, const QString& text, const QFont& font, const char* color, int wrap) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color_hex(color)));
    if (wrap > 0) {
        l->setWordWrap(true);
        // A fixed width and the height its lines need there: nested layouts do not pass a
        // wrapped label's height for its width up, and a short page would squeeze it.
        l->setFixedWidth(wrap);
        l->setMinimumHeight(l->heightForWidth(wrap));
    }
    return l;
}

}  // namespace kova::ui
