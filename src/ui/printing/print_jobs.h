#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/printing/print_documents.h"

class QThread;

namespace kova::ui {

class App;

// The system's printers (CUPS) by name, and the system's default ('' when there is none).
QStringList system_printers();
QString system_default_printer();

struct PrintOutcome {
    bool ok = false;
    QString printer;  // the printer it went to (the default's own name)
    QString message;  // success: "🖨️ Đã gửi … tới máy in …"; failure: what the cashier reads and does
};

// Prints one request now on the calling thread, without a dialog: the printer must be known to
// the system and not stopped (offline, out of paper, disabled); after the job is handed over the
// printer is watched until it has taken it, so a printer that stops on it is reported too.
// Never throws.
PrintOutcome print_now(const kova::PrintRequest& request);

// Printing in the background: one job after another on a thread of their own, so the counter
// never waits for a printer. Each outcome is handed to its callback on the UI thread.
class PrintQueue : public QObject {
    Q_OBJECT
public:
    static PrintQueue& instance();
    ~PrintQueue() override;

    // Returns at once.
    void submit(const PrintRequest& request, std::function<void(const PrintOutcome&)> done);
    // Jobs submitted and not yet reported back.
    int pending() const { return pending_; }

private:
    PrintQueue();
    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;
    int pending_ = 0;
};

// Hands the request to the queue and reports back: success on the status line (and the document
// marked printed), a failure on the status line and as a "Lỗi in" box. The sale is saved before;
// nothing here touches it.
void print_in_background(App& app, const PrintRequest& request);
// The sale's receipt on the receipt printer set on this computer, in the background; a sale that
// no longer exists is said as "Lỗi". at_sale: printed as the sale is paid (a raw printer opens the
// cash drawer when cash was taken), not a reprint.
void print_receipt(App& app, const QString& ma_hd, bool at_sale = false);

}  // namespace kova::ui
