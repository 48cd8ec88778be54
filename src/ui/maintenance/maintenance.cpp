/*
 * Registers this area's dialogs as named App operations: one "import_dialog:" operation per listed
 * entity key, plus "load_db_dialog".
 */
#include "ui/maintenance/maintenance.h"

#include "ui/maintenance/import_dialog.h"
#include "ui/maintenance/merge_dialog.h"

namespace kova::ui {

void ImportMixin::register_operations(App& app) {
    for (const char* key : {"sanpham", "danhmuc", "ncc", "khachhang"}) {
        // k is captured by value, so each registered lambda keeps its own key.
        const QString k = QString::fromLatin1(key);
        app.register_operation(QStringLiteral("import_dialog:") + k, [&app, k] { import_dialog(app, k); });
    }
}

void DbLoaderMixin::register_operations(App& app) {
    app.register_operation(QStringLiteral("load_db_dialog"), [&app] { load_db_dialog(app); });
}

}  // namespace kova::ui
