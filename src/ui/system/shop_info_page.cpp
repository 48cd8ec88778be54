/*
 * Builds the shop-information page and saves what it edits: the invoice fields, the bank account
 * for transfers, the logo and the location of the data file. build_shop_info reads the stored info
 * once and creates one entry per FIELDS and BANK_FIELDS row. It keeps them in fields_ under their
 * store keys, which _save_shop_info later writes back under the same keys. The logo has two
 * states: stored_logo_path_ is what was saved, and _selected_logo_path is what the user picked or
 * cleared since; only a save joins them. _change_db_path switches the app to another data file,
 * and switches back when that file ends up without an administrator password.
 */
#include "ui/system/shop_info_page.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <span>

#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/logo.h"
#include "core/store/shop_info.h"
#include "core/store/store_copy.h"
#include "core/trading/vietqr.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/system/system_parts.h"

namespace kova::ui {
namespace {

// One form row: the store key it is saved under, its caption, its entry width in characters, and
// the value _reset_shop_info puts back.
struct FieldRow {
    const char* key;
    const char* caption;
    int width;
    const char* seeded;  // the value of a new store
};
// Rows appear on the page in this order, and _reset_shop_info walks this table only.
const FieldRow FIELDS[] = {
    {"ten_cua_hang", "Tên cửa hàng:", 50, "CỬA HÀNG KOVA"},
    {"dia_chi", "Địa chỉ:", 50, "123 Nguyễn Huệ, Q.1, TP.HCM"},
    {"dien_thoai", "Điện thoại:", 25, "0900 123 456"},
    {"email", "Email:", 30, ""},
    {"footer", "Footer HĐ:", 50, "Cảm ơn quý khách! Hẹn gặp lại."},
};
// The account that receives bank transfers; left alone by the reset.
const FieldRow BANK_FIELDS[] = {
    {SHOP_BANK_BIN_KEY, "Mã BIN ngân hàng:", 12, ""},
    {SHOP_BANK_ACCOUNT_KEY, "Số tài khoản:", 25, ""},
};


// Recolours a detail frame by swapping each occurrence of the primary colour's hex in its style
// sheet for the chosen colour's hex. With "primary" the sheet stays as it was, and so does a sheet
// that does not contain that hex.
QGroupBox* titled_frame(QWidget* parent, const QString& title, const QString& name, const char* color) {
    QGroupBox* box = make_detail_frame(parent, title, name);
    box->setStyleSheet(box->styleSheet().replace(color_hex("primary"), color_hex(color)));
    return box;
}

}  // namespace

void ShopInfoMixin::register_operations(App& app) {
    app_ = &app;
    app.register_operation(QStringLiteral("build_shop_info"), [this] { build_shop_info(); });
}

void ShopInfoMixin::build_shop_info() {
    QVBoxLayout* column = nullptr;
    // page_ is kept because _change_db_path needs it as the parent for the password prompt.
    page_ = make_page_container(app_->page_frame(QStringLiteral("shopinfo")), &column);
    QWidget* page = page_;
    column->addWidget(make_title(page, QStringLiteral("🏪 THÔNG TIN CỬA HÀNG")));
    column->addWidget(colored_label(page, QStringLiteral("Thông tin bên dưới sẽ hiển thị trên tất cả hóa đơn Nhập, Bán và khi in."),
                                   FONT_SMALL(), "text_muted"));

    // The stored values are read once here; later edits live only in the entries until a save.
    const auto info = get_shop_info();
    QGroupBox* details = titled_frame(page, QStringLiteral(" 📝 Thông tin cửa hàng "), "shop_fields_frame", "primary");
    const auto add_field = [&](QGroupBox* box, QGridLayout* into, int row, const FieldRow& f) {
        const QString caption = QString::fromUtf8(f.caption);
        StyledEntry* e = make_form_entry(box, caption, f.width);
        e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QLabel* label = make_form_label(box, caption);
        // Every caption is at least ten 'M' widths wide, so the entries of separate frames start
        // at the same place unless a caption is wider than that.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 10);
        add_form_pair(into, row, 0, label, e);
        const auto it = info.find(QString::fromLatin1(f.key));
        // A key missing from the stored info leaves the entry empty rather than filling in the
        // seeded value.
        e->setText(it == info.end() ? QString() : it->second);
        // fields_ is keyed by the store key, which is how the save and the reset find each entry.
        fields_[QString::fromLatin1(f.key)] = e;
    };
    // A frame of fields, one per row, with a hint under them.
    const auto field_frame = [&](QGroupBox* box, std::span<const FieldRow> rows, const QString& hint) {
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (const FieldRow& f : rows) add_field(box, grid, row++, f);
        // Column 1 holds the entries and takes all the spare width.
        grid->setColumnStretch(1, 1);
        // The hint goes on the row after the last field and spans both columns.
        grid->addWidget(colored_label(box, hint, FONT_SMALL(), "text_light", 600), row, 0, 1, 2);
        column->addWidget(box);
    };
    field_frame(details, FIELDS,
                QStringLiteral("💡 Mẹo: Bạn có thể dùng tên công ty, mã số thuế, hoặc bất kỳ thông tin nào muốn hiển thị "
                               "trên hóa đơn."));
    field_frame(titled_frame(page, QStringLiteral(" 🏦 Tài khoản nhận chuyển khoản (VietQR) "), "shop_bank_frame", "info"),
                BANK_FIELDS,
                QStringLiteral("💡 Mã BIN là 6 chữ số của ngân hàng (VD: Vietcombank 970436). Khi khách chọn chuyển khoản, "
                               "hộp thanh toán hiện mã VietQR đúng số tiền."));

    QGroupBox* logo = titled_frame(page, QStringLiteral(" 🖼️ Logo cửa hàng "), "shop_logo_frame", "primary");
    auto* logo_grid = new QGridLayout(logo);
    preview_ = new QLabel(logo);
    preview_->setObjectName("logo_preview");
    preview_->setAlignment(Qt::AlignCenter);
    // The preview box is twenty digit widths by six lines, plus 8 pixels each way, so it grows and
    // shrinks with the font.
    preview_->setFixedSize(preview_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20 + 8,
                           preview_->fontMetrics().lineSpacing() * 6 + 8);
    preview_->setStyleSheet(QStringLiteral("background: #ffffff; border: 1px solid %1;").arg(color_hex("border")));
    logo_grid->addWidget(preview_, 0, 0, 2, 1);
    logo_status_ = colored_label(logo, QString(), FONT_SMALL(), "text_muted", 400);
    logo_status_->setMinimumHeight(logo_status_->fontMetrics().lineSpacing() * 2);  // file name and hint
    logo_grid->addWidget(logo_status_, 0, 1, 1, 2);
    logo_grid->addWidget(make_btn(logo, QStringLiteral("📁 Chọn logo..."), [this] { _choose_logo(); }, "info", 14, FONT_TABLE()), 1, 1);
    logo_grid->addWidget(make_btn(logo, QStringLiteral("🗑️ Xóa logo"), [this] { _remove_logo(); }, "danger", 12, FONT_TABLE()), 1, 2);
    // Column 3 is empty and stretches, which keeps both buttons at their natural width.
    logo_grid->setColumnStretch(3, 1);
    logo_grid->addWidget(colored_label(logo,
                                      QStringLiteral("💡 Logo sẽ hiển thị trên Sidebar, Hóa đơn dialog và Hóa đơn in (HTML). "
                                                     "Định dạng PNG có nền trong suốt là tốt nhất. Kích thước khuyên dùng: "
                                                     "200x200px."),
                                      FONT_SMALL(), "text_light", 600),
                         2, 0, 1, 4);
    column->addWidget(logo);
    // With no stored logo_path the path is empty, and show_preview turns that into the
    // placeholder.
    stored_logo_path_ = info.count("logo_path") ? info.at("logo_path") : QString();
    show_preview(stored_logo_path_);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_btn(page, QStringLiteral("💾 Lưu thông tin"), [this] { _save_shop_info(); }, "success", 18));
    buttons->addWidget(make_btn(page, QStringLiteral("🔄 Reset mặc định"), [this] { _reset_shop_info(); }, "warning", 16));
    buttons->addStretch(1);
    column->addLayout(buttons);
    saved_label_ = colored_label(page, QString(), FONT_LABEL(), "success");
    // saved_label_ must exist before this call, which writes through it.
    set_saved_label(QStringLiteral("📌 Thông tin hiện tại đang được sử dụng trên hóa đơn."));
    column->addWidget(saved_label_);

    QGroupBox* store = titled_frame(page, QStringLiteral(" 📁 Đường dẫn dữ liệu (Database) "), "shop_db_frame", "info");
    auto* store_grid = new QGridLayout(store);
    // The entry is read-only, so the path changes only through _change_db_path, which rewrites the
    // entry.
    path_field_ = new QLineEdit(get_db_path(), store);
    path_field_->setReadOnly(true);
    path_field_->setFont(make_font(9));
    QLabel* path_caption = make_form_label(store, QStringLiteral("File dữ liệu hiện tại:"));
    store_grid->addWidget(link_caption(path_caption, path_field_), 0, 0);
    store_grid->addWidget(path_field_, 0, 1);
    store_grid->addWidget(make_btn(store, QStringLiteral("📁 Đổi đường dẫn..."), [this] { _change_db_path(); }, "info", 16), 0, 2);
    store_grid->setColumnStretch(1, 1);
    store_grid->addWidget(colored_label(store,
                                       QStringLiteral("💡 Đổi đường dẫn cho phép bạn lưu file .db ở bất kỳ đâu (ổ D, USB, cloud "
                                                      "sync...). Cần khởi động lại phần mềm sau khi đổi."),
                                       FONT_SMALL(), "text_light", 600),
                          1, 0, 1, 3);
    column->addWidget(store);
    column->addStretch(1);
}

void ShopInfoMixin::show_preview(const QString& path) {
    // Shows a message in place of an image. The accessible name follows the text so a screen
    // reader reads the message, and the text colour is set per message.
    const auto plain = [this](const QString& text, const char* color) {
        preview_->setPixmap(QPixmap());
        preview_->setText(text);
        preview_->setAccessibleName(text);
        preview_->setStyleSheet(QStringLiteral("background: #ffffff; border: 1px solid %1; color: %2;")
                                    .arg(color_hex("border"), color_hex(color)));
    };
    // An empty path, or one that no longer names a file, shows the placeholder rather than an
    // error.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        plain(QStringLiteral("🖼️\nChưa có logo"), "text_muted");
        return;
    }
    QImageReader reader(path);
    // Auto-transform applies the image's orientation metadata, so a rotated photo previews
    // upright.
    reader.setAutoTransform(true);
    // When fit_image gives nothing, the error text is shown; otherwise the preview shows what it
    // made of the image for a 120×80 box.
    const auto fitted = fit_image(reader.read(), QSize(120, 80));
    if (!fitted) {
        plain(QStringLiteral("⚠️ Lỗi đọc ảnh"), "danger");
        return;
    }
    // Clearing the text leaves only the image; the style sheet from the build or from the last
    // message stays as it is.
    preview_->setText(QString());
    preview_->setPixmap(QPixmap::fromImage(*fitted));
    preview_->setAccessibleName(QStringLiteral("Logo"));
}

void ShopInfoMixin::set_saved_label(const QString& text) { set_live_text(saved_label_, text); }

void ShopInfoMixin::_choose_logo() {
    const QString chosen = dialogs().choose_open_file(
        QStringLiteral("Chọn logo cửa hàng"),
        QStringLiteral("Hình ảnh (*.png *.jpg *.jpeg *.gif *.bmp);;PNG (*.png);;JPEG (*.jpg *.jpeg);;GIF (*.gif);;Tất cả (*.*)"),
        QDir::homePath());
    if (chosen.isEmpty()) return;
    // The result of import_logo, not the chosen file itself, is what is previewed and later saved.
    const QString logo = import_logo(chosen);
    show_preview(logo);
    set_live_text(logo_status_, QStringLiteral("✅ Đã chọn logo: %1\nNhấn 'Lưu thông tin' để áp dụng.")
                                    .arg(QFileInfo(chosen).fileName()));
    // Nothing is stored yet; _save_shop_info picks this value up.
    _selected_logo_path = logo;
}

void ShopInfoMixin::_remove_logo() {
    set_live_text(logo_status_, QStringLiteral("🗑️ Logo sẽ bị xóa khi nhấn 'Lưu thông tin'."));
    show_preview(QString());
    // Set to an empty string, not nullopt: this marks the logo as removed, so the next save writes
    // an empty logo_path instead of keeping stored_logo_path_.
    _selected_logo_path = QString();
}

void ShopInfoMixin::_save_shop_info() {
    std::map<QString, QString> info;
    // Every entry goes in, the bank ones included, under the keys it was built with.
    for (const auto& [key, field] : fields_) info[key] = field->text();
    // Checked before anything is written; stored as digits only.
    const QString bin_key = QString::fromLatin1(SHOP_BANK_BIN_KEY), account_key = QString::fromLatin1(SHOP_BANK_ACCOUNT_KEY);
    const BankAccount bank = checked_bank_account(info[bin_key], info[account_key]);
    info[bin_key] = bank.bin;
    info[account_key] = bank.account;
    // The checked values are written back into the entries, so the form shows exactly what is
    // stored.
    fields_.at(bin_key)->setText(bank.bin);
    fields_.at(account_key)->setText(bank.account);
    // nullopt means the logo was neither chosen nor removed since the last save, so the stored
    // path is kept. A removal gives an empty path here.
    info[QStringLiteral("logo_path")] = _selected_logo_path.value_or(stored_logo_path_);
    save_shop_info(info);
    // The stored path now follows what was written, so a later save without changes keeps it.
    stored_logo_path_ = info.at(QStringLiteral("logo_path"));
    const auto saved_at = [] {
        return QStringLiteral("✅ Đã lưu lúc %1").arg(kova::now().toString(QStringLiteral("HH:mm:ss dd/MM/yyyy")));
    };
    // The label is set once before the message and again after it, each time with the current
    // clock.
    set_saved_label(saved_at());
    dialogs().info(QStringLiteral("✅ Thành công"),
                   QStringLiteral("Đã lưu thông tin cửa hàng!\nThông tin sẽ hiển thị trên tất cả hóa đơn."));
    set_saved_label(saved_at());
    status(*app_, QStringLiteral("💾 Đã lưu thông tin cửa hàng"), "success");
}

void ShopInfoMixin::_reset_shop_info() {
    // Only FIELDS rows are reset to their seeded values. The bank entries and the logo keep what
    // they show, and nothing is stored until a save.
    for (const FieldRow& f : FIELDS) fields_.at(QString::fromLatin1(f.key))->setText(QString::fromUtf8(f.seeded));
    set_saved_label(QStringLiteral("🔄 Đã reset về mặc định. Nhấn 'Lưu' để áp dụng."));
    status(*app_, QStringLiteral("🔄 Đã reset thông tin cửa hàng về mặc định"), "info");
}

void ShopInfoMixin::_change_db_path() {
    const QString old_path = get_db_path();
    // The dialog suggests kova_data.db in the same folder as the current file.
    const QString chosen = dialogs().choose_save_file(QStringLiteral("Chọn vị trí lưu file dữ liệu"),
                                                      QStringLiteral("SQLite Database (*.db);;All files (*.*)"),
                                                      QFileInfo(old_path).absolutePath() + QStringLiteral("/kova_data.db"));
    if (chosen.isEmpty()) return;
    // Both paths are compared in absolute form, so choosing the current file by another route does
    // not offer a copy onto itself.
    const QString new_path = QFileInfo(chosen).absoluteFilePath();
    bool copy = false;
    // The copy is offered only when the current file exists and a different file was chosen;
    // otherwise copy stays false and the new file is used as found.
    if (QFileInfo(old_path).isFile() && new_path != QFileInfo(old_path).absoluteFilePath())
        copy = dialogs().ask_yes_no(QStringLiteral("Di chuyển dữ liệu?"),
                                    QStringLiteral("Bạn có muốn copy dữ liệu hiện tại sang file mới không?\n\nTừ: %1\nĐến: %2")
                                        .arg(old_path, new_path));
    // The switch and the app's refresh come before the password check, so ensure_admin_password
    // runs against the new store.
    move_store(new_path, copy);
    path_field_->setText(new_path);
    app_->store_changed();
    if (!ensure_admin_password(page_)) {
        // Nobody could log in to a store without an administrator password: stay where we were.
        move_store(old_path, false);
        // The entry and the app are switched back too. The move back passes copy=false, so the old
        // file is used as it was.
        path_field_->setText(old_path);
        app_->store_changed();
        dialogs().warning(QStringLiteral("Cảnh báo"),
                          QStringLiteral("⚠️ Chưa đặt mật khẩu admin cho file dữ liệu mới.\nPhần mềm vẫn dùng file:\n%1")
                              .arg(old_path));
        return;
    }
    // Reached only when the new store has an administrator password.
    status(*app_, QStringLiteral("📁 Đã chuyển sang: %1").arg(QFileInfo(new_path).fileName()), "success");
    dialogs().info(QStringLiteral("✅ Thành công"),
                   QStringLiteral("Đã chuyển dữ liệu sang:\n%1\n\nPhần mềm đang đọc/ghi từ file này.\nCấu hình lưu tại: %2")
                       .arg(new_path, get_config_file_path()));
}

}  // namespace kova::ui
