/*
 * Resizes the one screen of Qt's offscreen platform. It reads the plugin's JSON configuration
 * through the native interface, sets the first screen's width and height, and writes the whole
 * object back. It returns false, changing nothing, on any other platform or when the entry points
 * or the screen list are missing.
 */
#include "ui/shell/screen_size.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <qpa/qplatformnativeinterface.h>

namespace kova::test {

bool set_screen_size(QSize size) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return false;
    // The offscreen plugin's own entry points: its configuration (a JSON object with "screens")
    // read and replaced as a whole.
    using Get = QJsonObject (*)(QPlatformNativeInterface*);
    using Set = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    auto get = reinterpret_cast<Get>(native->nativeResourceFunctionForIntegration("configuration"));
    auto set = reinterpret_cast<Set>(native->nativeResourceFunctionForIntegration("setConfiguration"));
    // The two functions are tried first as integration functions and then as integration
    // resources. Both must be found before the configuration is touched.
    if (!get || !set) {
        get = reinterpret_cast<Get>(native->nativeResourceForIntegration("configuration"));
        set = reinterpret_cast<Set>(native->nativeResourceForIntegration("setConfiguration"));
    }
    if (!get || !set) return false;
    QJsonObject config = get(native);
    QJsonArray screens = config.value(QStringLiteral("screens")).toArray();
    if (screens.isEmpty()) return false;
    QJsonObject screen = screens.at(0).toObject();
    screen[QStringLiteral("width")] = size.width();
    screen[QStringLiteral("height")] = size.height();
    screens[0] = screen;
    config[QStringLiteral("screens")] = screens;
    set(config, native);
    // Handles the events queued by the change before returning, so a caller that measures right
    // afterwards sees the new size.
    QCoreApplication::processEvents();
    return true;
}

}  // namespace kova::test
