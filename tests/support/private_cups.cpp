/*
 * Starts and drives a private CUPS scheduler for print tests. get makes one instance per process
 * on its first call and keeps the reason a start failed, so later calls return nullptr at once
 * with that same reason. start checks for root and the needed programs, writes a configuration
 * into a new temporary folder, forks cupsd, waits for it to answer and adds the two queues. run
 * calls CUPS client tools with CUPS_SERVER set to the private socket, while pdfs and wait_new_pdf
 * watch the cups-pdf output folder for new files.
 */
#include "support/private_cups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kova::test {

namespace {

bool write(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

const char* const PDF_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

}  // namespace

PrivateCups* PrivateCups::get(QString* why_not) {
    static std::unique_ptr<PrivateCups> cups;
    static QString reason;
    // tried is set before start, so a failed start is not tried again within the process.
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto c = std::unique_ptr<PrivateCups>(new PrivateCups());
        if (c->start(&reason)) cups = std::move(c);
    }
    if (!cups && why_not) *why_not = reason;
    return cups.get();
}

bool PrivateCups::run(const QString& program, const QStringList& args, QString* output) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socket_);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A tool still running after 30 s counts as a failure, and output is left as it was.
    if (!p.waitForFinished(30000)) return false;
    if (output) *output = QString::fromUtf8(p.readAll());
    // Success needs a normal exit with code 0; output holds stdout and stderr merged.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PrivateCups::start(QString* why_not) {
    // cups-pdf, like every backend that is not world-executable, runs only under a root scheduler.
    if (geteuid() != 0) {
        *why_not = QStringLiteral("cupsd runs its cups-pdf backend only as root; the tests do not run as root");
        return false;
    }
    for (const char* needed : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf", PDF_PPD,
                               "/usr/bin/pdftotext"})
        if (!QFileInfo::exists(QString::fromLatin1(needed))) {
            *why_not = QStringLiteral("%1 is missing (packages cups, printer-driver-cups-pdf, poppler-utils)")
                           .arg(QString::fromLatin1(needed));
            return false;
        }
    char tmpl[] = "/tmp/kova-cups-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *why_not = QStringLiteral("no temporary folder");
        return false;
    }
    dir_ = QString::fromLocal8Bit(tmpl);
    // The filters run as the scheduler's "lp" user: the folder must be open to it.
    QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QDir d(dir_);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "ppd"}) d.mkpath(QString::fromLatin1(sub));
    ::chmod(d.filePath("tmp").toLocal8Bit().constData(), 01777);
    socket_ = d.filePath("cups.sock");
    // The scheduler listens only on the socket in the folder and lets any client administer it and
    // see any job, so the tests' lpadmin, cancel and cupsenable calls need no credentials.
    const QString conf = QStringLiteral(
        "Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n  SubscriptionPrivateAccess all\n"
        "  SubscriptionPrivateValues none\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(socket_);
    // cups-files.conf puts the scheduler's root, spool, cache, state, temp files and logs all
    // inside the temporary folder.
    const QString files = QStringLiteral(
        "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
        "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n")
                              .arg(dir_);
    if (!write(d.filePath("cupsd.conf"), conf) || !write(d.filePath("cups-files.conf"), files)) {
        *why_not = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }
    const QByteArray c = d.filePath("cupsd.conf").toLocal8Bit(), s = d.filePath("cups-files.conf").toLocal8Bit();
    // -f keeps cupsd in the foreground, so the forked pid is the scheduler itself and the
    // destructor's kill and waitpid reach it.
    const char* argv[] = {"cupsd", "-f", "-c", c.constData(), "-s", s.constData(), nullptr};
    // The scheduler dies with the test process, however that ends, and keeps off its output.
    const pid_t pid = fork();
    if (pid == 0) {
        // PR_SET_PDEATHSIG sends the child SIGTERM when the parent dies, which also covers a test
        // process that crashes before the destructor runs.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv("/usr/sbin/cupsd", const_cast<char**>(argv));
        _exit(127);
    }
    if (pid < 0) {
        *why_not = QStringLiteral("cupsd did not start");
        return false;
    }
    pid_ = pid;
    QDeadlineTimer deadline(15000);
    // lpstat -r is polled every 100 ms until it exits with 0, for up to 15 s.
    while (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")})) {
        if (deadline.hasExpired()) {
            *why_not = QStringLiteral("cupsd did not answer on %1").arg(socket_);
            return false;
        }
        QThread::msleep(100);
    }
    QString out;
    // The failing queue names a serial device that does not exist, and
    // printer-error-policy=stop-printer makes a failed job stop that queue.
    if (!run(QStringLiteral("lpadmin"), {"-p", pdf_queue(), "-E", "-v", "cups-pdf:/", "-P", QString::fromLatin1(PDF_PPD)},
             &out) ||
        !run(QStringLiteral("lpadmin"), {"-p", failing_queue(), "-E", "-v", "serial:/dev/kova-no-such-port?baud=9600",
                                         "-o", "printer-error-policy=stop-printer"},
             &out)) {
        *why_not = QStringLiteral("lpadmin failed: ") + out;
        return false;
    }
    // Exporting CUPS_SERVER points every CUPS client in this process at the private scheduler, not
    // only the tools run starts.
    qputenv("CUPS_SERVER", socket_.toLocal8Bit());
    const passwd* pw = getpwuid(geteuid());
    // The output folder is PDF under the running user's home; /root is used when there is no
    // passwd entry.
    pdf_dir_ = QDir(QString::fromLocal8Bit(pw ? pw->pw_dir : "/root")).filePath(QStringLiteral("PDF"));
    return true;
}

PrivateCups::~PrivateCups() {
    if (pid_ > 0) {
        ::kill(pid_t(pid_), SIGTERM);
        int status = 0;
        ::waitpid(pid_t(pid_), &status, 0);
    }
    // Only PDFs that wait_new_pdf handed out are removed; files already in the output folder stay.
    for (const QString& f : made_) QFile::remove(f);
    if (!dir_.isEmpty()) QDir(dir_).removeRecursively();
}

QStringList PrivateCups::pdfs() const {
    QStringList out;
    // With its time: job numbers start again with every scheduler, and cups-pdf names files by them.
    for (const QFileInfo& f : QDir(pdf_dir_).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        out << f.absoluteFilePath() + u'\t' + QString::number(f.lastModified().toMSecsSinceEpoch()) + u'\t' +
                   QString::number(f.size());
    return out;
}

QString PrivateCups::wait_new_pdf(const QStringList& before) const {
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        for (const QString& entry : pdfs()) {
            if (before.contains(entry)) continue;
            const QString f = entry.section(u'\t', 0, 0);
            // Recorded here, before the wait, so the file is removed at exit even when it never
            // completes.
            const_cast<PrivateCups*>(this)->made_ << f;
            // cups-pdf writes the file, then the job completes: wait for a whole PDF.
            QDeadlineTimer whole(20000);
            while (!whole.hasExpired()) {
                QFile file(f);
                if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF")) return f;
                QThread::msleep(100);
            }
            // After 20 s without a trailing %%EOF the path is returned anyway, even if the file is
            // still partial.
            return f;
        }
        QThread::msleep(100);
    }
    return {};
}

QString PrivateCups::received_text(const QString& pdf) const {
    static const QRegularExpression job(QStringLiteral("job_(\\d+)\\.pdf$"));
    const auto m = job.match(pdf);
    if (!m.hasMatch()) return {};
    // The job number, padded to five digits, names the spool file: job_42.pdf reads
    // spool/d00042-001.
    return pdf_text(QDir(dir_).filePath(QStringLiteral("spool/d%1-001").arg(m.captured(1).toInt(), 5, 10, QChar(u'0'))));
}

int PrivateCups::pdf_pages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(QString::fromUtf8(p.readAllStandardOutput()));
    // 0 when pdfinfo prints no Pages line, as for a missing or unreadable file.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString PrivateCups::pdf_text(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void PrivateCups::restart_queue(const QString& queue) const {
    run(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
    run(QStringLiteral("cupsenable"), {queue});
}

void PrivateCups::stop_queue(const QString& queue) const { run(QStringLiteral("cupsdisable"), {queue}); }

}  // namespace kova::test
