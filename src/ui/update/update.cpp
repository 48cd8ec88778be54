/*
 * Shows the update announcement and runs the update feature from check to installation.
 * register_operations wires the UpdateClient's download and install signals to the page and the
 * status line, and registers the named operations. The start-up check runs check_update_background
 * after a delay. That fetches the manifest silently and, when its build is newer and its release
 * passes the rules, opens an UpdateAnnouncement once no modal dialog is open. The page's check
 * button goes through on_check_update_click to on_update_result or on_update_error, and
 * start_auto_update hands a release to the client, whose outcome comes back in
 * on_install_finished.
 */
#include "ui/update/update.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/auth.h"
#include "core/store/config.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/modal.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

using update::Manifest;

// ---------------------------------------------------------------- announcement

UpdateAnnouncement::UpdateAnnouncement(UpdateMixin& unit, const Manifest& m, long long current_build)
    : QDialog(unit.app().window()) {
    setObjectName("update_announcement");
    setWindowTitle(QStringLiteral("🆕 Cập nhật mới"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(520, 420);
    // Centres the fixed 520×420 box on the primary screen's whole geometry, not over the main
    // window; with no primary screen it keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - 520) / 2, area.y() + (area.height() - 420) / 2);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    column->addWidget(make_label(this, QStringLiteral("🆕 CẬP NHẬT MỚI"), make_font(18, true), color_hex("danger")),
                      0, Qt::AlignHCenter);
    column->addWidget(make_label(this,
                                 QStringLiteral("Phiên bản hiện tại: v%1 (build %2)  →  v%3 (build %4)")
                                     .arg(update::VERSION)
                                     .arg(current_build)
                                     .arg(m.version, m.build_text()),
                                 FONT_LABEL(), color_hex("text_light")),
                      0, Qt::AlignHCenter);

    auto* box = new QFrame(this);
    box->setObjectName("update_announcement_changes");
    box->setStyleSheet(QStringLiteral("QFrame#update_announcement_changes { background: %1; border: 1px solid %2; }")
                           .arg(color_hex("white"), color_hex("border")));
    auto* changes = new QVBoxLayout(box);
    changes->addWidget(make_label(box, QStringLiteral("📋 Thay đổi:"), FONT_SUBTITLE(), color_hex("text")));
    // One row per changelog line: a bullet, then a wrapping label that takes the rest of the width
    // (stretch 1).
    for (const QString& line : m.changelog) {
        auto* row = new QHBoxLayout();
        row->addWidget(make_label(box, QStringLiteral("•"), FONT_LABEL(), color_hex("primary")));
        QLabel* text = make_label(box, line, FONT_LABEL(), color_hex("text"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft);
        row->addWidget(text, 1);
        changes->addLayout(row);
    }
    // The stretch keeps a short changelog at the top of the box, while the box itself takes the
    // free height of the column (stretch 1).
    changes->addStretch(1);
    column->addWidget(box, 1);

    // The button actions run after this constructor has returned, and the dialog deletes itself on
    // close, so they hold the unit by pointer and the manifest by copy rather than anything of the
    // dialog.
    UpdateMixin* u = &unit;
    // Builds a button that stretches across the dialog, appends it under the changes box and
    // returns its QPushButton for the accessors.
    auto full_width = [&](const QString& text, std::function<void()> action, const QString& color, const QFont& font,
                          const QString& variant) {
        KButton* b = make_btn(this, text, std::move(action), color, 0, font, variant);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(b);
        return b->button();
    };
    auto_ = full_width(QStringLiteral("⚡ TỰ ĐỘNG CẬP NHẬT (khuyên dùng)"),
                       [this, u, m] {
                           // The dialog closes first. The system page opens, and its update
                           // sub-page opens 200 ms later. At 400 ms the code waits until no modal
                           // is open before start_auto_update asks its own question. Both timers
                           // are tied to the unit, so they do nothing once it is gone.
                           close();
                           App& app = u->app();
                           app.navigate_to(QStringLiteral("hethong"));
                           QTimer::singleShot(200, u, [u] { guarded([u] { u->app().on_settings_sub_click("capnhat"); }); });
                           QTimer::singleShot(400, u, [u, m] {
                               when_no_modal_open(u, [u, m] { guarded([u, m] { u->start_auto_update(m); }); });
                           });
                       },
                       "success", make_font(12, true), "filled");
    download_ = full_width(QStringLiteral("💾 Chỉ tải file .deb"),
                           [this, u, url = m.download_url] {
                               close();
                               // With no address in the manifest the button only closes the
                               // dialog; open_download still refuses any address url_refusal
                               // rejects.
                               if (!url.isEmpty()) u->open_download(url);
                           },
                           "primary", make_font(11), "filled");
    later_ = full_width(QStringLiteral("⏰ Để sau"),
                        [this, u, m] {
                            close();
                            // Records this build as skipped and leaves a hint on the status line
                            // instead of a dialog.
                            update::record_skipped_build(m.build_value());
                            u->app().set_status(QStringLiteral("💡 Có bản mới v%1, vào tab Cập Nhật để cài").arg(m.version),
                                                color_hex("warning"));
                        },
                        "text_light", make_font(10), "outlined");
    // A forced update leaves only the automatic button enabled.
    if (m.force_update) {
        download_->setEnabled(false);
        later_->setEnabled(false);
    }
}

// ---------------------------------------------------------------- feature unit

void UpdateMixin::register_operations(App& app) {
    // The other members use app_ and client_ without a null check, so this must run before any of
    // them.
    app_ = &app;
    client_ = new UpdateClient(this);
    // Each page update is skipped while no page exists; page_ is a QPointer, so a destroyed page
    // reads as null here.
    connect(client_, &UpdateClient::download_started, this, [this](const QString& path) {
        if (page_) page_->show_download_ui(path);
    });
    connect(client_, &UpdateClient::download_progress, this, [this](int percent, qint64 received, qint64 total) {
        if (page_) page_->update_download_progress(percent, received, total);
        app_->set_status(QStringLiteral("📥 Đang tải: %1%").arg(percent), color_hex("info"));
    });
    connect(client_, &UpdateClient::download_progress_unknown, this, [this](qint64 received) {
        if (page_) page_->update_download_progress_unknown(received);
    });
    connect(client_, &UpdateClient::download_status, this, [this](const QString& text) {
        if (page_) page_->update_download_status(text);
        app_->set_status(text, color_hex("info"));
    });
    connect(client_, &UpdateClient::install_finished, this, [this](bool ok, const QString& detail, const InstallRequest& r) {
        guarded([&] { on_install_finished(ok, detail, r); });
    });

    // The page is created only when this operation runs, and its pointer is kept so that later
    // results reach it.
    app.register_operation(QStringLiteral("build_capnhat"), [this, &app] { page_ = new UpdatePage(app, *this); });
    app.register_operation(QStringLiteral("auto_check_update"), [this] { auto_check_update(); });
    app.register_operation(QStringLiteral("check_update_background"), [this] { check_update_background(); });
    app.register_operation(QStringLiteral("_on_check_update_click"), [this] { on_check_update_click(); });
    app.register_operation(QStringLiteral("_restart_app"), [this] { restart_app(); });
}

bool UpdateMixin::may_update() const { return can_access(CURRENT_USER(), QStringLiteral("capnhat")); }

void UpdateMixin::auto_check_update() {
    // The timer is tied to this unit, so a unit destroyed within AUTO_CHECK_DELAY_MS runs no
    // check.
    QTimer::singleShot(AUTO_CHECK_DELAY_MS, this, [this] { check_update_background(); });
}

void UpdateMixin::check_update_background() {
    // Users who may not update are never told about updates.
    if (update_checking_ || !may_update()) return;
    // Set before the request and cleared in both callbacks, so a call while one check is in flight
    // returns at once.
    update_checking_ = true;
    client_->fetch_manifest(
        get_update_url(),
        [this](const Manifest& m) {
            update_checking_ = false;
            const auto build = m.build_number();
            // A manifest whose build number cannot be read is dropped, and any manifest kept from
            // earlier is forgotten too.
            if (!build) {
                update_info_.reset();
                return;
            }
            // Kept even when it is not announced, so the page and the install result can still use
            // it.
            update_info_ = m;
            try {
                // Only the maker's signed releases are announced unasked; the page still shows any manifest.
                if (*build <= update::get_effective_build() || !update::release_refusal(update::release_of(m)).isEmpty())
                    return;
            } catch (const std::exception&) {
                return;  // the silent check never speaks up about its own failures
            }
            // The reply comes whenever the network answers: the announcement waits until the user
            // is done with any dialog rather than take the counter's input away mid-sale.
            when_no_modal_open(this, [this, m] {
                try {
                    // Errors while building the announcement are swallowed, as the check's own
                    // are.
                    show_update_available(m);
                } catch (const std::exception&) {
                }
            });
        },
        [this](const QString&) {
            update_checking_ = false;
            update_info_.reset();
        });
}

void UpdateMixin::show_update_available(const Manifest& m) {
    // Checked again here because this runs later than the check that chose to announce.
    if (!may_update()) return;
    // Only one announcement at a time: the old one closes, and with delete-on-close its QPointer
    // empties.
    if (announcement_) announcement_->close();
    announcement_ = new UpdateAnnouncement(*this, m, update::current_build());
    announcement_->show();
    announcement_->raise();
}

void UpdateMixin::on_check_update_click() {
    if (page_) page_->show_checking();
    app_->set_status(QStringLiteral("🔍 Đang kiểm tra cập nhật..."), color_hex("info"));
    client_->fetch_manifest(
        get_update_url(),
        [this](const Manifest& m) { guarded([&] { on_update_result(m); }); },
        [this](const QString& failure) { guarded([&] { on_update_error(failure); }); });
}

void UpdateMixin::on_update_result(const Manifest& m) {
    // Unlike the silent check, this keeps any parsed manifest and compares build_value with
    // current_build alone, without the effective-build or release rules.
    update_info_ = m;
    const long long current = update::current_build();
    if (page_) page_->on_update_result(m, current);
    if (m.build_value() > current)
        app_->set_status(QStringLiteral("🆕 Có bản mới: v%1 (build %2)").arg(m.version, m.build_text()),
                         color_hex("warning"));
    else
        app_->set_status(QStringLiteral("✅ Đã là phiên bản mới nhất"), color_hex("success"));
}

void UpdateMixin::on_update_error(const QString& failure) {
    // A failed check forgets the kept manifest, so a later install result offers no download
    // address.
    update_info_.reset();
    if (page_) page_->on_update_error(failure);
    app_->set_status(QStringLiteral("❌ Không kết nối được máy chủ cập nhật"), color_hex("danger"));
}

void UpdateMixin::start_auto_update(const Manifest& m) {
    if (!may_update()) return;
    // Refused while the client reports an installation in progress, before the manifest is even
    // looked at.
    if (client_->installing()) {
        dialogs().warning(QStringLiteral("Cảnh báo"),
                          QStringLiteral("⏳ Một bản cập nhật đang được tải và cài đặt.\nVui lòng đợi cho xong."));
        return;
    }
    if (m.download_url.isEmpty()) {
        dialogs().error(QStringLiteral("❌ Lỗi"), QStringLiteral("Không có URL tải về!"));
        return;
    }
    // Returns on "No"; nothing has been downloaded at this point.
    if (!dialogs().ask_yes_no(QStringLiteral("⚡ Xác nhận cập nhật"),
                              QStringLiteral("Tiến hành tải và cài đặt bản v%1?\n\n"
                                             "🔐 Sau khi tải xong, hệ thống sẽ yêu cầu\n"
                                             "   mật khẩu sudo để cài đặt.\n\n"
                                             "⚠️  Ứng dụng sẽ khởi động lại sau khi cập nhật.")
                                  .arg(m.version)))
        return;
    app_->set_status(QStringLiteral("📥 Đang tải bản cập nhật v%1...").arg(m.version), color_hex("info"));
    // The outcome arrives later through install_finished, which register_operations routes to
    // on_install_finished.
    client_->start_install(update::release_of(m));
}

void UpdateMixin::on_install_finished(bool ok, const QString& detail, const InstallRequest& request) {
    if (ok) {
        // What was installed is what this run downloaded, whatever manifest a later check brought.
        update::record_installed(request.build, request.version);
        app_->set_status(QStringLiteral("✅ Đã cập nhật xong! Hãy khởi động lại app"), color_hex("success"));
    } else {
        app_->set_status(QStringLiteral("❌ Cập nhật thất bại"), color_hex("danger"));
    }
    // The page gets the kept manifest's download address, or an empty string when none is kept,
    // along with the outcome and its detail.
    if (page_) page_->show_install_result(ok, detail, update_info_ ? update_info_->download_url : QString());
}

void UpdateMixin::open_download(const QString& url) {
    // Addresses url_refusal rejects get an error dialog with its reason and never reach the
    // browser.
    if (const QString refusal = update::url_refusal(QUrl(url)); !refusal.isEmpty()) {
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("❌ ") + refusal);
        return;
    }
    dialogs().open_in_browser(url);
    app_->set_status(QStringLiteral("🔽 Đang mở trình duyệt tải bản cập nhật..."), color_hex("info"));
}

void UpdateMixin::restart_app() {
    if (!dialogs().ask_yes_no(QStringLiteral("🔄 Khởi động lại"),
                              QStringLiteral("Ứng dụng sẽ đóng và khởi động lại.\nTiếp tục?")))
        return;
    // Relaunches the same executable with the same arguments (mid(1) drops the program name),
    // detached, with its output and errors discarded.
    QProcess next;
    next.setProgram(QCoreApplication::applicationFilePath());
    next.setArguments(QCoreApplication::arguments().mid(1));
    next.setStandardOutputFile(QProcess::nullDevice());
    next.setStandardErrorFile(QProcess::nullDevice());
    // If the new process cannot start, this one keeps running and shows the reason.
    if (!next.startDetached()) {
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("Không thể khởi động lại:\n%1").arg(next.errorString()));
        return;
    }
    // This runs only after the new instance has started; then the window closes and the event loop
    // ends with code 0.
    app_->window()->close();
    QCoreApplication::exit(0);
}

}  // namespace kova::ui
