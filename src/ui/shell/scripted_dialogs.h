#pragma once
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/shell/dialogs.h"

namespace kova::ui {

// A Dialogs for tests: records every call and answers questions, prompts and file choosers from
// queues filled beforehand. A question asked with an empty queue is recorded in `unexpected`,
// reported through `on_unexpected`, and answered "no" / cancel.
class ScriptedDialogs : public Dialogs {
public:
    struct Call {
        QString kind;    // "info", "warning", "error", "ask_yes_no", "ask_text", "ask_password", "open_file", "save_file", "browser"
        QString title;
        QString text;    // message, prompt, start folder / suggested path, or the path/URL opened
        QString detail;  // initial text of a prompt, filter of a file chooser
    };

    std::vector<Call> calls;
    std::deque<bool> yes_no_answers;
    std::deque<std::optional<QString>> text_answers;  // for ask_text and ask_password
    std::deque<QString> open_file_answers;
    std::deque<QString> save_file_answers;
    std::vector<QString> unexpected;  // one line per question that found its queue empty
    bool browser_result = true;       // what open_in_browser reports
    // Called for every unexpected question; tests set it to fail the test.
    std::function<void(const QString&)> on_unexpected;
    // Called as an info, warning or error box shows: a test looks at the window behind the box
    // as the user sees it then.
    std::function<void(const Call&)> on_message;

    ScriptedDialogs& answer_yes_no(bool yes) { yes_no_answers.push_back(yes); return *this; }
    ScriptedDialogs& answer_text(std::optional<QString> text) { text_answers.push_back(std::move(text)); return *this; }
    ScriptedDialogs& answer_open_file(const QString& path) { open_file_answers.push_back(path); return *this; }
    ScriptedDialogs& answer_save_file(const QString& path) { save_file_answers.push_back(path); return *this; }

    // Calls of one kind (all calls when kind is empty), in order.
    std::vector<Call> of_kind(const QString& kind) const;
    int count(const QString& kind) const;
    // The last call of that kind (any kind when empty), or nullptr.
    const Call* last(const QString& kind = {}) const;
    // The last call with that title, or nullptr (a timer's box may have come after it).
    const Call* last_titled(const QString& title) const;
    // Paths/URLs handed to open_in_browser, in order.
    std::vector<QString> browser_opens() const;
    // Forgets the recorded calls (answers still queued stay).
    void clear_calls() { calls.clear(); }

    void info(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text) override;
    std::optional<QString> ask_text(const QString& title, const QString& prompt,
                                    const QString& initial = {}) override;
    std::optional<QString> ask_password(const QString& title, const QString& prompt) override;
    QString choose_open_file(const QString& title, const QString& filter, const QString& start_dir) override;
    QString choose_save_file(const QString& title, const QString& filter,
                             const QString& suggested_path) override;
    bool open_in_browser(const QString& path_or_url) override;

private:
    void report_unexpected(const Call& call);
    void message(const QString& kind, const QString& title, const QString& text);
    // The next queued text answer, for the last recorded call.
    std::optional<QString> next_text();
};

// Installs a ScriptedDialogs for the lifetime of the scope and puts the previous one back.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;
    ScriptedDialogs* operator->() const { return scripted_; }
    ScriptedDialogs& operator*() const { return *scripted_; }

private:
    ScriptedDialogs* scripted_;
    std::unique_ptr<Dialogs> previous_;
};

}  // namespace kova::ui
