#pragma once
#include <QString>
#include <QStringList>

namespace kova::test {

// A CUPS scheduler of the tests' own: its configuration, spool, logs and socket in a temporary
// folder, with two queues: "kova_pdf" on the cups-pdf backend (the PDF goes to the cups-pdf output
// folder of the user running the tests) and "kova_hong" on a serial port that does not exist, so
// its jobs fail and the printer stops as a printer out of paper or unplugged does. CUPS_SERVER
// points this process at it. Started once per process on first use, stopped at exit.
class PrivateCups {
public:
    // The running scheduler, or nullptr with the reason it cannot run here in *why_not.
    static PrivateCups* get(QString* why_not);

    static QString pdf_queue() { return QStringLiteral("kova_pdf"); }
    static QString failing_queue() { return QStringLiteral("kova_hong"); }

    // The PDFs cups-pdf has written so far, each with its time and size.
    QStringList pdfs() const;
    // The first PDF that is not in `before`, once it is complete; '' after 60 s without one.
    QString wait_new_pdf(const QStringList& before) const;
    // The text of a PDF as pdftotext reads it (its layout kept).
    static QString pdf_text(const QString& path);
    static int pdf_pages(const QString& path);
    // The text of the document the scheduler received for the job that made this cups-pdf PDF
    // (kept in the spool). cups-pdf re-renders every job through Ghostscript, which drops the
    // fonts' Unicode maps, so its own PDF shows the print but no longer reads back as text.
    QString received_text(const QString& pdf) const;
    // Cancels the queue's jobs and starts it again.
    void restart_queue(const QString& queue) const;
    // Stops the queue as a printer switched off does.
    void stop_queue(const QString& queue) const;

    ~PrivateCups();

private:
    PrivateCups() = default;
    bool start(QString* why_not);
    bool run(const QString& program, const QStringList& args, QString* output = nullptr) const;

    QString dir_;
    QString socket_;
    QString pdf_dir_;
    long long pid_ = 0;
    QStringList made_;  // PDFs that were not there before: removed at exit
};

}  // namespace kova::test
