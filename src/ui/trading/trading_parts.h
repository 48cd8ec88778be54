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
