#pragma once
#include <QObject>
#include <QString>

#include "ui/shell/app.h"

class QVBoxLayout;

namespace kova::ui {

// The backup page: what the daily copy does, a copy to a place of the user's choice, the daily
// copies with their restore, and the merge of another store.
class BackupMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_backup();
    void _do_backup_custom();
    // Restores the store from a copy after the user agreed; administrators only.
    void _restore_from(const QString& path);
    void _restore_chosen_file();

private:
    void fill_list();

    App* app_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_rows_ = nullptr;
};

}  // namespace kova::ui
