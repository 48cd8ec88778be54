/*
 * Declares the customer page unit: the App pointer, the autocomplete search entry, the customer
 * table, the detail entries keyed by field name, the type combo and the id of the customer chosen
 * for editing. read_form gathers these widgets into a CustomerForm.
 */
#pragma once
#include <QObject>
#include <map>
#include <optional>

#include "core/masterdata/customers.h"
#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"

class QComboBox;

namespace kova::ui {

class AutocompleteEntry;

class CustomerMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_kh();
    void load_kh();
    void kh_select();
    void _kh_clear();
    void _load_loai_kh_list();
    void kh_add();
    void kh_update();
    void kh_delete();

private:
    CustomerForm read_form() const;

    App* app_ = nullptr;
    AutocompleteEntry* search_ = nullptr;
    Table tree_;
    std::map<QString, StyledEntry*> fields_;
    QComboBox* loai_ = nullptr;
    // Set by kh_select and reset by _kh_clear; update and delete refuse to run while it is empty.
    std::optional<qint64> kh_edit_id_;
};

}  // namespace kova::ui
