#include "ui/trading/sales.h"

#include <QApplication>
#include <QImage>
#include <QLayout>

#include "core/auth/auth.h"

#include "ui/trading/edit_dialog.h"
#include "ui/trading/sales_dialog.h"

namespace kova::ui {
namespace {

// Runs `then` once, after the first paint of anything in `window` has reached the screen, and
// goes away.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> then)
        : QObject(&window), window_(window), then_(std::move(then)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window_) {
            qApp->removeEventFilter(this);
            // Queued: it runs after this paint and the rest of the frame are on the screen.
            QMetaObject::invokeMethod(this, [this] {
                then_();
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> then_;
};

}  // namespace

void SalesMixin::register_operations(App& app) {
    app_ = &app;
    app.register_operation(QStringLiteral("_open_ban_popup"), [this] { _open_ban_popup(); });
    register_invoice_list(app, InvoiceKind::Sales, ban_page_,
                          [this](const QString& ma_hd) { _open_ban_edit_popup(ma_hd); });
    // The first sales dialog of a process used to take much longer than the next ones: the fonts
    // and fallbacks of its texts and emoji were looked up and their glyphs drawn for the first
    // time. That is paid once the main window is on the screen, while the cashier looks at it.
    new FirstPaintWatch(app, [this] { warm_up(); });
}

void SalesMixin::warm_up() {
    if (!can_access(CURRENT_USER(), QStringLiteral("ban"))) return;
    try {
        SalesDialog dlg(*app_, app_);
        if (dlg.layout()) dlg.layout()->activate();
        QImage canvas(dlg.size(), QImage::Format_ARGB32_Premultiplied);
        dlg.render(&canvas);
    } catch (const std::exception&) {
        // Only the speed of the first opening is at stake; the opening itself reports the failure.
    }
}

SalesDialog* open_sales_dialog(App& app) {
    auto* dlg = new SalesDialog(app, &app);
    dlg->show();
    dlg->activateWindow();
    dlg->barcode_field()->setFocus(Qt::OtherFocusReason);
    return dlg;
}

SalesDialog* open_sales_dialog_with(App& app, const QString& ma_sp) {
    SalesDialog* dlg = open_sales_dialog(app);
    dlg->take_product(ma_sp);
    return dlg;
}

SalesDialog* SalesMixin::_open_ban_popup() {
    popup_ = open_sales_dialog(*app_);
    return popup_;
}

InvoiceEditDialog* SalesMixin::_open_ban_edit_popup(const QString& ma_hd) {
    return open_invoice_edit_dialog(*app_, InvoiceKind::Sales, ma_hd);
}

}  // namespace kova::ui
