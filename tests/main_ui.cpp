#include <QApplication>
#include <gtest/gtest.h>

#include "core/store/config.h"
#include "ui/shell/screen_size.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Windows fit the screen they open on: every test has a desktop monitor unless it picks another.
    kova::test::set_screen_size(kova::test::DESKTOP_SCREEN);
    // Every window a test builds checks for updates a few seconds in: never on the real server.
    kova::set_default_update_url(QStringLiteral("http://127.0.0.1:9/file/version.json"));
    return RUN_ALL_TESTS();
}
