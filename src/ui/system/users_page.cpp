/*
 * Builds and drives the accounts page, which holds a table of accounts, an edit form with role and
 * status combos, and a grid of permission check boxes. load_users fills the table from
 * accounts_list. Picking a row loads that account into the form and its boxes, and records its id
 * in user_edit_id_. Update, password change and delete warn and stop while no id is recorded. Add
 * and update read the form and the ticked boxes into an AccountForm, then clear the form and
 * reload the list. register_operations must run before build_users, since the page is built
 * through app_.
 */
#include "ui/system/users_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include "core/auth/accounts.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

void UsersMixin::register_operations(App& app) {
    app_ = &app;
    // Each operation name is paired with the member it runs, and the whole table goes to
    // register_page_operations with this object under the page key "users".
    const std::pair<const char*, void (UsersMixin::*)()> ops[] = {
        {"build_users", &UsersMixin::build_users},       {"load_users", &UsersMixin::load_users},
        {"user_select", &UsersMixin::user_select},       {"user_clear", &UsersMixin::user_clear},
        {"user_add", &UsersMixin::user_add},             {"user_update", &UsersMixin::user_update},
        {"user_change_pw", &UsersMixin::user_change_pw}, {"user_delete", &UsersMixin::user_delete},
        {"_perm_reset_role", &UsersMixin::_perm_reset_role},
    };
    register_page_operations(app, "users", this, ops);
}

void UsersMixin::build_users() {
    QVBoxLayout* column = nullptr;
    QWidget* page = make_page_container(app_->page_frame(QStringLiteral("users")), &column);
    column->addWidget(make_title(page, QStringLiteral("🔐 QUẢN LÝ TÀI KHOẢN & PHÂN QUYỀN")));

    // Six captions and six widths, matched by position, so a new column needs an entry in both
    // lists.
    tree_ = make_tree(page, {"ID", "Username", "Họ tên", "Role", "Số QH", "Trạng thái"}, {30, 100, 140, 80, 50, 80},
                      Qt::AlignCenter, QStringLiteral("Danh sách tài khoản"));
    tree_.view->setObjectName("users_tree");
    // Any selection change, by mouse or keyboard, runs user_select inside guarded, so the form
    // follows the highlighted row.
    connect(tree_.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { user_select(); }); });
    column->addWidget(tree_.container, 1);

    auto* lower = new QHBoxLayout();
    column->addLayout(lower);

    QGroupBox* form = make_detail_frame(page, QStringLiteral(" 📝 Thông tin tài khoản "), "users_form_frame");
    auto* grid = new QGridLayout(form);
    // Places each entry at 20 characters in column pair 0 of the grid, with its caption label, at
    // the given row.
    const auto entry = [&](const QString& caption, int row) {
        StyledEntry* e = make_form_entry(form, caption, 20);
        add_form_pair(grid, row, 0, make_form_label(form, caption), e);
        return e;
    };
    username_ = entry(QStringLiteral("Username:"), 0);
    ho_ten_ = entry(QStringLiteral("Họ tên:"), 1);
    password_ = entry(QStringLiteral("Password:"), 2);
    password_->setEchoMode(QLineEdit::Password);
    // U+25CF, the same dot for every character.
    password_->setStyleSheet(password_->styleSheet() + QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));
    role_ = make_readonly_combo(form, QStringLiteral("Role:"), ACCOUNT_ROLES(), 20);
    // A new account starts with the "thu_ngan" role; status keeps the combo's first choice.
    set_combo_text(role_, QStringLiteral("thu_ngan"));
    add_form_pair(grid, 3, 0, make_form_label(form, QStringLiteral("Role:")), role_);
    status_ = make_readonly_combo(form, QStringLiteral("Trạng thái:"), ACCOUNT_STATUS_CHOICES(), 20);
    add_form_pair(grid, 4, 0, make_form_label(form, QStringLiteral("Trạng thái:")), status_);
    auto* buttons = new QHBoxLayout();
    const auto button = [&](const char* text, const char* color, void (UsersMixin::*fn)()) {
        buttons->addWidget(make_btn(form, QString::fromUtf8(text), [this, fn] { (this->*fn)(); }, QString::fromLatin1(color), 10));
    };
    button("➕ Thêm", "success", &UsersMixin::user_add);
    button("✏️ Cập nhật", "primary", &UsersMixin::user_update);
    button("🔒 Đổi MK", "warning", &UsersMixin::user_change_pw);
    button("🗑️ Xóa", "danger", &UsersMixin::user_delete);
    button("🧹 Clear", "info", &UsersMixin::user_clear);
    // The button row spans both grid columns; stretching the empty row 6 keeps the fields packed
    // at the top when the frame grows.
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    lower->addWidget(form);

    QGroupBox* perms = make_detail_frame(page, QStringLiteral(" ✅ Quyền được phép sử dụng "), "users_perm_frame");
    // The frame's stylesheet has its primary colour swapped for the success colour, so this frame
    // stands apart from the form frame.
    perms->setStyleSheet(perms->styleSheet().replace(color_hex("primary"), color_hex("success")));
    auto* boxes = new QGridLayout(perms);
    const auto& all = ALL_PERMISSIONS();
    // Boxes go two per row, at row i / 2 and column i % 2; the fifth permission (i = 4) lands at
    // row 2, column 0. boxes_ keys each box by its permission key.
    for (int i = 0; i < int(all.size()); ++i) {
        auto* box = new QCheckBox(all[size_t(i)].second, perms);
        box->setFont(FONT_LABEL());
        box->setAccessibleName(all[size_t(i)].second);
        boxes->addWidget(box, i / 2, i % 2);
        boxes_[all[size_t(i)].first] = box;
    }
    auto* perm_buttons = new QHBoxLayout();
    const auto small = [&](const char* text, const char* color, std::function<void()> fn) {
        perm_buttons->addWidget(make_btn(perms, QString::fromUtf8(text), std::move(fn), QString::fromLatin1(color), 12, FONT_TABLE()));
    };
    small("✅ Chọn tất cả", "success", [this] { _perm_set_all(true); });
    small("❌ Bỏ tất cả", "danger", [this] { _perm_set_all(false); });
    small("🔄 Reset về role", "info", [this] { _perm_reset_role(); });
    perm_buttons->addStretch(1);
    // This is the first row after the boxes: 7 permissions fill rows 0 to 3 and (7 + 1) / 2 = 4,
    // while 6 fill rows 0 to 2 and (6 + 1) / 2 = 3.
    boxes->addLayout(perm_buttons, int(all.size() + 1) / 2, 0, 1, 2);
    lower->addWidget(perms, 1);

    // The table is filled only after every widget it feeds, including the form and boxes, exists.
    load_users();
}

void UsersMixin::load_users() {
    const auto accounts = accounts_list();
    std::vector<TableRow> rows;
    rows.reserve(accounts.size());
    // The stripe tag comes from the count before the push, so rows alternate 0, 1, 2, and so on.
    // The account id is stored as the row id that user_select reads back.
    for (const Account& a : accounts)
        rows.push_back({{QString::number(a.id), a.username, a.ho_ten, a.role, permission_count_text(a.permissions),
                         account_status_text(a.active)},
                        {stripe_tag(int(rows.size()))},
                        a.id});
    tree_.model->set_rows(std::move(rows));
    status(*app_, QStringLiteral("🔐 Đã load %1 users").arg(accounts.size()), "success");
}

void UsersMixin::user_select() {
    const auto row = tree_.view->selected_row();
    if (!row) return;
    // If the account is no longer found, the form and the edited id stay as they were.
    const auto a = account_get(tree_.model->id(*row).toLongLong());
    if (!a) return;
    user_edit_id_ = a->id;
    username_->setText(a->username);
    ho_ten_->setText(a->ho_ten);
    // The stored password is never shown; the field stays empty unless a new one is typed.
    password_->clear();
    set_combo_text(role_, a->role);
    set_combo_text(status_, account_status_choice(a->active));
    // The role combo is set first because _set_permissions_from_str reads the role from the combo,
    // not from the account.
    _set_permissions_from_str(a->permissions);
}

void UsersMixin::_set_permissions_from_str(const QString& permissions) {
    // Every box is set either on or off, so no tick survives from the previously shown account.
    const auto ticked = ticked_permissions(permissions, role_->currentText());
    for (auto& [key, box] : boxes_) box->setChecked(ticked.count(key) != 0);
}

void UsersMixin::_perm_set_all(bool ticked) {
    for (auto& [key, box] : boxes_) box->setChecked(ticked);
}

void UsersMixin::_perm_reset_role() { _set_permissions_from_str(QString()); }

QString UsersMixin::_get_permissions_str() const {
    // A std::set keeps each ticked key once, in key order, before permissions_text turns it into
    // the stored text.
    std::set<QString> ticked;
    for (const auto& [key, box] : boxes_)
        if (box->isChecked()) ticked.insert(key);
    return permissions_text(ticked);
}

int UsersMixin::ticked_count() const {
    int n = 0;
    for (const auto& [key, box] : boxes_) n += box->isChecked() ? 1 : 0;
    return n;
}

void UsersMixin::user_clear() {
    username_->clear();
    ho_ten_->clear();
    password_->clear();
    _perm_set_all(false);
    user_edit_id_.reset();
}

void UsersMixin::user_add() {
    const AccountForm form{username_->text(), ho_ten_->text(),   password_->text(),
                           role_->currentText(), status_->currentText(), _get_permissions_str()};
    // Counted before user_clear unticks every box; counting afterwards would always give 0.
    const int n = ticked_count();
    account_add(form);
    // user_clear leaves the role and status combos as they are, so the next account starts with
    // the same choices.
    user_clear();
    load_users();
    status(*app_, QStringLiteral("✅ Đã thêm user '%1' với %2 quyền").arg(form.username.trimmed()).arg(n), "success");
}

void UsersMixin::user_update() {
    if (!user_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn user cần sửa!"));
        return;
    }
    const AccountForm form{username_->text(), ho_ten_->text(),   password_->text(),
                           role_->currentText(), status_->currentText(), _get_permissions_str()};
    account_update(*user_edit_id_, form);
    user_clear();
    load_users();
    status(*app_, QStringLiteral("✅ Đã cập nhật user '%1'").arg(form.username.trimmed()), "success");
}

void UsersMixin::user_change_pw() {
    if (!user_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn user cần đổi mật khẩu!"));
        return;
    }
    const auto pw = dialogs().ask_password(QStringLiteral("Đổi mật khẩu"), QStringLiteral("Nhập mật khẩu MỚI:"));
    // The login trims what is typed, so only a password that can be typed there is stored.
    if (!pw || pw->trimmed().isEmpty()) return;
    // The password is stored as typed; only the check above trims it.
    account_set_password(*user_edit_id_, *pw);
    status(*app_, QStringLiteral("🔒 Đã đổi mật khẩu!"), "success");
}

void UsersMixin::user_delete() {
    if (!user_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn user cần xóa!"));
        return;
    }
    // The last administrator is refused before any confirmation is asked, so the user never
    // confirms a delete that cannot happen.
    if (account_is_last_admin(*user_edit_id_)) {
        dialogs().error(QStringLiteral("Không thể xóa"), QString::fromUtf8(LAST_ADMIN_TEXT));
        return;
    }
    const auto account = account_get(*user_edit_id_);
    // The name comes from the stored account, falling back to the trimmed form text if the account
    // is gone.
    const QString name = account ? account->username : username_->text().trimmed();
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), QStringLiteral("Xóa user '%1'?").arg(name))) return;
    try {
        account_delete(*user_edit_id_);
    } catch (const UserError& e) {
        // On refusal the form and edited id are kept, and only the list is reloaded to show what
        // is stored now.
        show_user_error(e);
        load_users();
        return;
    }
    user_clear();
    load_users();
    dialogs().info(QStringLiteral("✅ Thành công"), QStringLiteral("Đã xóa user!"));
    load_users();
    status(*app_, QStringLiteral("🗑️ Đã xóa user"), "info");
}

}  // namespace kova::ui
