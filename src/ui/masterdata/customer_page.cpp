/*
 * Builds and runs the customer page, which has an autocomplete search bar, a customer table, a
 * detail form and action buttons. register_operations stores the App and publishes each member
 * function by name for the "khachhang" page. build_kh lays out the widgets and fills the type
 * combo. load_kh refills the table from customers_search. Selecting a row copies that customer
 * into the form and records kh_edit_id_. Add, update and delete read the form, call the core
 * customer functions, then clear the form and reload the table, so the table always reflects the
 * stored data after an action.
 */
#include "ui/masterdata/customer_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include "core/masterdata/customer_types.h"
#include "core/masterdata/lookup.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

namespace {
// Text of the default customer type, used as the combo's first item when the page is built and as
// the value restored by _kh_clear.
const QString KHACH_LE = QStringLiteral("Khách lẻ");
}

void CustomerMixin::register_operations(App& app) {
    app_ = &app;
    // Name to member-function pairs; register_page_operations binds each name to this object so
    // the shell can call the method by string.
    const std::pair<const char*, void (CustomerMixin::*)()> ops[] = {
        {"build_kh", &CustomerMixin::build_kh},     {"load_kh", &CustomerMixin::load_kh},
        {"kh_select", &CustomerMixin::kh_select},   {"_kh_clear", &CustomerMixin::_kh_clear},
        {"_load_loai_kh_list", &CustomerMixin::_load_loai_kh_list},
        {"kh_add", &CustomerMixin::kh_add},         {"kh_update", &CustomerMixin::kh_update},
        {"kh_delete", &CustomerMixin::kh_delete},
    };
    register_page_operations(app, "khachhang", this, ops);
}

void CustomerMixin::build_kh() {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_page_container(app_->page_frame(QStringLiteral("khachhang")), &column);
    column->addWidget(make_title(page, QStringLiteral("👥 QUẢN LÝ KHÁCH HÀNG")));

    auto* search_row = new QHBoxLayout();
    QLabel* search_caption = make_form_label(page, QStringLiteral("🔍 Tìm:"));
    search_row->addWidget(search_caption);
    // Picking a suggestion reloads the table through guarded, so an exception in load_kh is
    // handled there instead of escaping the autocomplete callback.
    search_ = new AutocompleteEntry(page, _ac_query_kh, [this](const QString&) { guarded([this] { load_kh(); }); }, 25,
                                    FONT_LABEL(), QStringLiteral("Gõ tên khách hàng..."));
    search_->setObjectName("kh_search_entry");
    link_caption(search_caption, search_);
    search_row->addWidget(search_);
    search_row->addWidget(make_btn(page, QStringLiteral("🔍 Tìm"), [this] { load_kh(); }, "primary", 10));
    search_row->addWidget(make_btn(page, QStringLiteral("📋 Tất cả"), [this] {
        search_->set(QString());
        load_kh();
    }, "info", 10));
    search_row->addStretch(1);
    column->addLayout(search_row);

    // The two lists must stay the same length, one width per heading; the row values built in
    // load_kh follow the same seven-column order.
    tree_ = make_tree(page, {"ID", "Tên khách hàng", "SĐT", "MST", "Loại", "Điểm", "Địa chỉ"},
                      {30, 160, 100, 90, 55, 45, 200}, Qt::AlignCenter, QStringLiteral("Danh sách khách hàng"));
    tree_.view->setObjectName("kh_tree");
    // Any selection change, including one caused by set_rows during a reload, runs kh_select,
    // which returns early when no row is selected.
    connect(tree_.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { kh_select(); }); });
    column->addWidget(tree_.container, 1);

    QGroupBox* box = make_detail_frame(page, QStringLiteral(" 📝 Chi tiết KH "), "kh_detail_frame");
    auto* grid = new QGridLayout(box);
    // Registers each entry in fields_ under its key, which read_form, kh_select and _kh_clear look
    // up with at(), so a key missing here would throw there.
    const auto entry = [&](const char* key, const char* caption, int row, int pair, int width = 22) {
        const QString cap = QString::fromUtf8(caption);
        StyledEntry* e = make_form_entry(box, cap, width);
        fields_[QString::fromLatin1(key)] = e;
        add_form_pair(grid, row, pair, make_form_label(box, cap), e);
    };
    entry("ten_kh", "Tên KH:", 0, 0);
    entry("sdt", "SĐT:", 0, 1);
    entry("ma_so_thue", "Mã số thuế:", 0, 2, 13);
    entry("email", "Email:", 0, 3);
    entry("dia_chi", "Địa chỉ:", 1, 0);
    loai_ = make_readonly_combo(box, QStringLiteral("Loại KH:"), {KHACH_LE}, 15);
    add_form_pair(grid, 1, 1, make_form_label(box, QStringLiteral("Loại KH:")), loai_);
    entry("diem", "Điểm:", 1, 2, 8);
    // The points field starts at "0" rather than blank, matching what _kh_clear restores.
    fields_["diem"]->setText(QStringLiteral("0"));
    // Pairs 0 to 3 fill grid columns 0 to 7, so column 8 is the free column that takes the extra
    // width.
    grid->setColumnStretch(8, 1);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout();
    const auto button = [&](const char* text, const char* color_name, void (CustomerMixin::*fn)()) {
        buttons->addWidget(make_btn(page, QString::fromUtf8(text), [this, fn] { (this->*fn)(); },
                                    QString::fromLatin1(color_name)));
    };
    button("➕ Thêm", "success", &CustomerMixin::kh_add);
    button("✏️ Cập nhật", "primary", &CustomerMixin::kh_update);
    button("🗑️ Xóa", "danger", &CustomerMixin::kh_delete);
    buttons->addWidget(make_btn(page, QStringLiteral("📥 Import Excel"),
                                [this] { open_import(*app_, "khachhang", [this] { load_kh(); }); },
                                "gold", 14));
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Replaces the single default item with the current type names; reset_combo_items keeps the
    // default selected if it is still among them.
    _load_loai_kh_list();
}

void CustomerMixin::_load_loai_kh_list() { reset_combo_items(loai_, customer_type_names()); }

void CustomerMixin::load_kh() {
    // Refreshes the type list first so that types added on another page appear without rebuilding
    // this one.
    _load_loai_kh_list();
    const auto rows = customers_search(search_->get());
    std::vector<TableRow> table;
    table.reserve(rows.size());
    for (const CustomerRecord& c : rows) {
        // stripe_tag receives the index the row is about to take, so the rows get 0, 1, 2 and so
        // on; the id is the row key that kh_select reads back.
        table.push_back({{QString::number(c.id), c.ten_kh, c.sdt, c.ma_so_thue, c.loai_kh,
                          QString::number(c.diem_tich_luy), c.dia_chi},
                         {stripe_tag(int(table.size()))},
                         c.id});
    }
    tree_.model->set_rows(std::move(table));
    status(*app_, QStringLiteral("👥 Đã load %1 khách hàng").arg(rows.size()), "success");
}

void CustomerMixin::kh_select() {
    const auto row = tree_.view->selected_row();
    if (!row) return;
    // The table key, not the first column's text, gives the id; if customer_get finds nothing, the
    // form and edit id stay unchanged.
    const qint64 id = tree_.model->id(*row).toLongLong();
    const auto c = customer_get(id);
    if (!c) return;
    kh_edit_id_ = id;
    // Name, phone and tax code come from the table cells (columns 1 to 3), while email, address,
    // points and type come from the fetched record.
    fields_.at("ten_kh")->setText(tree_.model->value(*row, 1));
    fields_.at("sdt")->setText(tree_.model->value(*row, 2));
    fields_.at("ma_so_thue")->setText(tree_.model->value(*row, 3));
    fields_.at("email")->setText(c->email);
    fields_.at("dia_chi")->setText(c->dia_chi);
    fields_.at("diem")->setText(QString::number(c->diem_tich_luy));
    // set_combo_text still shows a type that is missing from the list, as a disabled hidden entry,
    // so the stored value survives a later read_form.
    set_combo_text(loai_, c->loai_kh);
}

void CustomerMixin::_kh_clear() {
    for (auto& [key, field] : fields_) field->clear();
    // Clearing every field also empties points, so "0" is put back after the loop.
    fields_.at("diem")->setText(QStringLiteral("0"));
    set_combo_text(loai_, KHACH_LE);
    kh_edit_id_.reset();
}

CustomerForm CustomerMixin::read_form() const {
    // The order must match the field order of CustomerForm; currentText() also returns a
    // shown-only combo entry.
    return {fields_.at("ten_kh")->text(), fields_.at("sdt")->text(),     fields_.at("ma_so_thue")->text(),
            fields_.at("email")->text(),  fields_.at("dia_chi")->text(), loai_->currentText(),
            fields_.at("diem")->text()};
}

void CustomerMixin::kh_add() {
    const CustomerForm f = read_form();
    // No try/catch here, so an exception from customer_add skips the clear, reload and success
    // message and leaves the form as typed.
    customer_add(f);
    _kh_clear();
    load_kh();
    refresh_dashboard(*app_);
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã thêm Khách hàng '%1'!").arg(f.ten_kh.trimmed()));
}

void CustomerMixin::kh_update() {
    if (!kh_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Vui lòng chọn KH!"));
        return;
    }
    // The update runs only after a yes; a no leaves the form and kh_edit_id_ untouched.
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), QStringLiteral("Cập nhật KH này?"))) return;
    customer_update(*kh_edit_id_, read_form());
    _kh_clear();
    load_kh();
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã cập nhật Khách hàng!"));
}

void CustomerMixin::kh_delete() {
    if (!kh_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Vui lòng chọn KH!"));
        return;
    }
    if (!dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận XÓA"),
                              QStringLiteral("Xóa KH này?\n\n⚠️ Nếu KH đã có hóa đơn hoặc công nợ, sẽ không thể xóa.")))
        return;
    customer_delete(*kh_edit_id_);
    _kh_clear();
    load_kh();
    // Add and delete refresh the dashboard; update does not.
    refresh_dashboard(*app_);
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã xóa Khách hàng!"));
}

}  // namespace kova::ui
