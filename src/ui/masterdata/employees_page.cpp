/*
 * Builds and runs the employee page: a table of employees, a detail form of ten entries plus a
 * status combo, and add, update, delete and clear buttons. build_employees lays out the widgets
 * and loads the list straight away. Selecting a row converts the stored record to an EmployeeForm
 * and copies it into the form, recording emp_edit_id_. Each action calls the core employee
 * function, then clears the form, reloads the table and reports through a dialog and the status
 * bar.
 */
#include "ui/masterdata/employees_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

namespace {
// The drop-down starts on the bare key, which reads as working when saved; it is no entry of its own.
const QString INITIAL_STATUS = QStringLiteral("dang_lam");
}  // namespace

// Publishes each member under a name on the "employees" page through register_page_operations.
void EmployeesMixin::register_operations(App& app) {
    app_ = &app;
    const std::pair<const char*, void (EmployeesMixin::*)()> ops[] = {
        {"build_employees", &EmployeesMixin::build_employees},
        {"load_employees", &EmployeesMixin::load_employees},
        {"emp_select", &EmployeesMixin::emp_select},
        {"emp_clear", &EmployeesMixin::emp_clear},
        {"emp_add", &EmployeesMixin::emp_add},
        {"emp_update", &EmployeesMixin::emp_update},
        {"emp_delete", &EmployeesMixin::emp_delete},
    };
    register_page_operations(app, "employees", this, ops);
}

void EmployeesMixin::build_employees() {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_page_container(app_->page_frame(QStringLiteral("employees")), &column);
    column->addWidget(make_title(page, QString::fromUtf8("\U0001F9D1\u200D\U0001F4BC QUẢN LÝ NHÂN VIÊN")));

    tree_ = make_tree(page, {"ID", "Họ tên", "SĐT", "Chức vụ", "Lương CB", "Hoa hồng %", "Ngày vào", "Trạng thái"},
                      {30, 160, 100, 100, 100, 80, 90, 80}, Qt::AlignCenter, QStringLiteral("Danh sách nhân viên"));
    tree_.view->setObjectName("emp_tree");
    // Shown instead of rows while the table is empty, telling the user where to type a name and
    // which button to press.
    tree_.view->set_empty_text(QStringLiteral("Chưa có nhân viên nào. Điền họ tên ở khung \"📝 Chi tiết nhân viên\" "
                                              "bên dưới rồi bấm \"➕ Thêm\"."));
    connect(tree_.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { emp_select(); }); });
    column->addWidget(tree_.container, 1);

    QGroupBox* box = make_detail_frame(page, QStringLiteral(" 📝 Chi tiết nhân viên "), "emp_detail_frame");
    auto* grid = new QGridLayout(box);
    // Every entry is stored in fields_ under its key; read_form and emp_select look keys up with
    // at(), so the keys here and there must agree.
    const auto entry = [&](const char* key, const char* caption, int row, int pair, int width) {
        const QString cap = QString::fromUtf8(caption);
        StyledEntry* e = make_form_entry(box, cap, width);
        fields_[QString::fromLatin1(key)] = e;
        add_form_pair(grid, row, pair, make_form_label(box, cap), e);
    };
    entry("ho_ten", "Họ tên:", 0, 0, 18);
    entry("sdt", "SĐT:", 0, 1, 18);
    entry("email", "Email:", 0, 2, 18);
    entry("ngay_sinh", "Ngày sinh:", 1, 0, 12);
    entry("chuc_vu", "Chức vụ:", 1, 1, 12);
    entry("luong_co_ban", "Lương CB:", 1, 2, 12);
    entry("hoa_hong_pct", "Hoa hồng %:", 1, 3, 12);
    entry("ngay_vao_lam", "Ngày vào làm:", 2, 0, 18);
    entry("dia_chi", "Địa chỉ:", 2, 1, 18);
    entry("ghi_chu", "Ghi chú:", 2, 2, 18);
    status_ = make_readonly_combo(box, QStringLiteral("Trạng thái:"), EMPLOYEE_STATUS_CHOICES(), 18);
    // INITIAL_STATUS is not among the choices, so set_combo_text adds it as a shown-only entry
    // that is displayed and read back but cannot be picked again.
    set_combo_text(status_, INITIAL_STATUS);
    add_form_pair(grid, 3, 0, make_form_label(box, QStringLiteral("Trạng thái:")), status_);
    grid->setColumnStretch(8, 1);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout();
    const auto button = [&](const char* text, const char* color_name, void (EmployeesMixin::*fn)()) {
        buttons->addWidget(make_btn(page, QString::fromUtf8(text), [this, fn] { (this->*fn)(); },
                                    QString::fromLatin1(color_name)));
    };
    button("➕ Thêm", "success", &EmployeesMixin::emp_add);
    button("✏️ Cập nhật", "primary", &EmployeesMixin::emp_update);
    button("🗑️ Xóa", "danger", &EmployeesMixin::emp_delete);
    button("🧹 Clear", "info", &EmployeesMixin::emp_clear);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Unlike the customer page, the table is filled as soon as the page is built.
    load_employees();
}

void EmployeesMixin::load_employees() {
    const auto rows = employees_list();
    std::vector<TableRow> table;
    table.reserve(rows.size());
    for (const EmployeeRecord& e : rows) {
        // Salary goes through format_money, commission through commission_text and status through
        // employee_status_label, so the table holds display text, not stored values.
        table.push_back({{QString::number(e.id), e.ho_ten, e.sdt, e.chuc_vu, format_money(e.luong_co_ban),
                          commission_text(e.hoa_hong_pct), e.ngay_vao_lam, employee_status_label(e.trang_thai)},
                         {stripe_tag(int(table.size()))},
                         e.id});
    }
    tree_.model->set_rows(std::move(table));
    status(*app_, QString::fromUtf8("\U0001F9D1\u200D\U0001F4BC Đã load %1 nhân viên").arg(rows.size()), "success");
}

void EmployeesMixin::emp_select() {
    const auto row = tree_.view->selected_row();
    if (!row) return;
    const qint64 id = tree_.model->id(*row).toLongLong();
    const auto e = employee_get(id);
    if (!e) return;
    emp_edit_id_ = id;
    // Everything except name and phone is taken from the converted form, so those fields use the
    // form's text format rather than the table's.
    const EmployeeForm f = employee_to_form(*e);
    fields_.at("ho_ten")->setText(tree_.model->value(*row, 1));
    fields_.at("sdt")->setText(tree_.model->value(*row, 2));
    fields_.at("email")->setText(f.email);
    fields_.at("ngay_sinh")->setText(f.ngay_sinh);
    fields_.at("chuc_vu")->setText(f.chuc_vu);
    fields_.at("luong_co_ban")->setText(f.luong_co_ban);
    fields_.at("hoa_hong_pct")->setText(f.hoa_hong_pct);
    fields_.at("ngay_vao_lam")->setText(f.ngay_vao_lam);
    fields_.at("dia_chi")->setText(f.dia_chi);
    fields_.at("ghi_chu")->setText(f.ghi_chu);
    // A stored status not found among the choices still shows, as a shown-only entry.
    set_combo_text(status_, f.trang_thai);
}

void EmployeesMixin::emp_clear() {
    // Clears every entry, then puts the status combo back to INITIAL_STATUS, which drops any
    // previous shown-only entry.
    for (auto& [key, field] : fields_) field->clear();
    set_combo_text(status_, INITIAL_STATUS);
    emp_edit_id_.reset();
}

EmployeeForm EmployeesMixin::read_form() const {
    // The field order must follow EmployeeForm; a missing key throws from at().
    const auto t = [this](const char* key) { return fields_.at(QString::fromLatin1(key))->text(); };
    return {t("ho_ten"),       t("sdt"),     t("email"),   t("ngay_sinh"), t("chuc_vu"), t("luong_co_ban"),
            t("hoa_hong_pct"), t("ngay_vao_lam"), t("dia_chi"), t("ghi_chu"), status_->currentText()};
}

void EmployeesMixin::emp_add() {
    const EmployeeForm f = read_form();
    // Add and update ask for no confirmation; only delete does. An exception from the core call
    // skips the clear and reload.
    employee_add(f);
    emp_clear();
    load_employees();
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã thêm nhân viên '%1'!").arg(f.ho_ten.trimmed()));
    status(*app_, QStringLiteral("✅ Đã thêm nhân viên"), "success");
}

void EmployeesMixin::emp_update() {
    if (!emp_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn nhân viên cần sửa!"));
        return;
    }
    employee_update(*emp_edit_id_, read_form());
    emp_clear();
    load_employees();
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã cập nhật nhân viên!"));
    status(*app_, QStringLiteral("✅ Đã cập nhật nhân viên"), "success");
}

void EmployeesMixin::emp_delete() {
    if (!emp_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn nhân viên cần xóa!"));
        return;
    }
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), QStringLiteral("Xóa nhân viên này?"))) return;
    employee_delete(*emp_edit_id_);
    emp_clear();
    load_employees();
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã xóa nhân viên!"));
    status(*app_, QStringLiteral("🗑️ Đã xóa nhân viên"), "info");
}

}  // namespace kova::ui
