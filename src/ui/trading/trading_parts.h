#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/common/errors.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace kova::ui {

class App;

// The pieces the document dialogs (sales, purchase, edit, quotation) share.

// Runs a list or dashboard refresh after a posting; a failure (or a missing operation) only
// prints "[WARN] refresh {operation} failed: {error}".
void refresh_after_posting(App& app, const QString& operation);

// A modal dialog over `parent` that does not block its caller: shown with show(), deleted when
// closed. Return (also from a field, which lets it pass) runs on_return when set; Escape closes
// unless escape_closes is false.
class KeyDialog : public QDialog {
    Q_OBJECT
public:
    KeyDialog(QWidget* parent, const QString& title, const QString& object_name);
    std::function<void()> on_return;
    bool escape_closes = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A dialog that takes one amount (420×350): centred lines on top, the amount with its caption,
// a live line under it that live_line() recomputes at every change, "✅ Xác nhận" and "❌ Hủy";
// Return confirms. Subclasses add their lines, then the amount, in their constructor.
class AmountDialog : public KeyDialog {
    Q_OBJECT
public:
    QLineEdit* amount_field() const { return amount_; }
    QLabel* status_label() const { return status_; }
    // What the line under the amount reads for the typed text; nothing leaves it as it is.
    virtual std::optional<QString> live_line(const QString& typed) const = 0;
    virtual void _confirm() = 0;
    // Recomputes the line under the amount.
    void _calc();

protected:
    AmountDialog(QWidget* parent, const QString& title, const QString& object_name);
    QLabel* add_line(const QString& text, const QFont& font, const QString& color = {});
    void add_amount(const QString& caption, const QString& initial, const QString& first_line);

private:
    QVBoxLayout* col_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* status_ = nullptr;
};

// A plain label in a given font and colour ("#rrggbb"; empty keeps the inherited one).
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QString& color = {});

}  // namespace kova::ui
