/*
 * Builds and runs the customer-type page: a table of types with their price tier and customer
 * count, a form with name, tier and note, and add, update and delete buttons. Selecting a row
 * fills the form from the table cells and sets edit_id_. Add and update catch UserError from the
 * core functions. After each action the form is cleared and the list reloaded. Delete first
 * rechecks that the type still exists.
 */
#include "ui/masterdata/customer_types_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include "core/common/errors.h"
#include "core/masterdata/customer_types.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

void CustomerTypesMixin::register_operations(App& app) {
    app_ = &app;
    // Each name maps to a member function that register_page_operations binds to this object under
    // the "customer_types" page.
    const std::pair<const char*, void (CustomerTypesMixin::*)()> ops[] = {
        {"build_customer_types", &CustomerTypesMixin::build_customer_types},
        {"load_customer_types", &CustomerTypesMixin::load_customer_types},
        {"_loai_kh_select", &CustomerTypesMixin::_loai_kh_select},
        {"_loai_kh_clear", &CustomerTypesMixin::_loai_kh_clear},
        {"_loai_kh_add", &CustomerTypesMixin::_loai_kh_add},
        {"_loai_kh_update", &CustomerTypesMixin::_loai_kh_update},
        {"_loai_kh_delete", &CustomerTypesMixin::_loai_kh_delete},
    };
    register_page_operations(app, "customer_types", this, ops);
}

void CustomerTypesMixin::build_customer_types() {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_page_container(app_->page_frame(QStringLiteral("customer_types")), &column);
    column->addWidget(make_title(page, QStringLiteral("🏷️ QUẢN LÝ LOẠI KHÁCH HÀNG")));
    column->addWidget(make_hint(
        page, QStringLiteral("Tạo loại KH (VD: VIP, Thân thiết, Vãng lai...). Mỗi loại có thể áp giá bán hoặc giá đại lý.")));

    // The five headings match the five values pushed per row in load_customer_types.
    tree_ = make_tree(page, {"ID", "Tên loại KH", "Giá áp dụng", "Số KH", "Ghi chú"}, {40, 180, 100, 60, 200},
                      Qt::AlignCenter, QStringLiteral("Danh sách loại khách hàng"));
    tree_.view->setObjectName("loai_kh_tree");
    connect(tree_.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { _loai_kh_select(); }); });
    column->addWidget(tree_.container, 1);

    QGroupBox* box = make_detail_frame(page, QStringLiteral(" 📝 Chi tiết "), "loai_kh_detail_frame");
    auto* grid = new QGridLayout(box);
    name_ = make_form_entry(box, QStringLiteral("Tên loại KH:"), 25);
    add_form_pair(grid, 0, 0, make_form_label(box, QStringLiteral("Tên loại KH:")), name_);
    QStringList entries;
    // The combo shows each tier's entry text; the table shows the tier's label, and
    // _loai_kh_select converts the label back to an entry.
    for (const PriceTier& t : PRICE_TIERS()) entries << QString::fromUtf8(t.entry);
    tier_ = make_readonly_combo(box, QStringLiteral("Giá áp dụng:"), entries, 20);
    add_form_pair(grid, 0, 1, make_form_label(box, QStringLiteral("Giá áp dụng:")), tier_);
    note_ = make_form_entry(box, QStringLiteral("Ghi chú:"), 25);
    add_form_pair(grid, 1, 0, make_form_label(box, QStringLiteral("Ghi chú:")), note_);
    grid->setColumnStretch(4, 1);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout();
    const auto button = [&](const char* text, const char* color_name, void (CustomerTypesMixin::*fn)()) {
        buttons->addWidget(make_btn(page, QString::fromUtf8(text), [this, fn] { (this->*fn)(); },
                                    QString::fromLatin1(color_name)));
    };
    button("➕ Thêm", "success", &CustomerTypesMixin::_loai_kh_add);
    button("✏️ Cập nhật", "primary", &CustomerTypesMixin::_loai_kh_update);
    button("🗑️ Xóa", "danger", &CustomerTypesMixin::_loai_kh_delete);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void CustomerTypesMixin::load_customer_types() {
    const auto rows = customer_types_list();
    std::vector<TableRow> table;
    table.reserve(rows.size());
    for (const CustomerTypeRow& t : rows) {
        // price_tier_label turns the stored tier into the text shown in the "Giá áp dụng" column.
        table.push_back({{QString::number(t.id), t.ten_loai, price_tier_label(t.gia_ap_dung), QString::number(t.so_kh),
                          t.ghi_chu},
                         {stripe_tag(int(table.size()))},
                         t.id});
    }
    tree_.model->set_rows(std::move(table));
    status(*app_, QStringLiteral("🏷️ Đã load %1 loại khách hàng").arg(rows.size()), "success");
}

void CustomerTypesMixin::_loai_kh_select() {
    const auto row = tree_.view->selected_row();
    if (!row) return;
    // Every form value comes from the table cells (columns 1, 2 and 4), so no core lookup is
    // needed here.
    edit_id_ = tree_.model->id(*row).toLongLong();
    name_->setText(tree_.model->value(*row, 1));
    // setCurrentText selects only an existing item; if the mapped entry is not in the combo, the
    // previous choice stays.
    tier_->setCurrentText(price_tier_entry_for_label(tree_.model->value(*row, 2)));
    note_->setText(tree_.model->value(*row, 4));
}

void CustomerTypesMixin::_loai_kh_clear() {
    name_->clear();
    note_->clear();
    // Index 0 is the first tier in PRICE_TIERS(), the default for a new type.
    tier_->setCurrentIndex(0);
    edit_id_.reset();
}

void CustomerTypesMixin::_loai_kh_add() {
    try {
        customer_type_add(name_->text(), tier_->currentText(), note_->text());
    } catch (const UserError& e) {
        show_user_error(e);
        // Any UserError raised with a non-empty name falls through, so the form is cleared and the
        // list reloaded after the message.
        if (name_->text().trimmed().isEmpty()) return;  // as in update: the user only has to type the name
    }
    _loai_kh_clear();
    load_customer_types();
}

void CustomerTypesMixin::_loai_kh_update() {
    if (!edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn loại KH cần sửa!"));
        return;
    }
    try {
        customer_type_update(*edit_id_, name_->text(), tier_->currentText(), note_->text());
    } catch (const UserError& e) {
        show_user_error(e);
        if (name_->text().trimmed().isEmpty()) return;  // an empty name keeps the form as it is
    }
    _loai_kh_clear();
    load_customer_types();
}

void CustomerTypesMixin::_loai_kh_delete() {
    if (!edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn loại KH cần xóa!"));
        return;
    }
    // The id may no longer exist, for example if it was removed elsewhere; the form is then reset
    // and the list reloaded without asking.
    const auto name = customer_type_name(*edit_id_);
    if (!name) {
        _loai_kh_clear();
        load_customer_types();
        return;
    }
    // The confirmation names the type, taken fresh from the store rather than from the form.
    if (!dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận"),
                              QStringLiteral("Xóa loại '%1'?\n\nKH thuộc loại này sẽ chuyển về 'Khách lẻ'.").arg(*name)))
        return;
    customer_type_delete(*edit_id_);
    _loai_kh_clear();
    load_customer_types();
}

}  // namespace kova::ui
