/*
 * Printing without dialogs. print_now checks the printer and then either writes the receipt raw to
 * a port or paints a page or labels through QPrinter. After that it polls the printer for up to
 * about 20 s to catch one that stops on the job. PrintQueue is a single queue object with one
 * worker thread: submit runs print_now there and posts the outcome back to the queue's own thread.
 * print_in_background shows status, submits, and on return marks the document printed and reports
 * the result; print_receipt first builds the request for a sale.
 */
#include "ui/printing/print_jobs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <optional>

#include "core/printing/escpos.h"
#include "core/printing/labels.h"
#include "core/printing/paper_page.h"
#include "core/trading/invoice_print.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/theme.h"

namespace kova::ui {

QStringList system_printers() { return QPrinterInfo::availablePrinterNames(); }

QString system_default_printer() { return QPrinterInfo::defaultPrinterName(); }

namespace {

QString stopped_text(const QString& printer) {
    return QStringLiteral("Máy in \"%1\" đang dừng: có thể đã tắt, mất kết nối, hết giấy hoặc kẹt giấy.\n"
                          "Kiểm tra máy in rồi bấm \"In lại\".")
        .arg(printer);
}

bool stopped(QPrinter::PrinterState s) { return s == QPrinter::Error || s == QPrinter::Aborted; }

// CUPS takes a job in a moment and prints it while the printer is busy; a printer that fails on it
// stops. Watched until the printer has been idle for a while after the job, at most ~20 s.
std::optional<QString> watch_printer(const QString& name) {
    // Polls every 200 ms, so the 20000 ms deadline allows at most about 100 polls, and 8 idle
    // polls in a row mean at least 1.6 s of idle.
    QDeadlineTimer deadline(20000);
    int idle_polls = 0;
    while (!deadline.hasExpired()) {
        QThread::msleep(200);
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // The printer was removed while it was being watched.
        if (info.isNull()) return QStringLiteral("Máy in \"%1\" vừa bị gỡ khỏi hệ thống.").arg(name);
        const QPrinter::PrinterState s = info.state();
        if (stopped(s)) return stopped_text(name);
        // Any state other than Idle resets the count, so only consecutive idle polls end the
        // watch.
        idle_polls = s == QPrinter::Idle ? idle_polls + 1 : 0;
        if (idle_polls >= 8) return std::nullopt;
    }
    // Running out of time counts as a failure even though the job may still print later from the
    // queue.
    return QStringLiteral("Máy in \"%1\" chưa in xong sau 20 giây: có thể mất kết nối hoặc hết giấy.\n"
                          "Lệnh in vẫn chờ trong hàng đợi của máy in.")
        .arg(name);
}

}  // namespace

PrintOutcome print_now(const PrintRequest& r) {
    PrintOutcome out;
    // Both helpers fill `out` and return a copy of it; out.printer is set before either is called,
    // so messages can name the printer.
    const auto fail = [&](const QString& why) {
        out.ok = false;
        out.message = QStringLiteral("❌ Chưa in được %1.\n%2\n\nĐơn hàng vẫn được lưu.").arg(r.what, why);
        return out;
    };
    const auto printed = [&] {
        out.ok = true;
        out.message = QStringLiteral("🖨️ Đã in %1 ra máy in %2 ✅").arg(r.what, out.printer);
        return out;
    };
    // A non-blank raw port wins over any system printer; an exception from print_raw_receipt
    // becomes a failure, and the printer is not watched afterwards.
    if (!r.raw_port.trimmed().isEmpty()) {
        out.printer = r.raw_port.trimmed();
        try {
            print_raw_receipt(r.html, r.paper, out.printer, r.open_drawer, r.copies);
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
        return printed();
    }
    // A blank printer name means the system default; if there is no default either, the job fails
    // before anything is sent.
    out.printer = r.printer.trimmed().isEmpty() ? system_default_printer() : r.printer.trimmed();
    if (out.printer.isEmpty())
        return fail(QStringLiteral("Máy tính chưa có máy in mặc định. Chọn máy in trong Hệ thống → 🖨️ Máy in."));
    const QPrinterInfo info = QPrinterInfo::printerInfo(out.printer);
    if (info.isNull())
        return fail(QStringLiteral("Không tìm thấy máy in \"%1\" trong hệ thống. Kiểm tra máy in đã được cài "
                                   "và bật, hoặc chọn máy in khác trong Hệ thống → 🖨️ Máy in.")
                        .arg(out.printer));
    // A printer that has already stopped is refused before the job is sent.
    if (stopped(info.state())) return fail(stopped_text(out.printer));

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(r.title);
    // For example, 0 copies becomes 1 and 150 becomes 99.
    printer.setCopyCount(std::clamp(r.copies, 1, 99));
    // Without labels the HTML is laid out as a paper page; with labels, the stock sets the page
    // layout.
    if (r.labels.empty()) {
        const PaperPage page(r.html, r.paper, r.layout_width_px);
        printer.setFullPage(false);
        printer.setPageLayout(page.layout());
        page.paint(printer);
    } else {
        // Labels are placed on the whole roll, edge to edge.
        printer.setFullPage(true);
        printer.setPageLayout(label_page_layout(r.stock));
        paint_labels(printer, r.labels, r.stock, r.shop_name);
    }
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return fail(QStringLiteral("Máy in \"%1\" không nhận lệnh in.").arg(out.printer));
    // Only after the watch ends cleanly does the job count as printed.
    if (const auto problem = watch_printer(out.printer)) return fail(*problem);
    return printed();
}

PrintQueue& PrintQueue::instance() {
    // The lambda runs only on the first call; every later call returns the same queue.
    static PrintQueue* queue = [] {
        auto* q = new PrintQueue();
        // Gone with the application, after the thread has finished the job in hand.
        q->setParent(QCoreApplication::instance());
        return q;
    }();
    return *queue;
}

// The worker is a plain QObject moved to the thread, so anything invoked on it runs there.
PrintQueue::PrintQueue() : thread_(new QThread()), worker_(new QObject()) {
    thread_->setObjectName(QStringLiteral("kova-print"));
    worker_->moveToThread(thread_);
    thread_->start();
}

PrintQueue::~PrintQueue() {
    thread_->quit();
    thread_->wait();
    // The thread's loop has ended, so a deleteLater there would never run: the worker goes here.
    delete worker_;
    delete thread_;
}

void PrintQueue::submit(const PrintRequest& request, std::function<void(const PrintOutcome&)> done) {
    // pending_ goes up here and down in the callback posted back to this queue's thread; for
    // example, 2 means two jobs not yet reported.
    ++pending_;
    // Queued to the single worker, so jobs run one at a time in the order submitted; the request
    // and callback are copied into the job.
    QMetaObject::invokeMethod(worker_, [this, request, done = std::move(done)] {
        const PrintOutcome outcome = print_now(request);
        // The outcome comes back as a queued call on the queue's own thread, where `done` then
        // runs.
        QMetaObject::invokeMethod(this, [this, outcome, done] {
            --pending_;
            if (done) done(outcome);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

}  // namespace kova::ui

namespace kova::ui {

void print_in_background(App& app, const PrintRequest& request) {
    app.set_status(QStringLiteral("🖨️ Đang in %1...").arg(request.what), color_hex("info"));
    // The App may be gone before the job ends; `where` is then null and the status update is
    // skipped.
    const QPointer<App> where(&app);
    // kind and ma_hd are copied out so the callback does not depend on the request outliving this
    // call.
    PrintQueue::instance().submit(request, [where, kind = request.kind, ma_hd = request.ma_hd](const PrintOutcome& o) {
        guarded([&] {
            if (o.ok && !ma_hd.isEmpty()) mark_printed(kind, ma_hd);
            // On failure only the first line goes on the status line; the full text appears in the
            // error box.
            if (where) where->set_status(o.ok ? o.message : o.message.section(u'\n', 0, 0),
                                         color_hex(o.ok ? "success" : "danger"));
            if (!o.ok) dialogs().error(QStringLiteral("Lỗi in"), o.message);
        });
    });
}

void print_receipt(App& app, const QString& ma_hd, bool at_sale) {
    const auto request = receipt_request(ma_hd, load_print_settings(), at_sale);
    // receipt_request returns nothing when the sale is not found, so nothing is queued.
    if (!request) {
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("❌ Không tìm thấy hóa đơn %1!").arg(ma_hd));
        return;
    }
    print_in_background(app, *request);
}

}  // namespace kova::ui
