#pragma once
#include "ui/shell/app.h"

namespace kova::ui {

// The spreadsheet import: "import_dialog:{entity}" for 'sanpham', 'danhmuc', 'ncc' and
// 'khachhang', the operations the four pages' "📥 Import Excel" buttons run.
class ImportMixin : public FeatureUnit {
public:
    void register_operations(App& app) override;
};

// The merge of another store file: load_db_dialog (administrators only).
class DbLoaderMixin : public FeatureUnit {
public:
    void register_operations(App& app) override;
};

}  // namespace kova::ui
