/*
 * Builds the backup page and carries out its actions: a copy of the store to a file the user
 * picks, and a restore of the store from a listed or chosen copy. register_operations must run
 * first, since it stores the App that every other method uses and exposes the page's build, copy
 * and refresh under operation names. build_backup lays out the card, creates the two file lists
 * and fills them. fill_list then refreshes both lists through show_files, which rebuilds a list's
 * rows only when its files differ from those already shown. Restore and merge are enabled for
 * administrators only, and _restore_from checks the role again when it runs.
 */
#include "ui/system/backup_page.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/store_copy.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/system/system_parts.h"

namespace kova::ui {
namespace {


// The style sheet's `color` gives the horizontal line the theme's border colour.
QFrame* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(color_hex("border")));
    return line;
}

// False when nobody is logged in (CURRENT_USER() gives nothing), and false for every role other
// than exactly "admin".
bool is_admin() { return CURRENT_USER() && CURRENT_USER()->role == QLatin1String("admin"); }

}  // namespace

// Keeps the App for the other methods, so it must run before build_backup. Each registered
// operation calls back into this object through `this`.
void BackupMixin::register_operations(App& app) {
    app_ = &app;
    app.register_operation(QStringLiteral("build_backup"), [this] { build_backup(); });
    app.register_operation(QStringLiteral("_do_backup_custom"), [this] { _do_backup_custom(); });
    app.register_operation(QStringLiteral("refresh_backup"), [this] { fill_list(); });
}

void BackupMixin::build_backup() {
    QVBoxLayout* column = nullptr;
    // make_page_container hands back the page's vertical layout through `column`, and everything
    // below goes into it.
    QWidget* page = make_page_container(app_->page_frame(QStringLiteral("backup")), &column);
    column->addWidget(make_title(page, QStringLiteral("💾 BACKUP DỮ LIỆU")));
    column->addWidget(colored_label(page, QStringLiteral("Tạo bản sao lưu database để phòng tránh mất dữ liệu."), FONT_SMALL(),
                                 "text_light"));

    auto* card = new QFrame(page);
    card->setObjectName("backup_card");
    card->setStyleSheet(QStringLiteral("QFrame#backup_card { background: #ffffff; border: 1px solid %1; }").arg(color_hex("border")));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(30, 25, 30, 25);
    inner->setSpacing(6);
    inner->addWidget(colored_label(card, QStringLiteral("🛡️ Bảo vệ dữ liệu của bạn"), make_font(14, true), "success"));
    for (const char* line : {"• Backup tự động mỗi ngày vào thư mục ~/.kova/backups/", "• File backup có tên: kova_backup_YYYYMMDD.db",
                             "• Bạn cũng có thể tạo backup thủ công và lưu ở bất kỳ đâu"})
        inner->addWidget(colored_label(card, QString::fromUtf8(line), make_font(10), "text"));
    inner->addWidget(rule(card));
    auto* actions = new QHBoxLayout();
    actions->addWidget(make_btn(card, QStringLiteral("💾 Tạo Backup & Chọn Nơi Lưu"), [this] { _do_backup_custom(); }, "success", 30,
                                make_font(12, true)));
    KButton* merge = make_btn(card, QStringLiteral("📂 Gộp dữ liệu từ file .db"),
                              [this] { app_->run_operation(QStringLiteral("load_db_dialog")); }, "info", 24);
    // The enabled state reflects the user logged in when the page is built, and nothing on this
    // page updates it afterwards; that is why _restore_from checks the role again.
    merge->button()->setEnabled(is_admin());
    actions->addWidget(merge);
    KButton* restore_other = make_btn(card, QStringLiteral("♻️ Khôi phục từ file khác..."), [this] { _restore_chosen_file(); }, "warning", 24);
    restore_other->button()->setEnabled(is_admin());
    actions->addWidget(restore_other);
    actions->addStretch(1);
    inner->addLayout(actions);
    inner->addWidget(rule(card));
    inner->addWidget(colored_label(card, QStringLiteral("📋 Các file backup hiện có:"), make_font(11, true), "text"));
    // The daily copies and the safety copies are separate widgets, so each keeps its own record of
    // what it shows.
    list_ = add_file_list(card, inner, "backup_list");
    inner->addWidget(colored_label(card, QStringLiteral("🛟 Bản an toàn (trước khi khôi phục, gộp hoặc import):"),
                                   make_font(11, true), "text"));
    safety_list_ = add_file_list(card, inner, "safety_list");

    auto* sides = new QHBoxLayout();
    sides->setContentsMargins(40, 10, 40, 0);
    sides->addWidget(card);
    column->addLayout(sides);
    column->addStretch(1);
    // The lists are filled once here; later calls skip the rebuild when the files are the same.
    fill_list();
}

// An empty widget with a zero-margin vertical layout. show_files later casts that layout back to
// QVBoxLayout, so it must stay the list's only layout.
QWidget* BackupMixin::add_file_list(QWidget* card, QVBoxLayout* into, const char* name) {
    auto* list = new QWidget(card);
    list->setObjectName(QLatin1String(name));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    into->addWidget(list);
    return list;
}

void BackupMixin::show_files(QWidget* list, const std::vector<BackupFile>& files, const QString& empty_text) {
    auto* rows = static_cast<QVBoxLayout*>(list->layout());
    // Unchanged rows stay: the page is filled when built and again when first shown.
    QStringList shown;
    // Each file is keyed by name and size, for example "a.db|2048". A copy rewritten under the
    // same name with a different size counts as changed.
    for (const BackupFile& f : files) shown << f.name + QLatin1Char('|') + QString::number(f.size);
    // The rows->count() test matters on the first fill: with no files, both lists are empty and
    // equal, yet the "none" label has not been added.
    if (rows->count() > 0 && list->property("shown").toStringList() == shown) return;
    list->setProperty("shown", shown);
    while (QLayoutItem* item = rows->takeAt(0)) {
        // Uses deleteLater rather than delete because fill_list can run from a click on one of
        // these rows' restore buttons, and that button must outlive the click it is handling.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    if (files.empty()) {
        rows->addWidget(colored_label(list, empty_text, make_font(9), "text_muted"));
        return;
    }
    for (const BackupFile& f : files) {
        auto* row = new QWidget(list);
        row->setAccessibleName(f.name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(colored_label(row, QStringLiteral("  📄 ") + f.name, make_font(9), "text"), 1);
        line->addWidget(colored_label(row, size_text(f.size), make_font(9), "text_muted"));
        // The path is captured by value, so the button still works after `files` is gone.
        KButton* restore = make_btn(row, QStringLiteral("♻️ Khôi phục"), [this, path = f.path] { _restore_from(path); }, "warning", 10,
                                    FONT_TABLE());
        // Same rule as the card's buttons: restore is enabled only for an administrator at the
        // time the rows are built.
        restore->button()->setEnabled(is_admin());
        line->addWidget(restore);
        rows->addWidget(row);
    }
}

// Listed when the page is built, each time it is shown and after this page's own copies and
// restores; a merge or an import elsewhere may have added a safety copy.
void BackupMixin::fill_list() {
    if (!list_) return;  // not built yet: it lists when it is
    show_files(list_, list_backups(10), QStringLiteral("  Chưa có file backup nào"));
    show_files(safety_list_, list_safety_copies(10), QStringLiteral("  Chưa có bản an toàn nào"));
}

void BackupMixin::_do_backup_custom() {
    // The suggested name is "data_" plus today's date as yyyyMMdd, placed in the home folder; the
    // user may change both.
    const QString name = QStringLiteral("data_%1.db").arg(kova::today().toString(QStringLiteral("yyyyMMdd")));
    const QString path = dialogs().choose_save_file(QStringLiteral("Chọn nơi lưu file backup"),
                                                    QStringLiteral("Database files (*.db);;All files (*.*)"),
                                                    QDir::homePath() + QLatin1Char('/') + name);
    // An empty path means the dialog was cancelled, and nothing is copied.
    if (path.isEmpty()) return;
    try {
        // The copy gets the time it was made: it is the user's file, dated as the user expects.
        copy_store(get_db_path(), path, /*replace=*/true, /*keep_time=*/false);
    } catch (const std::exception& e) {
        // A failed copy stops here, so no status line or success message appears and the lists are
        // not refreshed.
        dialogs().error(QStringLiteral("Lỗi backup"), QStringLiteral("Không thể tạo backup!\n\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // The size is read from the written file, and the same text goes into the status line and the
    // message.
    const QString size = size_text(QFileInfo(path).size());
    status(*app_, QStringLiteral("💾 Đã backup: %1 (%2)").arg(QFileInfo(path).fileName(), size), "success");
    dialogs().info(QStringLiteral("✅ Backup thành công"),
                   QStringLiteral("Đã lưu backup tại:\n%1\n\nKích thước: %2").arg(path, size));
    // After the user's copy, app_->do_backup() runs. The lists are then refreshed, so anything new
    // in the listed folders shows up.
    app_->do_backup();
    fill_list();
}

void BackupMixin::_restore_chosen_file() {
    // The dialog starts in backup_dir(). Cancelling gives an empty path, and then nothing happens.
    const QString path = dialogs().choose_open_file(QStringLiteral("Chọn file dữ liệu cần khôi phục"),
                                                    QStringLiteral("Database files (*.db);;All files (*.*)"), backup_dir());
    if (!path.isEmpty()) _restore_from(path);
}

void BackupMixin::_restore_from(const QString& path) {
    // The role is checked here as well because the buttons' enabled state was fixed when the page
    // was built, and this method can also be reached through _restore_chosen_file.
    if (!is_admin()) {
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("⚠️ Chỉ Admin mới được khôi phục dữ liệu!"));
        return;
    }
    // copy_date gives the day the copy is from; that day appears in both the question and the
    // status line.
    const QString day = copy_date(path).toString(QStringLiteral("dd/MM/yyyy"));
    if (!dialogs().ask_yes_no(
            QStringLiteral("⚠️ Xác nhận"),
            QStringLiteral("Khôi phục dữ liệu từ bản sao ngày %1?\n%2\n\n"
                           "Mọi thay đổi sau bản sao này (kể cả các giao dịch hôm nay) sẽ mất khỏi dữ liệu đang dùng.\n"
                           "Dữ liệu hiện tại được lưu lại trước trong thư mục backups, để có thể lấy lại.")
                .arg(day, QFileInfo(path).fileName())))
        return;
    // restore_store returns where the data in use before the restore was saved, and that path is
    // shown in the final message.
    const QString safety = restore_store(path);
    // store_changed lets the app reload from the restored store. fill_list then lists the safety
    // copy that was just made.
    app_->store_changed();
    fill_list();
    // A copy from before the first password was chosen has none.
    ensure_admin_password(list_);
    status(*app_, QStringLiteral("♻️ Đã khôi phục dữ liệu ngày %1").arg(day), "success");
    dialogs().info(QStringLiteral("✅ Thành công"),
                   QStringLiteral("Đã khôi phục dữ liệu từ:\n%1\n\nDữ liệu trước khi khôi phục được lưu tại:\n%2").arg(path, safety));
}

}  // namespace kova::ui
