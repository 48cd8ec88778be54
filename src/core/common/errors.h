#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

namespace kova {

// Which message box a refusal belongs in.
enum class Severity { Info, Warning, Error };

// The box a title asks for when the thrower names none: "Trống", "Chưa chọn" and "Cảnh báo" are
// warnings, "✅…" is information, everything else ("Lỗi", "Không thể xóa", "⚠️ Vượt tồn kho", ...)
// an error.
inline Severity severity_for_title(const QString& title) {
    if (title == QStringLiteral("Trống") || title == QStringLiteral("Chưa chọn") || title == QStringLiteral("Cảnh báo"))
        return Severity::Warning;
    if (title.startsWith(QStringLiteral("✅"))) return Severity::Info;
    return Severity::Error;
}

// A refusal the user must see: the exact title and text of the message box, and its kind.
struct Refusal {
    QString title;
    QString text;
    Severity severity = Severity::Error;
};

// Thrown by core when an operation is refused; the UI shows title and text as they are, in the
// box of their severity.
class UserError : public std::runtime_error {
public:
    // The title is copied, not moved: argument order is unspecified and the severity reads it.
    UserError(const QString& title, QString text) : UserError(severity_for_title(title), title, std::move(text)) {}
    UserError(Severity severity, QString title, QString text)
        : std::runtime_error(text.toStdString()), refusal_{std::move(title), std::move(text), severity} {}
    const Refusal& refusal() const { return refusal_; }
    const QString& title() const { return refusal_.title; }
    const QString& text() const { return refusal_.text; }
    Severity severity() const { return refusal_.severity; }

private:
    Refusal refusal_;
};

// The store failed (busy or locked, a broken rule, an unreadable or unwritable file): "Lỗi" with
// a text that says what happened and SQLite's reason. Whatever the action had begun is rolled back.
class StoreError : public UserError {
public:
    explicit StoreError(QString text) : UserError(Severity::Error, QStringLiteral("Lỗi"), std::move(text)) {}
};

// The StoreError a store failure stands for, or nullopt when `e` is no store failure. Lets code
// that does not see SQLite's types (the UI's boundary) report one the same way core does.
std::optional<StoreError> as_store_error(const std::exception& e);

}  // namespace kova
