#pragma once
#include <QObject>
#include <QString>
#include <map>
#include <optional>

#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"

class QLabel;
class QLineEdit;

namespace kova::ui {

// The shop profile page: the five texts every printed document shows, the logo, and where the
// store file lives.
class ShopInfoMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_shop_info();
    void _choose_logo();
    void _remove_logo();
    void _save_shop_info();
    void _reset_shop_info();
    void _change_db_path();

private:
    void show_preview(const QString& path);
    void set_saved_label(const QString& text);

    App* app_ = nullptr;
    QWidget* page_ = nullptr;
    std::map<QString, StyledEntry*> fields_;
    QLabel* preview_ = nullptr;
    QLabel* logo_status_ = nullptr;
    QLabel* saved_label_ = nullptr;
    QLineEdit* path_field_ = nullptr;
    QString stored_logo_path_;
    std::optional<QString> _selected_logo_path;
};

}  // namespace kova::ui
