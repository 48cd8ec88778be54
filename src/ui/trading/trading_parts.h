#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "core/common/errors.h"

class QLabel;
class QWidget;

namespace kova::ui {

class App;

// The pieces the document dialogs (sales, purchase, edit, quotation) share.

// Shows a refusal from core as the box its title calls for: "Trống", "Chưa chọn" and "Cảnh báo"
// are warnings, "✅…" is information, everything else ("Lỗi", "⚠️ Vượt tồn kho", ...) an error.
void show_refusal(const UserError& e);

// Runs a dialog handler: refusals as above, a store failure as "Lỗi" with its text, anything
// else through the common boundary. Nothing escapes into Qt's event loop.
void run_trading(const std::function<void()>& fn);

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

// A plain label in a given font and colour ("#rrggbb"; empty keeps the inherited one).
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QString& color = {});

}  // namespace kova::ui
