/*
 * Declares the customer-type page unit: the App pointer, the type table, name and note entries,
 * the price-tier combo, and the optional id of the type selected for update or delete.
 */
#pragma once
#include <QObject>
#include <optional>

#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"

class QComboBox;

namespace kova::ui {

class CustomerTypesMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_customer_types();
    void load_customer_types();
    void _loai_kh_select();
    void _loai_kh_clear();
    void _loai_kh_add();
    void _loai_kh_update();
    void _loai_kh_delete();

private:
    App* app_ = nullptr;
    Table tree_;
    StyledEntry* name_ = nullptr;
    StyledEntry* note_ = nullptr;
    QComboBox* tier_ = nullptr;
    std::optional<qint64> edit_id_;
};

}  // namespace kova::ui
