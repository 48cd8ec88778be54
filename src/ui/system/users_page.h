/*
 * Declares the accounts page unit: the operations it registers, the widgets it builds, and which
 * account the form edits.
 */
#pragma once
#include <QObject>
#include <QString>
#include <map>
#include <optional>

#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"

class QCheckBox;
class QComboBox;

namespace kova::ui {

// The accounts page: list, form, role and status, and one box per page permission.
class UsersMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_users();
    void load_users();
    void user_select();
    void user_clear();
    void user_add();
    void user_update();
    void user_change_pw();
    void user_delete();
    void _perm_set_all(bool ticked);
    void _perm_reset_role();
    void _set_permissions_from_str(const QString& permissions);
    QString _get_permissions_str() const;

private:
    int ticked_count() const;

    App* app_ = nullptr;
    Table tree_;
    StyledEntry* username_ = nullptr;
    StyledEntry* ho_ten_ = nullptr;
    StyledEntry* password_ = nullptr;
    QComboBox* role_ = nullptr;
    QComboBox* status_ = nullptr;
    // One box per entry of ALL_PERMISSIONS, keyed by permission key; filled once by build_users.
    std::map<QString, QCheckBox*> boxes_;
    // Empty while the form edits no stored account; user_select sets it and user_clear resets it.
    std::optional<qint64> user_edit_id_;
};

}  // namespace kova::ui
