/*
 * Declares a QObject feature unit for a category page. It holds a back-pointer to the App, a
 * table, two styled entries, a read-only combo and an optional id for the row being edited, and it
 * receives the App through the FeatureUnit hook register_operations.
 */
#pragma once
#include <QObject>
#include <optional>

#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"

class QComboBox;

namespace kova::ui {

class CategoriesMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_categories();
    void load_categories();
    void _cat_select();
    void _cat_clear();
    void _cat_add();
    void _cat_update();
    void _cat_delete();
    void _export_cat_template();

private:
    App* app_ = nullptr;
    Table tree_;
    StyledEntry* name_ = nullptr;
    StyledEntry* note_ = nullptr;
    QComboBox* vat_ = nullptr;
    std::optional<qint64> cat_edit_id_;
};

}  // namespace kova::ui
