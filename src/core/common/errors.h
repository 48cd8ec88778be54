#pragma once
#include <QString>
#include <stdexcept>

namespace kova {

// A refusal the user must see: the exact title and text of the message box.
struct Refusal {
    QString title;
    QString text;
};

// Thrown by core when an operation is refused; the UI shows title and text as they are.
class UserError : public std::runtime_error {
public:
    UserError(QString title, QString text)
        : std::runtime_error(text.toStdString()), refusal_{std::move(title), std::move(text)} {}
    const Refusal& refusal() const { return refusal_; }
    const QString& title() const { return refusal_.title; }
    const QString& text() const { return refusal_.text; }

private:
    Refusal refusal_;
};

}  // namespace kova
