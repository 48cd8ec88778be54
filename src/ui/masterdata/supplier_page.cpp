/*
 * The supplier page: register_operations records the App and publishes the page's operations under
 * "ncc", and build_ncc lays out a search row, a table, a five-field detail form and action
 * buttons. load_ncc turns suppliers_search results into table rows. Selecting a row copies its id
 * and cells into the form. Add, update and delete read the form, call the store function, then
 * clear the form and reload the list. ncc_edit_id_ links a selection to update and delete, and
 * _ncc_clear resets it. build_ncc must run before the other methods, since they dereference
 * search_, tree_ and fields_.
 */
#include "ui/masterdata/supplier_page.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "core/masterdata/lookup.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

void SupplierMixin::register_operations(App& app) {
    app_ = &app;
    // Each name is paired with the member it runs; register_page_operations gets the whole table
    // together with the page key "ncc".
    const std::pair<const char*, void (SupplierMixin::*)()> ops[] = {
        {"build_ncc", &SupplierMixin::build_ncc},   {"load_ncc", &SupplierMixin::load_ncc},
        {"ncc_select", &SupplierMixin::ncc_select}, {"_ncc_clear", &SupplierMixin::_ncc_clear},
        {"ncc_add", &SupplierMixin::ncc_add},       {"ncc_update", &SupplierMixin::ncc_update},
        {"ncc_delete", &SupplierMixin::ncc_delete},
    };
    register_page_operations(app, "ncc", this, ops);
}

void SupplierMixin::build_ncc() {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_page_container(app_->page_frame(QStringLiteral("ncc")), &column);
    column->addWidget(make_title(page, QStringLiteral("🚚 QUẢN LÝ NHÀ CUNG CẤP")));

    auto* search_row = new QHBoxLayout();
    QLabel* search_caption = make_form_label(page, QStringLiteral("🔍 Tìm:"));
    search_row->addWidget(search_caption);
    // The typed text is ignored because load_ncc reads search_->get() itself; the reload runs
    // inside guarded.
    search_ = new AutocompleteEntry(page, _ac_query_ncc, [this](const QString&) { guarded([this] { load_ncc(); }); }, 25,
                                    FONT_LABEL(), QStringLiteral("Gõ tên NCC..."));
    search_->setObjectName("ncc_search_entry");
    link_caption(search_caption, search_);
    search_row->addWidget(search_);
    search_row->addWidget(make_btn(page, QStringLiteral("🔍 Tìm"), [this] { load_ncc(); }, "primary", 10));
    // Clears the search box first, so the reload passes an empty query to suppliers_search.
    search_row->addWidget(make_btn(page, QStringLiteral("📋 Tất cả"), [this] {
        search_->set(QString());
        load_ncc();
    }, "info", 10));
    search_row->addStretch(1);
    column->addLayout(search_row);

    // Six headings with six widths: column 0 is the id, and columns 1 to 5 hold the fields that
    // ncc_select copies back in the same order.
    tree_ = make_tree(page, {"ID", "Tên NCC", "Số điện thoại", "MST", "Email", "Địa chỉ"}, {30, 180, 110, 90, 150, 220},
                      Qt::AlignCenter, QStringLiteral("Danh sách nhà cung cấp"));
    tree_.view->setObjectName("ncc_tree");
    // A selection change fills the form through ncc_select, so clicking a row is enough to start
    // an edit.
    connect(tree_.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { ncc_select(); }); });
    column->addWidget(tree_.container, 1);

    QGroupBox* box = make_detail_frame(page, QStringLiteral(" 📝 Chi tiết NCC "), "ncc_detail_frame");
    auto* grid = new QGridLayout(box);
    // Creates a captioned entry, stores it in fields_ under key, and places caption and entry as
    // pair number `pair` on grid row `row`; span lets one entry cover several pairs.
    const auto entry = [&](const char* key, const char* caption, int row, int pair, int width = 22, int span = 1) {
        const QString cap = QString::fromUtf8(caption);
        StyledEntry* e = make_form_entry(box, cap, width);
        fields_[QString::fromLatin1(key)] = e;
        add_form_pair(grid, row, pair, make_form_label(box, cap), e, span);
    };
    entry("ten_ncc", "Tên NCC:", 0, 0);
    entry("sdt", "SĐT:", 0, 1);
    entry("ma_so_thue", "Mã số thuế:", 0, 2, 13);
    entry("email", "Email:", 0, 3);
    // The address takes row 1 alone, spanning three pairs.
    entry("dia_chi", "Địa chỉ:", 1, 0, 22, 3);
    grid->setColumnStretch(8, 1);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout();
    // The member pointer is captured by value, so each button calls its own method directly,
    // without guarded.
    const auto button = [&](const char* text, const char* color_name, void (SupplierMixin::*fn)()) {
        buttons->addWidget(make_btn(page, QString::fromUtf8(text), [this, fn] { (this->*fn)(); },
                                    QString::fromLatin1(color_name)));
    };
    button("➕ Thêm", "success", &SupplierMixin::ncc_add);
    button("✏️ Cập nhật", "primary", &SupplierMixin::ncc_update);
    button("🗑️ Xóa", "danger", &SupplierMixin::ncc_delete);
    // The import gets a callback that reloads the list once it is done.
    buttons->addWidget(make_btn(page, QStringLiteral("📥 Import Excel"),
                                [this] { open_import(*app_, "ncc", [this] { load_ncc(); }); },
                                "gold", 14));
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void SupplierMixin::load_ncc() {
    const auto rows = suppliers_search(search_->get());
    std::vector<TableRow> table;
    table.reserve(rows.size());
    for (const SupplierRecord& s : rows) {
        table.push_back({{QString::number(s.id), s.ten_ncc, s.sdt, s.ma_so_thue, s.email, s.dia_chi},
                         {stripe_tag(int(table.size()))},
                         s.id});
    }
    tree_.model->set_rows(std::move(table));
    status(*app_, QStringLiteral("🚚 Đã load %1 nhà cung cấp").arg(rows.size()), "success");
}

void SupplierMixin::ncc_select() {
    const auto row = tree_.view->selected_row();
    // With no row selected nothing changes, so the previous id and form contents stay.
    if (!row) return;
    ncc_edit_id_ = tree_.model->id(*row).toLongLong();
    const char* keys[] = {"ten_ncc", "sdt", "ma_so_thue", "email", "dia_chi"};
    // keys[i] is read from column i+1; for example, "email" (i = 3) comes from column 4, "Email".
    for (int i = 0; i < 5; ++i) fields_.at(QString::fromLatin1(keys[i]))->setText(tree_.model->value(*row, i + 1));
}

void SupplierMixin::_ncc_clear() {
    // Empties every entry and forgets the id, so update and delete warn "Chưa chọn" until a row is
    // selected again.
    for (auto& [key, field] : fields_) field->clear();
    ncc_edit_id_.reset();
}

SupplierForm SupplierMixin::read_form() const {
    // Braced in SupplierForm's member order; ncc_add reads f.ten_ncc, the first of them.
    return {fields_.at("ten_ncc")->text(), fields_.at("sdt")->text(), fields_.at("ma_so_thue")->text(),
            fields_.at("email")->text(), fields_.at("dia_chi")->text()};
}

// Needs no selection. The trimmed name is used only for the messages, and the steps after
// supplier_add run only if it returns normally.
void SupplierMixin::ncc_add() {
    const SupplierForm f = read_form();
    supplier_add(f);
    const QString ten = f.ten_ncc.trimmed();
    _ncc_clear();
    load_ncc();
    refresh_dashboard(*app_);
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã thêm NCC '%1'!").arg(ten));
    status(*app_, QStringLiteral("✅ Đã thêm NCC '%1'").arg(ten), "success");
}

void SupplierMixin::ncc_update() {
    // Update refuses without a selected supplier, then asks for confirmation; it leaves the
    // dashboard as it is and shows no message box.
    if (!ncc_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Vui lòng chọn NCC!"));
        return;
    }
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), QStringLiteral("Cập nhật NCC này?"))) return;
    supplier_update(*ncc_edit_id_, read_form());
    _ncc_clear();
    load_ncc();
}

void SupplierMixin::ncc_delete() {
    if (!ncc_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Vui lòng chọn NCC!"));
        return;
    }
    // The confirmation text tells the user that a supplier with purchase invoices or debts cannot
    // be deleted; this method makes no such check itself.
    if (!dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận XÓA"),
                              QStringLiteral("Xóa NCC này?\n\n⚠️ Nếu NCC đã có hóa đơn nhập hoặc công nợ, sẽ không thể xóa.")))
        return;
    supplier_delete(*ncc_edit_id_);
    _ncc_clear();
    load_ncc();
    refresh_dashboard(*app_);
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã xóa Nhà cung cấp!"));
}

}  // namespace kova::ui
