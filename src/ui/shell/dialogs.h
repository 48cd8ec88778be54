#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/common/errors.h"

class QFileDialog;
class QInputDialog;
class QMessageBox;
class QWidget;

namespace kova::ui {

// The one way to talk to the user through a modal box or a file chooser, and to hand a page or
// address to the web browser. Pages never call QMessageBox / QFileDialog / QDesktopServices
// themselves, so tests can swap in ScriptedDialogs and drive whole flows without a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void info(const QString& title, const QString& text) = 0;
    virtual void warning(const QString& title, const QString& text) = 0;
    virtual void error(const QString& title, const QString& text) = 0;
    // "Có" -> true, "Không" or closing the box -> false.
    virtual bool ask_yes_no(const QString& title, const QString& text) = 0;
    // The text typed (possibly empty) or nullopt when cancelled.
    virtual std::optional<QString> ask_text(const QString& title, const QString& prompt,
                                            const QString& initial = {}) = 0;
    // The same for a secret: every typed character shows as "●".
    virtual std::optional<QString> ask_password(const QString& title, const QString& prompt) = 0;
    // filter in Qt form, e.g. "CSV (*.csv);;Excel (*.xlsx)". Empty result: cancelled.
    virtual QString choose_open_file(const QString& title, const QString& filter,
                                     const QString& start_dir) = 0;
    // suggested_path: folder and proposed file name; its suffix is added when the user omits it.
    // Choosing an existing file asks before it is replaced. Empty result: cancelled.
    virtual QString choose_save_file(const QString& title, const QString& filter,
                                     const QString& suggested_path) = 0;
    // A local file path or an http(s)/file URL. False when nothing could open it.
    virtual bool open_in_browser(const QString& path_or_url) = 0;
};

// The process-wide implementation; the real Qt one unless another was installed.
Dialogs& dialogs();
// Installs an implementation (nullptr: back to the real one) and returns the previous one.
std::unique_ptr<Dialogs> set_dialogs(std::unique_ptr<Dialogs> impl);

// Runs a handler at the boundary to Qt's event loop; every button, key, shortcut and dialog
// confirmation goes through it. A refusal is shown with its own title and text in the box its
// severity asks for, a store failure as "Lỗi" with core's text for it, anything else as "Lỗi";
// nothing escapes, the window stays usable.
void guarded(const std::function<void()>& fn);
// What guarded() shows for a failure, for handlers that catch one and go on.
void show_failure(const std::exception& e);
void show_user_error(const UserError& e);

// The real dialogs, built on Qt's widgets with Vietnamese button texts and plain-text messages.
class QtDialogs : public Dialogs {
public:
    void info(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text) override;
    std::optional<QString> ask_text(const QString& title, const QString& prompt,
                                    const QString& initial = {}) override;
    std::optional<QString> ask_password(const QString& title, const QString& prompt) override;
    QString choose_open_file(const QString& title, const QString& filter,
                             const QString& start_dir) override;
    QString choose_save_file(const QString& title, const QString& filter,
                             const QString& suggested_path) override;
    bool open_in_browser(const QString& path_or_url) override;
};

// The boxes QtDialogs shows, built but not shown (the parent is the active window when nullptr).
enum class MessageKind { Info, Warning, Error, Question };
std::unique_ptr<QMessageBox> build_message_box(MessageKind kind, const QString& title,
                                               const QString& text, QWidget* parent = nullptr);
std::unique_ptr<QInputDialog> build_text_prompt(const QString& title, const QString& prompt,
                                                const QString& initial, QWidget* parent = nullptr);
std::unique_ptr<QFileDialog> build_file_dialog(bool save, const QString& title, const QString& filter,
                                               const QString& path, QWidget* parent = nullptr);
// The window a new modal box belongs to: the active modal dialog, else the active window.
QWidget* dialog_parent();

// Vietnamese texts for the few Qt-made strings users meet (file chooser, text field context menu,
// standard buttons); Qt ships no Vietnamese translation. Idempotent; QtDialogs installs it too.
void install_vietnamese_qt_texts();

}  // namespace kova::ui
