/*
 * Fetches the update manifest, then downloads, verifies and installs a release package. Both
 * requests refuse redirects to addresses url_refusal rejects. Both also keep their own refusal on
 * the reply, and reply_failure reports it ahead of Qt's error. An installation is a single Job
 * held in job_: start_install checks the release, makes a private folder and starts the download.
 * on_download_data writes the body within the signed size, on_download_finished passes a complete
 * file to verify_package, and its worker thread checks digest and package data before
 * run_installer runs the installer under a timeout. Every path ends in finish, which drops the Job
 * and emits install_finished with the request.
 */
#include "ui/update/update_client.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <optional>

namespace kova::ui {

using namespace kova::update;

namespace {

// Name of the reply property that holds a refusal set just before abort(); abort alone would leave
// only OperationCanceledError.
const char* const REFUSAL = "kova_refusal";

// The reason a finished reply failed, or empty when it succeeded.
QString reply_failure(QNetworkReply* reply) {
    const QString refusal = reply->property(REFUSAL).toString();
    if (!refusal.isEmpty()) return refusal;
    // Qt reports a transfer timeout as OperationCanceledError; an abort of this code's own never
    // gets here, because its refusal is returned first.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("Hết thời gian chờ máy chủ (timeout): %1").arg(reply->url().toDisplayString());
    if (reply->error() != QNetworkReply::NoError) return reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply that carries no HTTP status reads as 0 and so counts as a failure too.
    if (status < 200 || status > 299) return QStringLiteral("Máy chủ trả về mã HTTP %1").arg(status);
    return {};
}

}  // namespace

// State of the single running installation, owned by job_ and destroyed in finish.
struct UpdateClient::Job {
    InstallRequest request;
    QString running_version;
    QString dir;
    QString path;
    QFile file;
    QPointer<QNetworkReply> reply;
    qint64 received = 0;
    qint64 total = -1;  // -1: not read yet; 0: the server did not say
    // Starts at -1 so the first percent computed is always emitted.
    int last_percent = -1;
    QPointer<QProcess> installer;
    // Set by the install timer so that finished() reports a timeout instead of the killed
    // installer's exit.
    bool timed_out = false;
};

UpdateClient::UpdateClient(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {}

UpdateClient::~UpdateClient() {
    // The digest thread only reads the file; let it end before the client goes.
    if (digest_thread_) digest_thread_->wait();
    // Disconnects so a reply or installer that outlives the client sends nothing to it.
    if (job_ && job_->reply) job_->reply->disconnect(this);
    if (job_ && job_->installer) job_->installer->disconnect(this);
}

QNetworkRequest UpdateClient::make_request(const QUrl& url, int timeout_ms) const {
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::UserAgentHeader, USER_AGENT);
    // The transfer timeout aborts when no data moves for that long, not after a total duration.
    req.setTransferTimeout(timeout_ms);
    // Each redirect waits for redirectAllowed, which guard_redirects sends only for accepted
    // addresses; at most 5 hops.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    return req;
}

void UpdateClient::guard_redirects(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        const QString refusal = url_refusal(to);
        if (refusal.isEmpty()) {
            emit reply->redirectAllowed();
            return;
        }
        reply->setProperty(REFUSAL, QStringLiteral("Máy chủ chuyển hướng sang địa chỉ bị từ chối.\n") + refusal);
        reply->abort();
    });
}

void UpdateClient::fetch_manifest(const QString& url, ManifestDone done, Failed failed) {
    const QUrl target(url);
    if (const QString refusal = url_refusal(target); !refusal.isEmpty()) {
        // Deferred to the event loop, so failed always runs after fetch_manifest has returned, as
        // a network failure would.
        QTimer::singleShot(0, this, [failed, refusal] { failed(refusal); });
        return;
    }
    QNetworkReply* reply = net_->get(make_request(target, MANIFEST_TIMEOUT_MS));
    guard_redirects(reply);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // Nothing reads the body before finished, so the buffered count is everything received so
        // far; past MANIFEST_MAX_BYTES the request stops.
        if (reply->bytesAvailable() > MANIFEST_MAX_BYTES) {
            reply->setProperty(REFUSAL, QStringLiteral("Manifest quá lớn"));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done, failed] {
        // Deferred deletion keeps the reply readable for the rest of this slot.
        reply->deleteLater();
        if (const QString failure = reply_failure(reply); !failure.isEmpty()) return failed(failure);
        update::Manifest manifest;
        try {
            // A parse_manifest exception becomes a failure carrying its message.
            manifest = parse_manifest(reply->readAll());
        } catch (const std::exception& e) {
            return failed(QString::fromUtf8(e.what()));
        }
        done(manifest);
    });
}

bool UpdateClient::start_install(const InstallRequest& request) {
    // Returns false only while a job already runs; every other outcome, failures included, arrives
    // through install_finished.
    if (job_) return false;
    job_ = std::make_unique<Job>();
    job_->request = request;

    // Refusals come before anything is written: nothing unsigned or older is ever fetched.
    QString refusal = release_refusal(request);
    if (refusal.isEmpty()) refusal = downgrade_refusal(request.build, current_build(), request.version);
    if (!refusal.isEmpty()) {
        // Deferred so install_finished never fires inside the caller's own call.
        QTimer::singleShot(0, this, [this, refusal] { finish(false, refusal); });
        return true;
    }

    // A folder of our own (mkdtemp: unique, owner-only) so nobody can plant or swap the package.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kova_update_XXXXXX"));
    // The folder must outlive this QTemporaryDir, which would otherwise delete it when the
    // function ends.
    dir.setAutoRemove(false);
    QString failure;
    if (!dir.isValid()) {
        failure = QStringLiteral("Không tạo được thư mục tạm: %1").arg(dir.errorString());
    } else {
        job_->dir = dir.path();
        QFile::setPermissions(job_->dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        job_->path = job_->dir + QLatin1Char('/') + package_file_name(request.version);
        job_->file.setFileName(job_->path);
        // NewOnly fails rather than reuse a file that already exists at that path.
        if (!job_->file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            failure = QStringLiteral("Không tạo được file %1: %2").arg(job_->path, job_->file.errorString());
    }
    if (!failure.isEmpty()) {
        // Removes the folder made above, if one was made, before reporting the failure.
        if (!job_->dir.isEmpty()) QDir().rmdir(job_->dir);
        QTimer::singleShot(0, this, [this, failure] { finish(false, failure); });
        return true;
    }

    // Read before the download starts, then handed to the package check on the worker thread.
    job_->running_version = running_package_version();
    emit download_started(job_->path);
    job_->reply = net_->get(make_request(QUrl(request.url), DOWNLOAD_TIMEOUT_MS));
    guard_redirects(job_->reply);
    connect(job_->reply, &QNetworkReply::readyRead, this, &UpdateClient::on_download_data);
    connect(job_->reply, &QNetworkReply::finished, this, &UpdateClient::on_download_finished);
    return true;
}

void UpdateClient::on_download_data() {
    Job& job = *job_;
    QNetworkReply* reply = job.reply;
    // The length header is read once, on the first data: a missing one becomes 0 (size unknown)
    // and a negative one is clamped to 0.
    if (job.total < 0) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        job.total = length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
        // A body announced larger than the signed size is not even started.
        if (job.total > *job.request.size) {
            reply->setProperty(REFUSAL, size_refusal(job.total, *job.request.size));
            reply->abort();
            return;
        }
    }
    // Reads in DOWNLOAD_BLOCK pieces until the reply's buffer is empty.
    QByteArray block(DOWNLOAD_BLOCK, Qt::Uninitialized);
    while (reply->bytesAvailable() > 0) {
        const qint64 n = reply->read(block.data(), block.size());
        if (n <= 0) break;
        // Checked before writing, so the file never grows past the signed size; with a size of
        // 1000, 900 bytes received and a 200-byte block, it aborts at 1100.
        if (job.received + n > *job.request.size) {
            reply->setProperty(REFUSAL, size_refusal(job.received + n, *job.request.size));
            reply->abort();
            return;
        }
        if (job.file.write(block.constData(), n) != n) {
            reply->setProperty(REFUSAL, QStringLiteral("Không ghi được file %1: %2").arg(job.path, job.file.errorString()));
            reply->abort();
            return;
        }
        job.received += n;
        // With a known total, progress goes out only when the percent changes; without one, the
        // byte count goes out after every block.
        if (job.total > 0) {
            const int percent = percent_of(job.received, job.total);
            if (percent != job.last_percent) {
                job.last_percent = percent;
                emit download_progress(percent, job.received, job.total);
            }
        } else {
            emit download_progress_unknown(job.received);
        }
    }
}

void UpdateClient::on_download_finished() {
    Job& job = *job_;
    QNetworkReply* reply = job.reply;
    reply->deleteLater();
    // Drained only after success; the drain may itself abort with a refusal, which reply_failure
    // then reports.
    if (reply->error() == QNetworkReply::NoError) on_download_data();  // whatever is still buffered
    job.file.close();
    QString failure = reply_failure(reply);
    // Even a clean transfer goes through size_refusal, which compares the bytes received with the
    // signed size.
    if (failure.isEmpty()) failure = size_refusal(job.received, *job.request.size);
    if (!failure.isEmpty()) {
        // A partial or oversized package is of no use to anyone.
        QFile::remove(job.path);
        QDir().rmdir(job.dir);
        return finish(false, failure);
    }
    verify_package();
}

void UpdateClient::verify_package() {
    emit download_status(QStringLiteral("🔐 Đang kiểm tra chữ ký..."));
    // The digest and the package's control data are read on a worker thread; it only reads the file.
    auto refusal = std::make_shared<QString>();
    // The thread gets copies of the path, request and running version and writes only the shared
    // refusal, so it touches nothing of the Job.
    QThread* thread = QThread::create([refusal, path = job_->path, request = job_->request, running = job_->running_version] {
        const std::optional<QString> digest = sha256_file(path);
        if (!digest) *refusal = QStringLiteral("Không đọc được file tải về: %1").arg(path);
        // Each check runs only while no refusal is set, so the first failure wins and *digest is
        // read only after the file was read.
        if (refusal->isEmpty()) *refusal = digest_refusal(request.sha256, *digest);
        if (refusal->isEmpty()) *refusal = package_refusal(read_package_control(path), request, running);
    });
    digest_thread_ = thread;
    // This handler runs in the client's thread, where the Job may be used again.
    connect(thread, &QThread::finished, this, [this, thread, refusal] {
        thread->deleteLater();
        Job& job = *job_;
        // Checked again now: another installation may have finished since this one began.
        if (refusal->isEmpty()) *refusal = downgrade_refusal(job.request.build, current_build(), job.request.version);
        if (!refusal->isEmpty()) {
            QFile::remove(job.path);
            QDir().rmdir(job.dir);
            return finish(false, *refusal);
        }
        run_installer();
    });
    thread->start();
}

void UpdateClient::run_installer() {
    emit download_status(QStringLiteral("🔧 Đang cài đặt... (yêu cầu mật khẩu sudo)"));
    const InstallCommand cmd = install_command(job_->path);
    // An empty program means no installer was found; cmd.missing says what was looked for.
    if (cmd.program.isEmpty())
        return finish(false, QStringLiteral("Không tìm thấy trình cài đặt (installer not found): %1").arg(cmd.missing));
    auto* process = new QProcess(this);
    job_->installer = process;
    process->setProgram(cmd.program);
    process->setArguments(cmd.arguments);
    // Parented to the process, so it is deleted along with it.
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, process, [this, process] {
        if (!job_) return;
        job_->timed_out = true;
        process->kill();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, cmd](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !job_) return;  // the others end in finished()
        process->deleteLater();
        finish(false, QStringLiteral("Không tìm thấy trình cài đặt (installer not found): %1\n%2")
                          .arg(cmd.program, process->errorString()));
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (!job_) return;
        // After the timer has fired, the killed process always reads as a timeout, whatever its
        // exit code.
        if (job_->timed_out) return finish(false, QStringLiteral("Cài đặt quá thời gian (timeout)"));
        const QByteArray err = process->readAllStandardError();
        const QByteArray out = process->readAllStandardOutput();
        // Success carries the installed version as its detail.
        if (status == QProcess::NormalExit && code == 0) return finish(true, job_->request.version);
        finish(false, installer_failure(err, out, code));
    });
    // Started before the process, so the timeout covers the whole run.
    timer->start(install_timeout_ms_);
    process->start(QIODevice::ReadOnly);
}

void UpdateClient::finish(bool ok, QString detail) {
    // Calls after the job has ended do nothing, so a late signal cannot report twice.
    if (!job_) return;
    // Copied first because reset destroys the Job; job_ is empty before the signal goes out, so a
    // handler may start a new installation.
    const InstallRequest request = job_->request;
    job_.reset();
    emit install_finished(ok, detail, request);
}

}  // namespace kova::ui
