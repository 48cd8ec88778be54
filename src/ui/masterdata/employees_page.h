/*
 * Declares the employee page unit: the App pointer, the employee table, the detail entries keyed
 * by field name, the status combo and the id of the employee being edited. read_form gathers the
 * widgets into an EmployeeForm.
 */
#pragma once
#include <QObject>
#include <map>
#include <optional>

#include "core/masterdata/employees.h"
#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"

class QComboBox;

namespace kova::ui {

class EmployeesMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_employees();
    void load_employees();
    void emp_select();
    void emp_clear();
    void emp_add();
    void emp_update();
    void emp_delete();

private:
    EmployeeForm read_form() const;

    App* app_ = nullptr;
    Table tree_;
    std::map<QString, StyledEntry*> fields_;
    QComboBox* status_ = nullptr;
    std::optional<qint64> emp_edit_id_;
};

}  // namespace kova::ui
