#pragma once
#include <QObject>
#include <QString>
#include <vector>

#include "core/store/store_copy.h"
#include "ui/shell/app.h"

class QVBoxLayout;

namespace kova::ui {

// The backup page: what the daily copy does, a copy to a place of the user's choice, the daily
// copies and the safety copies with their restore, and the merge of another store.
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
    QWidget* add_file_list(QWidget* card, QVBoxLayout* into, const char* name);
    void show_files(QWidget* list, const std::vector<BackupFile>& files, const QString& empty_text);
    void fill_list();

    App* app_ = nullptr;
    QWidget* list_ = nullptr;         // the daily copies and other files of the backup folder
    QWidget* safety_list_ = nullptr;  // the safety copies
};

}  // namespace kova::ui
