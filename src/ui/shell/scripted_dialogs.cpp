/*
 * Implements a Dialogs that answers from queues instead of showing windows. Every method first
 * appends a Call to `calls`, and the methods that take answers then pop the front of their queue.
 * An empty queue goes through report_unexpected and yields false, nullopt or an empty path. The
 * query methods scan `calls` forward or backward. ScopedScriptedDialogs installs an owned instance
 * through set_dialogs, keeps a raw pointer to it for tests, and reinstalls the previous Dialogs in
 * its destructor.
 */
#include "ui/shell/scripted_dialogs.h"

#include <QDebug>

namespace kova::ui {

std::vector<ScriptedDialogs::Call> ScriptedDialogs::of_kind(const QString& kind) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (kind.isEmpty() || c.kind == kind) out.push_back(c);
    return out;
}

// Counts by building the filtered copy.
int ScriptedDialogs::count(const QString& kind) const { return int(of_kind(kind).size()); }

const ScriptedDialogs::Call* ScriptedDialogs::last(const QString& kind) const {
    // Searching from the end returns the most recent match. The pointer points into `calls`, so a
    // later recorded call or clear_calls may invalidate it.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (kind.isEmpty() || it->kind == kind) return &*it;
    return nullptr;
}

const ScriptedDialogs::Call* ScriptedDialogs::last_titled(const QString& title) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->title == title) return &*it;
    return nullptr;
}

std::vector<QString> ScriptedDialogs::browser_opens() const {
    std::vector<QString> out;
    for (const Call& c : calls)
        if (c.kind == "browser") out.push_back(c.text);
    return out;
}

void ScriptedDialogs::report_unexpected(const Call& call) {
    const QString line = QStringLiteral("unanswered %1: %2 | %3").arg(call.kind, call.title, call.text);
    unexpected.push_back(line);
    // Without a handler, the line is logged as a Qt warning and the false or empty answer is still
    // returned.
    if (on_unexpected)
        on_unexpected(line);
    else
        qWarning().noquote() << "ScriptedDialogs:" << line;
}

void ScriptedDialogs::message(const QString& kind, const QString& title, const QString& text) {
    // Messages take no answer, so they are only recorded and never reported as unexpected.
    calls.push_back({kind, title, text, {}});
    // on_message sees the call just recorded while the caller is still inside info, warning or
    // error.
    if (on_message) on_message(calls.back());
}
void ScriptedDialogs::info(const QString& title, const QString& text) { message("info", title, text); }
void ScriptedDialogs::warning(const QString& title, const QString& text) { message("warning", title, text); }
void ScriptedDialogs::error(const QString& title, const QString& text) { message("error", title, text); }

bool ScriptedDialogs::ask_yes_no(const QString& title, const QString& text) {
    calls.push_back({"ask_yes_no", title, text, {}});
    if (yes_no_answers.empty()) {
        report_unexpected(calls.back());
        // An empty queue is answered as "no".
        return false;
    }
    const bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::ask_text(const QString& title, const QString& prompt,
                                                 const QString& initial) {
    calls.push_back({"ask_text", title, prompt, initial});
    return next_text();
}

std::optional<QString> ScriptedDialogs::ask_password(const QString& title, const QString& prompt) {
    calls.push_back({"ask_password", title, prompt, {}});
    return next_text();
}

std::optional<QString> ScriptedDialogs::next_text() {
    if (text_answers.empty()) {
        report_unexpected(calls.back());
        return std::nullopt;
    }
    // A queued nullopt is a scripted cancel: the caller gets the same result as from an empty
    // queue, but nothing is reported.
    std::optional<QString> answer = text_answers.front();
    text_answers.pop_front();
    return answer;
}

QString ScriptedDialogs::choose_open_file(const QString& title, const QString& filter, const QString& start_dir) {
    // The start folder is stored in text and the filter in detail, matching the field meanings
    // documented on Call.
    calls.push_back({"open_file", title, start_dir, filter});
    if (open_file_answers.empty()) {
        report_unexpected(calls.back());
        // The caller receives an empty path, as it would for a cancelled chooser.
        return {};
    }
    const QString answer = open_file_answers.front();
    open_file_answers.pop_front();
    return answer;
}

QString ScriptedDialogs::choose_save_file(const QString& title, const QString& filter,
                                          const QString& suggested_path) {
    calls.push_back({"save_file", title, suggested_path, filter});
    if (save_file_answers.empty()) {
        report_unexpected(calls.back());
        return {};
    }
    const QString answer = save_file_answers.front();
    save_file_answers.pop_front();
    return answer;
}

bool ScriptedDialogs::open_in_browser(const QString& path_or_url) {
    calls.push_back({"browser", {}, path_or_url, {}});
    // There is no queue here: every open reports the same browser_result.
    return browser_result;
}

ScopedScriptedDialogs::ScopedScriptedDialogs() {
    // The raw pointer is taken before ownership moves into set_dialogs, so tests can still reach
    // the instance once it is installed.
    auto owned = std::make_unique<ScriptedDialogs>();
    scripted_ = owned.get();
    // set_dialogs hands back the Dialogs installed before, which is kept until the destructor puts
    // it back.
    previous_ = set_dialogs(std::move(owned));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() { set_dialogs(std::move(previous_)); }

}  // namespace kova::ui
