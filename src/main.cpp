#include <QApplication>

#include "ui/shell/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA"));
    return kova::ui::run_application();
}
