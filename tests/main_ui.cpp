#include <QApplication>
#include <gtest/gtest.h>

#include "core/store/config.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every window a test builds checks for updates a few seconds in: never on the real server.
    kova::set_default_update_url(QStringLiteral("http://127.0.0.1:9/file/version.json"));
    return RUN_ALL_TESTS();
}
