#pragma once
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <optional>

#include "core/update/update_rules.h"
#include "ui/shell/app.h"
#include "ui/update/update_client.h"
#include "ui/update/update_page.h"

class QPushButton;

namespace kova::ui {

// The start-up announcement of a newer build: modal, on top, 520×420, centred on the screen.
// Shown without a nested event loop; its buttons act and close it.
class UpdateAnnouncement : public QDialog {
    Q_OBJECT
public:
    UpdateAnnouncement(UpdateMixin& unit, const update::Manifest& manifest, long long current_build);
    QPushButton* auto_button() const { return auto_; }
    QPushButton* download_button() const { return download_; }
    QPushButton* later_button() const { return later_; }

private:
    QPushButton* auto_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* later_ = nullptr;
};

// The update checker: auto_check_update, check_update_background, build_capnhat,
// _on_check_update_click and _restart_app, with the kept manifest and the silent check's flag.
class UpdateMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    // Schedules check_update_background 3000 ms from now.
    void auto_check_update();
    // Silent: fetches the manifest and announces a whole-number build above the threshold whose
    // signature verifies, only to a user who may open the update page; one such check at a time.
    void check_update_background();
    void show_update_available(const update::Manifest& manifest);
    void on_check_update_click();
    // The page check's outcome, on the UI thread.
    void on_update_result(const update::Manifest& manifest);
    void on_update_error(const QString& failure);
    // Confirmation, then download, verification and installation. Refused while one runs.
    void start_auto_update(const update::Manifest& manifest);
    // Opens a package address in the browser, HTTPS (or this machine) only.
    void open_download(const QString& url);
    void restart_app();

    UpdatePage* page() const { return page_; }
    UpdateClient* client() const { return client_; }
    UpdateAnnouncement* announcement() const { return announcement_; }
    const std::optional<update::Manifest>& kept_manifest() const { return update_info_; }
    bool checking() const { return update_checking_; }
    App& app() const { return *app_; }

    static constexpr int AUTO_CHECK_DELAY_MS = 3000;

private:
    void on_install_finished(bool ok, const QString& detail, const InstallRequest& request);
    bool may_update() const;

    App* app_ = nullptr;
    UpdateClient* client_ = nullptr;
    QPointer<UpdatePage> page_;
    QPointer<UpdateAnnouncement> announcement_;
    std::optional<update::Manifest> update_info_;
    bool update_checking_ = false;
};

}  // namespace kova::ui
