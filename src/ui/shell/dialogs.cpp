/*
 * Implements the process-wide dialog service and the Qt boxes behind it. One lazily created
 * Dialogs object is returned by dialogs() and can be swapped with set_dialogs; guarded and
 * show_failure turn caught exceptions into its info, warning or error boxes. QtDialogs gets each
 * box from the build_* helpers, which choose a visible parent, give buttons Vietnamese texts and
 * make labels plain text, then runs it modally through the modal.h helpers. A QTranslator filled
 * from a fixed table is installed once on the application, so strings made by Qt's own widgets
 * also appear in Vietnamese.
 */
#include "ui/shell/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>

#include "core/common/errors.h"
#include "ui/shell/modal.h"

namespace kova::ui {
namespace {

// The function-local static is the single slot: dialogs() fills it on demand, and set_dialogs
// swaps it.
std::unique_ptr<Dialogs>& current() {
    static std::unique_ptr<Dialogs> impl;
    return impl;
}

// Qt carries no Vietnamese catalogue; this covers the strings of Qt's own widgets that our users
// actually meet, keyed by (context, source text).
class VietnameseQtTexts : public QTranslator {
public:
    VietnameseQtTexts() {
        const auto add = [this](const char* ctx, const char* src, const char* vi) {
            // The key is context, a separator byte, then source text, the same layout translate()
            // builds. A lookup therefore hits only on an exact match of both, '&' mnemonics
            // included.
            table_.insert(QByteArray(ctx) + '\x04' + src, QString::fromUtf8(vi));
        };
        const char* fd = "QFileDialog";
        add(fd, "Look in:", "Thư mục:");
        add(fd, "File &name:", "Tên &tệp:");
        add(fd, "Files of type:", "Loại tệp:");
        add(fd, "&Open", "&Mở");
        add(fd, "&Save", "&Lưu");
        add(fd, "Open", "Mở");
        add(fd, "Save As", "Lưu thành");
        add(fd, "Cancel", "Hủy");
        add(fd, "&Choose", "&Chọn");
        add(fd, "Back", "Quay lại");
        add(fd, "Forward", "Tiến tới");
        add(fd, "Parent Directory", "Thư mục cha");
        add(fd, "Create New Folder", "Tạo thư mục mới");
        add(fd, "List View", "Dạng danh sách");
        add(fd, "Detail View", "Dạng chi tiết");
        add(fd, "&Rename", "Đổi &tên");
        add(fd, "&Delete", "&Xóa");
        add(fd, "Show &hidden files", "Hiện tệp ẩn");
        add(fd, "&New Folder", "Thư mục &mới");
        add(fd, "New Folder", "Thư mục mới");
        add(fd, "Recent Places", "Vị trí gần đây");
        add(fd, "Directory:", "Thư mục:");
        add(fd, "Find Directory", "Chọn thư mục");
        add(fd, "All Files (*)", "Tất cả tệp (*)");
        add(fd, "Are you sure you want to delete '%1'?", "Xóa '%1'?");
        add(fd, "Do you want to delete it anyway?", "Vẫn xóa?");
        add(fd, "My Computer", "Máy tính");
        add(fd, "Computer", "Máy tính");
        const char* fsm = "QFileSystemModel";
        add(fsm, "Name", "Tên");
        add(fsm, "Size", "Kích thước");
        add(fsm, "Type", "Loại");
        add(fsm, "Kind", "Loại");
        add(fsm, "Date Modified", "Ngày sửa");
        add(fsm, "My Computer", "Máy tính");
        add(fsm, "Computer", "Máy tính");
        // The edit-menu texts are registered under both contexts, so line edits and rich text
        // controls get the same words.
        for (const char* ctx : {"QLineEdit", "QWidgetTextControl"}) {
            add(ctx, "&Undo", "&Hoàn tác");
            add(ctx, "&Redo", "&Làm lại");
            add(ctx, "Cu&t", "Cắ&t");
            add(ctx, "&Copy", "&Sao chép");
            add(ctx, "&Paste", "&Dán");
            add(ctx, "Delete", "Xóa");
            add(ctx, "Select All", "Chọn tất cả");
        }
        const char* pt = "QPlatformTheme";
        add(pt, "OK", "OK");
        add(pt, "Cancel", "Hủy");
        add(pt, "&Yes", "&Có");
        add(pt, "&No", "&Không");
        add(pt, "Close", "Đóng");
        add(pt, "Save", "Lưu");
        add(pt, "Open", "Mở");
        add(pt, "Apply", "Áp dụng");
        add(pt, "Discard", "Bỏ");
        add(pt, "Reset", "Đặt lại");
        add(pt, "Help", "Trợ giúp");
    }
    // A QTranslator with nothing loaded reports itself empty; this override says the table has
    // entries.
    bool isEmpty() const override { return false; }
    // Disambiguation and plural count are ignored. An unknown key or a null pointer gives an empty
    // QString, which Qt treats as no translation and keeps its source text.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!context || !source) return {};
        return table_.value(QByteArray(context) + '\x04' + source);
    }

private:
    QHash<QByteArray, QString> table_;
};

// One source for the OK and cancel texts, shared by message boxes, text prompts and file choosers.
QString ok_text() { return QStringLiteral("OK"); }
QString cancel_text() { return QStringLiteral("Hủy"); }

// Returns 1 only when the clicked button has YesRole. Info, warning and error boxes hold just an
// AcceptRole OK, so they always give 0. Escape on a question picks "Không", NoRole, which also
// gives 0.
int run_message(MessageKind kind, const QString& title, const QString& text) {
    install_vietnamese_qt_texts();
    auto box = build_message_box(kind, title, text);
    int ignored = 0;
    if (!exec_survived(box, ignored)) return 0;  // gone with its window: no answer was given
    return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
}

}  // namespace

Dialogs& dialogs() {
    // Also recreates the Qt implementation after set_dialogs(nullptr) has emptied the slot.
    if (!current()) current() = std::make_unique<QtDialogs>();
    return *current();
}

std::unique_ptr<Dialogs> set_dialogs(std::unique_ptr<Dialogs> impl) {
    // The previous implementation is handed back; if the caller drops it, it is destroyed.
    std::unique_ptr<Dialogs> previous = std::move(current());
    current() = std::move(impl);
    return previous;
}

void show_user_error(const UserError& e) {
    switch (e.severity()) {
        case Severity::Info: dialogs().info(e.title(), e.text()); break;
        case Severity::Warning: dialogs().warning(e.title(), e.text()); break;
        case Severity::Error: dialogs().error(e.title(), e.text()); break;
    }
}

// Checked in order: a UserError keeps its own severity and texts, then as_store_error is given a
// chance to map the exception, and anything else shows "Lỗi" with what() decoded as UTF-8
// appended.
void show_failure(const std::exception& e) {
    if (const auto* refusal = dynamic_cast<const UserError*>(&e))
        show_user_error(*refusal);
    else if (const auto store = as_store_error(e))
        show_user_error(*store);
    else
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("❌ Đã xảy ra lỗi:\n") + QString::fromUtf8(e.what()));
}

// Nothing is rethrown. A throw that is not a std::exception gets a fixed message, because it
// carries no text.
void guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        show_failure(e);
    } catch (...) {
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("❌ Đã xảy ra lỗi không xác định."));
    }
}

// A window already closed may be waiting to be deleted: never a box's parent.
QWidget* dialog_parent() {
    // A visible modal dialog comes first, so a box raised from inside a dialog sits above it. With
    // no visible active window the result is null and the box becomes top-level.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

void install_vietnamese_qt_texts() {
    static VietnameseQtTexts* installed = nullptr;
    // The static pointer makes later calls no-ops. Without an application nothing is installed, so
    // a later call can still install it. The application object owns the translator through
    // setParent.
    if (installed || !QCoreApplication::instance()) return;
    installed = new VietnameseQtTexts;
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

std::unique_ptr<QMessageBox> build_message_box(MessageKind kind, const QString& title, const QString& text,
                                               QWidget* parent) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case MessageKind::Info: icon = QMessageBox::Information; break;
    case MessageKind::Warning: icon = QMessageBox::Warning; break;
    case MessageKind::Error: icon = QMessageBox::Critical; break;
    case MessageKind::Question: icon = QMessageBox::Question; break;
    }
    // The box starts with no buttons and they are added by hand, so their texts are Vietnamese and
    // their roles are known to run_message.
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::NoButton,
                                             parent ? parent : dialog_parent());
    // Names and notes from the store are shown as typed, never interpreted as markup.
    box->setTextFormat(Qt::PlainText);
    // Enter presses "Có". Escape or closing the box presses "Không", so ask_yes_no reads both as
    // false.
    if (kind == MessageKind::Question) {
        QPushButton* yes = box->addButton(QStringLiteral("Có"), QMessageBox::YesRole);
        QPushButton* no = box->addButton(QStringLiteral("Không"), QMessageBox::NoRole);
        box->setDefaultButton(yes);
        box->setEscapeButton(no);
    } else {
        // The single OK serves as both the default and the escape button, so Enter, Escape and
        // close all just dismiss the box.
        QPushButton* ok = box->addButton(ok_text(), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    return box;
}

std::unique_ptr<QInputDialog> build_text_prompt(const QString& title, const QString& prompt,
                                                const QString& initial, QWidget* parent) {
    auto dlg = std::make_unique<QInputDialog>(parent ? parent : dialog_parent());
    dlg->setWindowTitle(title);
    dlg->setInputMode(QInputDialog::TextInput);
    dlg->setLabelText(prompt);
    dlg->setTextValue(initial);
    dlg->setOkButtonText(ok_text());
    dlg->setCancelButtonText(cancel_text());
    // Only labels already present when the prompt is built are switched to plain text, so the
    // prompt shows as typed.
    for (QLabel* label : dlg->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    return dlg;
}

std::unique_ptr<QFileDialog> build_file_dialog(bool save, const QString& title, const QString& filter,
                                               const QString& path, QWidget* parent) {
    install_vietnamese_qt_texts();
    auto dlg = std::make_unique<QFileDialog>(parent ? parent : dialog_parent(), title);
    // Qt's own chooser: the same Vietnamese texts on every desktop.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    // Qt-style filters are split on ";;", so "CSV (*.csv);;Excel (*.xlsx)" gives two entries.
    if (!filter.isEmpty()) dlg->setNameFilters(filter.split(QStringLiteral(";;")));
    if (save) {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        // Asked through our own yes/no box, which speaks Vietnamese.
        dlg->setOption(QFileDialog::DontConfirmOverwrite);
        // An existing folder is opened as is. Any other path is treated as a file:
        // "out/report.csv" opens its absolute folder, proposes "report.csv" and makes "csv" the
        // suffix added when the user types none.
        const QFileInfo fi(path);
        if (!path.isEmpty()) {
            if (fi.isDir()) {
                dlg->setDirectory(fi.absoluteFilePath());
            } else {
                dlg->setDirectory(fi.absolutePath());
                dlg->selectFile(fi.fileName());
                dlg->setDefaultSuffix(fi.suffix());
            }
        }
        dlg->setLabelText(QFileDialog::Accept, QStringLiteral("Lưu"));
    } else {
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        dlg->setFileMode(QFileDialog::ExistingFile);
        // For opening, the path is used only as the starting folder.
        if (!path.isEmpty()) dlg->setDirectory(path);
        dlg->setLabelText(QFileDialog::Accept, QStringLiteral("Mở"));
    }
    dlg->setLabelText(QFileDialog::Reject, cancel_text());
    dlg->setLabelText(QFileDialog::LookIn, QStringLiteral("Thư mục:"));
    dlg->setLabelText(QFileDialog::FileName, QStringLiteral("Tên tệp:"));
    dlg->setLabelText(QFileDialog::FileType, QStringLiteral("Loại tệp:"));
    return dlg;
}

void QtDialogs::info(const QString& title, const QString& text) { run_message(MessageKind::Info, title, text); }
void QtDialogs::warning(const QString& title, const QString& text) {
    run_message(MessageKind::Warning, title, text);
}
void QtDialogs::error(const QString& title, const QString& text) { run_message(MessageKind::Error, title, text); }
bool QtDialogs::ask_yes_no(const QString& title, const QString& text) {
    return run_message(MessageKind::Question, title, text) != 0;
}

std::optional<QString> QtDialogs::ask_text(const QString& title, const QString& prompt, const QString& initial) {
    install_vietnamese_qt_texts();
    auto dlg = build_text_prompt(title, prompt, initial);
    if (!exec_accepted(dlg)) return std::nullopt;
    return dlg->textValue();
}

std::optional<QString> QtDialogs::ask_password(const QString& title, const QString& prompt) {
    install_vietnamese_qt_texts();
    auto dlg = build_text_prompt(title, prompt, QString());
    dlg->setTextEchoMode(QLineEdit::Password);
    // The stylesheet sets the mask character the header promises for every typed character.
    dlg->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));
    if (!exec_accepted(dlg)) return std::nullopt;
    return dlg->textValue();
}

QString QtDialogs::choose_open_file(const QString& title, const QString& filter, const QString& start_dir) {
    auto dlg = build_file_dialog(false, title, filter, start_dir);
    if (!exec_accepted(dlg) || dlg->selectedFiles().isEmpty()) return {};
    return dlg->selectedFiles().constFirst();
}

// Loops until the user cancels, picks a file that does not exist yet, or agrees to overwrite. A
// refusal reopens the chooser with the refused file proposed. The question goes through this
// object's ask_yes_no, not through dialogs().
QString QtDialogs::choose_save_file(const QString& title, const QString& filter, const QString& suggested_path) {
    QString proposal = suggested_path;
    for (;;) {
        auto dlg = build_file_dialog(true, title, filter, proposal);
        if (!exec_accepted(dlg) || dlg->selectedFiles().isEmpty()) return {};
        const QString chosen = dlg->selectedFiles().constFirst();
        const QFileInfo fi(chosen);
        if (!fi.exists()) return chosen;
        if (ask_yes_no(QStringLiteral("⚠️ Xác nhận"),
                       QStringLiteral("Tệp \"%1\" đã có.\nGhi đè lên tệp này?").arg(fi.fileName())))
            return chosen;
        proposal = chosen;
    }
}

// A path that exists on disk wins and becomes a file URL. Otherwise the text must parse strictly
// as an http, https or file URL; the scheme is compared in lower case, so "HTTP" passes. A missing
// relative path has no scheme and gives false. The result of openUrl is returned as is.
bool QtDialogs::open_in_browser(const QString& path_or_url) {
    if (path_or_url.trimmed().isEmpty()) return false;
    QUrl url;
    const QFileInfo fi(path_or_url);
    if (fi.exists()) {
        url = QUrl::fromLocalFile(fi.absoluteFilePath());
    } else {
        url = QUrl(path_or_url, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // Only pages and files: never hand arbitrary schemes to the desktop.
        if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "file")) return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace kova::ui
