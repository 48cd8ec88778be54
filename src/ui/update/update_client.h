#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "core/update/release.h"
#include "core/update/update_rules.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QProcess;
class QThread;
class QTimer;

namespace kova::ui {

// What an automatic update downloads and installs: the signed fields of the manifest.
using InstallRequest = update::Release;

// The update checker's network and installer work. Everything is asynchronous on the thread that
// owns the client (the UI thread): replies, the digest (computed on a worker thread and handed
// back) and the installer process report through queued signals and callbacks, so the window is
// only ever touched from its own thread and never waits.
class UpdateClient : public QObject {
    Q_OBJECT
public:
    explicit UpdateClient(QObject* parent = nullptr);
    ~UpdateClient() override;

    using ManifestDone = std::function<void(const update::Manifest&)>;
    using Failed = std::function<void(const QString&)>;
    // GET of the manifest (User-Agent, 10 s time-out, HTTPS or loopback only, also after a
    // redirect). Exactly one of the callbacks runs later, never from inside this call.
    void fetch_manifest(const QString& url, ManifestDone done, Failed failed);

    // Signature check, download (never more than the signed size), size and digest check, the
    // package's own name and version, then installation of `request`. False, and nothing starts,
    // while another one runs. Otherwise it ends with exactly one install_finished.
    bool start_install(const InstallRequest& request);
    bool installing() const { return job_ != nullptr; }

    // Tests shorten the installer's time-out.
    void set_install_timeout_ms(int ms) { install_timeout_ms_ = ms; }

signals:
    // The package file is created (empty) and the download begins.
    void download_started(const QString& path);
    void download_progress(int percent, qint64 received, qint64 total);
    void download_progress_unknown(qint64 received);
    void download_status(const QString& text);
    // ok: detail is the installed version; else the failure detail.
    void install_finished(bool ok, const QString& detail, const kova::ui::InstallRequest& request);

private:
    struct Job;
    QNetworkRequest make_request(const QUrl& url, int timeout_ms) const;
    // Lets a redirect go on only to an address that may be fetched; refusal is kept on the reply.
    void guard_redirects(QNetworkReply* reply);
    void on_download_data();
    void on_download_finished();
    void verify_package();
    void run_installer();
    void finish(bool ok, QString detail);

    QNetworkAccessManager* net_ = nullptr;
    std::unique_ptr<Job> job_;
    QPointer<QThread> digest_thread_;
    int install_timeout_ms_ = update::INSTALL_TIMEOUT_MS;
};

}  // namespace kova::ui
