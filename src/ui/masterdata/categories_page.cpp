/*
 * Builds and drives the categories page. register_operations stores app_ and registers the page's
 * methods as named operations, and build_categories lays out the table, the detail form and the
 * buttons. Selecting a row fills the form and sets cat_edit_id_, which update and delete require;
 * _cat_clear resets it. After add, update or delete the form is cleared and the list reloaded even
 * when the core call threw, except that a refused add or update with an empty name keeps the form.
 */
#include "ui/masterdata/categories_page.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>

#include "core/common/errors.h"
#include "core/masterdata/categories.h"
#include "core/masterdata/form_values.h"
#include "core/store/csv_writer.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

void CategoriesMixin::register_operations(App& app) {
    // Every other method dereferences app_, so this must run before any of them.
    app_ = &app;
    // Pairs each operation name with the member function it runs; the list is registered under the
    // "categories" page.
    const std::pair<const char*, void (CategoriesMixin::*)()> ops[] = {
        {"build_categories", &CategoriesMixin::build_categories},
        {"load_categories", &CategoriesMixin::load_categories},
        {"_cat_select", &CategoriesMixin::_cat_select},
        {"_cat_clear", &CategoriesMixin::_cat_clear},
        {"_cat_add", &CategoriesMixin::_cat_add},
        {"_cat_update", &CategoriesMixin::_cat_update},
        {"_cat_delete", &CategoriesMixin::_cat_delete},
        {"_export_cat_template", &CategoriesMixin::_export_cat_template},
    };
    register_page_operations(app, "categories", this, ops);
}

void CategoriesMixin::build_categories() {
    QVBoxLayout* column = nullptr;
    // make_page_container sets column through its out-parameter, which is used right after.
    QWidget* page = make_page_container(app_->page_frame(QStringLiteral("categories")), &column);
    column->addWidget(make_title(page, QStringLiteral("📂 QUẢN LÝ DANH MỤC SẢN PHẨM")));
    column->addWidget(make_hint(page, QStringLiteral("Thêm, sửa, xóa danh mục sản phẩm. Danh mục dùng để phân loại sản phẩm.")));

    tree_ = make_tree(page, {"STT", "Tên danh mục", "VAT%", "Số SP", "Ghi chú"}, {50, 200, 50, 60, 250}, Qt::AlignCenter,
                      QStringLiteral("Danh sách danh mục"));
    tree_.view->setObjectName("cat_tree");
    // Any change of selection reloads the form from the selected row.
    connect(tree_.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { _cat_select(); }); });
    column->addWidget(tree_.container, 1);

    QGroupBox* box = make_detail_frame(page, QStringLiteral(" 📝 Chi tiết danh mục "), "cat_detail_frame");
    auto* grid = new QGridLayout(box);
    name_ = make_form_entry(box, QStringLiteral("Tên danh mục:"), 28);
    add_form_pair(grid, 0, 0, make_form_label(box, QStringLiteral("Tên danh mục:")), name_);
    QStringList vats;
    // The VAT combo lists VAT_CHOICES in their given order.
    for (const char* v : VAT_CHOICES) vats << QString::fromLatin1(v);
    vat_ = make_readonly_combo(box, QStringLiteral("VAT%:"), vats, 8);
    add_form_pair(grid, 0, 1, make_form_label(box, QStringLiteral("VAT%:")), vat_);
    note_ = make_form_entry(box, QStringLiteral("Ghi chú:"), 28);
    add_form_pair(grid, 1, 0, make_form_label(box, QStringLiteral("Ghi chú:")), note_);
    grid->setColumnStretch(4, 1);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout();
    // Each button's callback captures its own member-function pointer by value.
    const auto button = [&](const char* text, const char* color_name, int width, void (CategoriesMixin::*fn)()) {
        buttons->addWidget(make_btn(page, QString::fromUtf8(text), [this, fn] { (this->*fn)(); },
                                    QString::fromLatin1(color_name), width));
    };
    button("➕ Thêm", "success", 15, &CategoriesMixin::_cat_add);
    button("✏️ Cập nhật", "primary", 15, &CategoriesMixin::_cat_update);
    button("🗑️ Xóa", "danger", 15, &CategoriesMixin::_cat_delete);
    buttons->addStretch(1);
    button("📄 Tạo file mẫu", "teal", 14, &CategoriesMixin::_export_cat_template);
    buttons->addWidget(make_btn(page, QStringLiteral("📥 Import Excel"),
                                [this] { open_import(*app_, "danhmuc", [this] { load_categories(); }); },
                                "gold", 14));
    column->addLayout(buttons);
}

void CategoriesMixin::load_categories() {
    const auto rows = categories_list();
    std::vector<TableRow> table;
    table.reserve(rows.size());
    for (const CategoryRow& c : rows) {
        // STT numbers rows from 1. The stripe tag follows the row index, and the category id is
        // kept as the row key.
        const int i = int(table.size());
        table.push_back({{QString::number(i + 1), c.ten_danh_muc, vat_percent_text(c.thue_vat), QString::number(c.so_sp),
                          c.ghi_chu},
                         {stripe_tag(i)},
                         c.id});
    }
    tree_.model->set_rows(std::move(table));
    status(*app_, QStringLiteral("📂 Đã load %1 danh mục").arg(rows.size()), "success");
}

void CategoriesMixin::_cat_select() {
    const auto row = tree_.view->selected_row();
    // With no selected row the form is left as it is.
    if (!row) return;
    const QString name = tree_.model->value(*row, 1);
    // The category is looked up by the name in column 1. When none matches, cat_edit_id_ and the
    // VAT choice keep their previous values while the name and note change.
    if (const auto found = category_find(name)) {
        cat_edit_id_ = found->id;
        vat_->setCurrentText(vat_choice(found->thue_vat));
    }
    name_->setText(name);
    note_->setText(tree_.model->value(*row, 4));
}

void CategoriesMixin::_cat_clear() {
    name_->clear();
    note_->clear();
    // Resets VAT to "0". With the id cleared, update and delete warn until another row is
    // selected.
    vat_->setCurrentText(QStringLiteral("0"));
    cat_edit_id_.reset();
}

void CategoriesMixin::_cat_add() {
    // The trimmed name is sent to category_add and used in the success message.
    const QString ten = name_->text().trimmed();
    bool added = false;
    try {
        category_add(ten, vat_->currentText(), note_->text());
        added = true;
    } catch (const UserError& e) {
        show_user_error(e);
        // A refused add with a non-empty name still clears the form and reloads, and only a
        // successful add shows the success box.
        if (ten.isEmpty()) return;  // an empty name keeps the form as it is
    }
    _cat_clear();
    load_categories();
    if (added) dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã thêm danh mục '%1'!").arg(ten));
}

void CategoriesMixin::_cat_update() {
    // Requires a category chosen through the table selection.
    if (!cat_edit_id_) {
        dialogs().warning(QStringLiteral("Cảnh báo"), QStringLiteral("Vui lòng chọn danh mục cần sửa!"));
        return;
    }
    bool updated = false;
    try {
        // category_update reports through its result: only true brings the success box.
        updated = category_update(*cat_edit_id_, name_->text(), vat_->currentText(), note_->text());
    } catch (const UserError& e) {
        show_user_error(e);
        if (name_->text().trimmed().isEmpty()) return;  // an empty name keeps the form as it is
    }
    _cat_clear();
    load_categories();
    if (updated) dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã cập nhật danh mục!"));
}

void CategoriesMixin::_cat_delete() {
    if (!cat_edit_id_) {
        dialogs().warning(QStringLiteral("Cảnh báo"), QStringLiteral("Vui lòng chọn danh mục cần xóa!"));
        return;
    }
    const auto name = category_name_for_delete(*cat_edit_id_);  // refuses "Chung"
    // When no name comes back, nothing is deleted and nothing is cleared.
    if (!name) return;
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"),
                              QStringLiteral("Xóa danh mục '%1'?\n\nSản phẩm thuộc danh mục này sẽ được chuyển về 'Chung'.")
                                  .arg(*name)))
        return;
    bool deleted = false;
    try {
        // The delete counts as done when category_delete returns a value.
        deleted = category_delete(*cat_edit_id_).has_value();
    } catch (const UserError& e) {
        show_user_error(e);
    }
    // After confirmation the form is cleared and the list reloaded whatever the outcome.
    _cat_clear();
    load_categories();
    if (deleted) dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã xóa danh mục '%1'!").arg(*name));
}

void CategoriesMixin::_export_cat_template() {
    const QString path = dialogs().choose_save_file(QStringLiteral("Tạo file mẫu danh mục"), QStringLiteral("CSV files (*.csv)"),
                                                    csv_export_dir() + '/' + QString::fromLatin1(CATEGORY_TEMPLATE_NAME));
    // A cancelled save dialog writes nothing.
    if (path.isEmpty()) return;
    // If writing throws, neither the status line nor the info box appears.
    write_category_template(path);
    status(*app_, QStringLiteral("📄 Đã tạo file mẫu: %1").arg(QFileInfo(path).fileName()), "success");
    dialogs().info(QStringLiteral("✅"),
                   QStringLiteral("Đã tạo file mẫu!\n\n%1\n\nCột: Tên danh mục, Ghi chú").arg(QFileInfo(path).absoluteFilePath()));
}

}  // namespace kova::ui
