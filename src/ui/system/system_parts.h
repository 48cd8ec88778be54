#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace kova::ui {

class App;

// After the store in use changed (moved, restored): when its administrator has no usable password
// the first-run dialog asks for one before anyone works in it. True when the store is ready,
// false when the dialog was closed without a password.
bool ensure_admin_password(QWidget* parent);

// A plain-text label in a COLORS colour on a transparent background; with wrap > 0 it is that many
// pixels wide and wraps there.
QLabel* colored_label(QWidget* parent, const QString& text, const QFont& font, const char* color, int wrap = 0);

}  // namespace kova::ui
