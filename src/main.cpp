#include <QApplication>
#include <cstring>
#include <iostream>

#include "core/update/update_rules.h"
#include "ui/shell/startup.h"

int main(int argc, char** argv) {
    // Answered before any window exists, so packaging checks and support calls work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "KOVA " << kova::update::VERSION.toStdString() << " (build " << kova::update::BUILD << ")\n";
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA"));
    return kova::ui::run_application();
}
