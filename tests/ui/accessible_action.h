#pragma once
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>

namespace kova::test {

// Runs an action (QAccessibleActionInterface::pressAction(), toggleAction(), …) on a widget the
// way a screen reader does, through the widget's accessible interface. False when the widget
// offers no such action.
inline bool accessible_action(QWidget* w, const QString& action) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a || !a->actionInterface() || !a->actionInterface()->actionNames().contains(action)) return false;
    a->actionInterface()->doAction(action);
    return true;
}

}  // namespace kova::test
