/*
 * Declares the supplier page's operations and form reader, and the state they share: the App, the
 * search box, the table, the entries by column name and the supplier being edited.
 */
#pragma once
#include <QObject>
#include <map>
#include <optional>

#include "core/masterdata/suppliers.h"
#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

class AutocompleteEntry;

class SupplierMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_ncc();
    void load_ncc();
    void ncc_select();
    void _ncc_clear();
    void ncc_add();
    void ncc_update();
    void ncc_delete();

private:
    SupplierForm read_form() const;

    App* app_ = nullptr;
    AutocompleteEntry* search_ = nullptr;
    Table tree_;
    std::map<QString, StyledEntry*> fields_;
    // Set by ncc_select and cleared by _ncc_clear; when empty, update and delete refuse.
    std::optional<qint64> ncc_edit_id_;
};

}  // namespace kova::ui
