/*
 * Exercises the update page and the silent start-up update check against a loopback server that
 * serves signed manifests and package files. Each test gets a temporary home whose config points
 * the update address at that server. It also gets a fresh signing key accepted as an extra trusted
 * key, and an App built after logging in an admin. Tests serve a manifest, run the page check or
 * the silent check, and drive downloads into a script set as the installer program, which writes
 * its arguments to a marker file. The key and installer hooks are process-wide, so TearDown clears
 * them once the App is gone.
 */
#include <QDialog>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>

#include "core/auth/auth.h"
#include "core/store/schema.h"
#include "core/update/update_rules.h"
#include "support/loopback_server.h"
#include "support/release_fixture.h"
#include "support/strict_dialogs.h"
#include "support/temp_home.h"
#include "ui/shell/app.h"
#include "ui/shell/theme.h"
#include "ui/update/update.h"

namespace kova::ui {
namespace {

using test::LoopbackServer;
using test::make_deb;
using test::SigningKey;
using ordered_json = nlohmann::ordered_json;

// The downloaded file keeps this path's file name, and the signature covers that name.
const QString MANIFEST = QStringLiteral("/file/version.json");
const QString PACKAGE = QStringLiteral("/file/kova_5.1_amd64.deb");
// In the signature tests this path serves the same body, so any fetch of it would show in its hit
// count; none may happen.
const QString OTHER_PACKAGE = QStringLiteral("/file/kova_5.1-2_amd64.deb");

// The package the signed manifests below announce: KOVA 5.1, build 2.
QByteArray package_bytes(int payload) { return make_deb("kova", "5.1-2", payload); }
// Returns the lowercase hex SHA-256. Manifests carry the digest uppercased, so the client has to
// compare digests without regard to case.
QString digest_of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Every text shown in a widget tree, for "does the user see this" checks.
QStringList texts_in(const QWidget* root) {
    QStringList out;
    // isHidden looks only at the widget's own flag, so a child that is not itself hidden counts
    // even when its parent is hidden.
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (!l->isHidden()) out << l->text();
    for (const QPushButton* b : root->findChildren<QPushButton*>())
        if (!b->isHidden()) out << b->text();
    return out;
}
// Deletes what was handed to deleteLater (closed dialogs, replaced cards).
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
bool shows(const QWidget* root, const QString& text) { return texts_in(root).contains(text); }
// Returns the first button that has exactly this text and is not hidden, or nullptr when none
// matches.
QPushButton* button(const QWidget* root, const QString& text) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text && !b->isHidden()) return b;
    return nullptr;
}

class UpdateTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // The server is made first because the config written next needs its address.
        server_ = std::make_unique<LoopbackServer>();
        write_file(".kova_config.json", QStringLiteral(R"({"update_url": "%1"})").arg(server_->url(MANIFEST)).toUtf8());
        init_database();
        // The test's own key stands in for the maker's; nobody outside the process can add one.
        update::set_extra_update_key_for_tests(key_.public_key);
        stand_in_dir_ = std::make_unique<QTemporaryDir>();
        // The installer script writes here, and the file's presence is how tests tell that an
        // installation was attempted.
        marker_ = stand_in_dir_->filePath("installer_ran");
        login({1, "admin", "Quản trị viên", "admin", "all"});
    }
    void TearDown() override {
        // Deferred deletes run before and after the App goes, so widgets handed to deleteLater are
        // freed before the hooks and the server are torn down.
        settle();
        app_.reset();
        settle();
        // Both hooks are process-wide settings; clearing them keeps one test's installer and key
        // out of the next test.
        update::set_installer_program_for_tests({});
        update::set_extra_update_key_for_tests({});
        CURRENT_USER().reset();
        // Set through download_started; tests that already removed the folder clear package_dir_
        // first.
        if (!package_dir_.isEmpty()) QDir(package_dir_).removeRecursively();
        server_.reset();
        TempHomeTest::TearDown();
    }

    void login(const User& user) {
        // The old App is destroyed and its deferred deletes are run before CURRENT_USER changes,
        // so the new App is built only for the new user.
        app_.reset();
        settle();
        CURRENT_USER() = user;
        app_ = std::make_unique<App>();
        app_->build_after_login();
        unit_ = app_->unit<UpdateMixin>();
        ASSERT_NE(unit_, nullptr);
        // Built as when first shown; nullptr for a user who may not open the page.
        page_ = app_->page_as<UpdatePage>("capnhat");
        if (can_access(user, "capnhat")) {
            ASSERT_NE(page_, nullptr);
        }
        // The client belongs to the new App, so this connection is made again at each login. It
        // records where each download goes, for the file checks and for cleanup.
        QObject::connect(unit_->client(), &UpdateClient::download_started, unit_->client(), [this](const QString& path) {
            package_path_ = path;
            package_dir_ = QFileInfo(path).path();
        });
    }

    void serve_manifest(const QByteArray& json) { server_->set(MANIFEST, 200, json); }
    // A manifest of version 5.1 announcing `bytes` at PACKAGE, signed with `key` (the test's
    // trusted key unless another is given) over its version, build, file name, size and digest.
    ordered_json manifest_json(int build, const QByteArray& bytes, bool with_digest = true, bool force = false,
                               const SigningKey* key = nullptr) {
        // The changelog gives the page and the announcement text to show, and download_url lets
        // the client fetch PACKAGE. size is the byte count of `bytes`.
        ordered_json m = {{"version", "5.1"},
                          {"build", build},
                          {"changelog", {"Sửa lỗi in", "Nhanh hơn"}},
                          {"download_url", server_->url(PACKAGE).toStdString()},
                          {"size", bytes.size()}};
        if (with_digest) m["sha256"] = digest_of(bytes).toUpper().toStdString();
        if (force) m["force_update"] = true;
        return sign(m, key);
    }
    ordered_json sign(ordered_json m, const SigningKey* key = nullptr) {
        // Signs what the client will read: the manifest is parsed back and reduced by release_of
        // before signing. A later change to a signed field therefore breaks the signature unless
        // sign runs again, as it does in the no-size case.
        m["signature"] = (key ? *key : key_).sign(update::release_of(update::parse_manifest(dump(m)))).toStdString();
        return m;
    }
    static QByteArray dump(const ordered_json& m) { return QByteArray::fromStdString(m.dump()); }
    QByteArray manifest_for(int build, const QByteArray& bytes, bool with_digest = true, bool force = false) {
        return dump(manifest_json(build, bytes, with_digest, force));
    }
    // A stand-in for pkexec: records its arguments, prints `err` on standard error and exits with `code`.
    void stand_in_installer(int code = 0, const QByteArray& err = {}, int sleep_s = 0) {
        const QString script = stand_in_dir_->filePath("pkexec");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each argument goes on its own line of the marker, so installer_args can split them back
        // into a list.
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker_.toUtf8() + "'\n");
        if (sleep_s) f.write("sleep " + QByteArray::number(sleep_s) + "\n");
        if (!err.isEmpty()) f.write("echo '" + err + "' >&2\n");
        f.write("exit " + QByteArray::number(code) + "\n");
        f.close();
        // Sets owner-only read, write and execute; without the execute bit the script could not be
        // started.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        update::set_installer_program_for_tests(script);
    }
    bool installer_ran() const { return QFile::exists(marker_); }
    QStringList installer_args() const {
        QFile f(marker_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece after the last newline. A missing or unreadable
        // marker gives an empty list.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    void page_check() {
        unit_->on_check_update_click();
        // The progress line hides when a check ends, whether it succeeded or failed; 10 s bounds a
        // stuck check.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page_->progress_line()->isHidden(); }, 10000));
    }
    void silent_check() {
        unit_->check_update_background();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !unit_->checking(); }, 10000));
        // One more event pass lets whatever the finished check queued, such as the announcement,
        // appear before the test looks.
        QApplication::processEvents();
    }
    // Confirms the update and waits until it has ended.
    void run_update(const update::Manifest& m) {
        // The answer is given ahead of time, so the confirmation that start_auto_update asks for
        // returns yes without a visible box.
        dialogs_->answer_yes_no(true);
        unit_->start_auto_update(m);
        // installing stays true from the start of the download until the update succeeds or is
        // refused; 20 s leaves room for the slow cases.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !unit_->client()->installing(); }, 20000));
        QApplication::processEvents();
    }
    update::Manifest kept() const {
        // A missing manifest fails the test, yet an empty manifest is returned so the caller can
        // still run.
        EXPECT_TRUE(unit_->kept_manifest().has_value());
        return unit_->kept_manifest().value_or(update::Manifest{});
    }
    QString status() const { return app_->status_left()->text(); }
    QString failure_detail() const {
        // Finds the failure card's detail label by object name; without that label the text is
        // empty.
        auto* l = page_->findChild<QLabel*>("update_failure_detail");
        return l ? l->text() : QString();
    }

    test::StrictDialogs dialogs_;
    SigningKey key_;
    std::unique_ptr<LoopbackServer> server_;
    std::unique_ptr<App> app_;
    std::unique_ptr<QTemporaryDir> stand_in_dir_;
    QString marker_;
    UpdatePage* page_ = nullptr;
    UpdateMixin* unit_ = nullptr;
    // Filled by the download_started connection made in login; package_dir_ is the download's
    // folder, which TearDown removes.
    QString package_path_, package_dir_;
};


TEST_F(UpdateTest, EqualBuildIsSilentAtStartAndLatestOnThePage) {
    // Build 1 equals the running build, so the silent check shows nothing, even though this
    // manifest is unsigned.
    serve_manifest(R"({"version": "5.0", "build": 1, "changelog": ["Ổn định hơn"], "app_name": "KOVA Shop"})");
    silent_check();
    EXPECT_EQ(unit_->announcement(), nullptr);
    EXPECT_EQ(server_->hits(MANIFEST), 1);
    // Exactly one request is made, and its user agent carries the running version 5.0.
    EXPECT_EQ(server_->last_user_agent(), "KOVA-UpdateChecker/5.0");

    page_check();
    const QWidget* info = page_->server_info();
    EXPECT_TRUE(shows(info, "✅ BẠN ĐANG DÙNG PHIÊN BẢN MỚI NHẤT"));
    EXPECT_TRUE(shows(info, "KOVA Shop"));
    EXPECT_TRUE(shows(info, "v5.0"));
    EXPECT_TRUE(shows(info, "Không ❌"));
    // No automatic update is offered when the server has nothing newer.
    EXPECT_EQ(button(info, "⚡ Tự động cập nhật v5.0"), nullptr);
    EXPECT_EQ(status(), "✅ Đã là phiên bản mới nhất");
    EXPECT_FALSE(page_->changelog_card()->isHidden());
    EXPECT_TRUE(shows(page_->changelog_card(), "Ổn định hơn"));
}

TEST_F(UpdateTest, PostponedBuildStaysQuietAtStartButTheNextOneIsAnnounced) {
    serve_manifest(manifest_for(2, "x"));
    silent_check();
    UpdateAnnouncement* first = unit_->announcement();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isModal());
    EXPECT_EQ(first->size(), QSize(520, 420));
    EXPECT_TRUE(shows(first, "Phiên bản hiện tại: v5.0 (build 1)  →  v5.1 (build 2)"));
    EXPECT_TRUE(shows(first, "Sửa lỗi in"));
    EXPECT_TRUE(first->download_button()->isEnabled());
    // Later records build 2 as skipped in the update state and leaves a hint in the status bar.
    QTest::mouseClick(first->later_button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(unit_->announcement(), nullptr);
    EXPECT_EQ(update::read_update_state().value("skipped_build", 0), 2);
    EXPECT_EQ(status(), "💡 Có bản mới v5.1, vào tab Cập Nhật để cài");

    // A later start: still quiet about build 2, but the page offers it.
    login({1, "admin", "Quản trị viên", "admin", "all"});
    // The new App acts as a later start; the skipped build is read back from the state kept in the
    // temporary home.
    silent_check();
    EXPECT_EQ(unit_->announcement(), nullptr);
    page_check();
    EXPECT_TRUE(shows(page_->server_info(), "🆕 CÓ PHIÊN BẢN MỚI: v5.0 (build 1) → v5.1 (build 2)"));
    EXPECT_NE(button(page_->server_info(), "⚡ Tự động cập nhật v5.1"), nullptr);
    EXPECT_EQ(status(), "🆕 Có bản mới: v5.1 (build 2)");

    // The skip covers only build 2, so build 3 is announced again.
    serve_manifest(manifest_for(3, "x"));
    silent_check();
    ASSERT_NE(unit_->announcement(), nullptr);
    EXPECT_TRUE(shows(unit_->announcement(), "Phiên bản hiện tại: v5.0 (build 1)  →  v5.1 (build 3)"));
}

// The answer comes whenever the network gives it; a cashier in the middle of a payment keeps the
// keyboard until the dialog is done.
TEST_F(UpdateTest, TheAnnouncementWaitsUntilNoDialogIsOpen) {
    serve_manifest(manifest_for(2, "x"));
    // A window-modal dialog, like a payment's, is open. It is parented to the App and is deleted
    // by hand at the end.
    auto* payment = new QDialog(app_.get());
    payment->setWindowModality(Qt::WindowModal);
    payment->show();
    silent_check();
    // This is long enough for the answer to have arrived, yet the announcement must still be held
    // back.
    QTest::qWait(400);
    EXPECT_EQ(unit_->announcement(), nullptr);
    payment->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit_->announcement() != nullptr; }, 3000));
    EXPECT_TRUE(unit_->announcement()->isVisible());
    delete payment;
}

// A build written as a text counts on the page only; the start-up check ignores it.
TEST_F(UpdateTest, BuildGivenAsTextIsIgnoredAtStartButCountsOnThePage) {
    // The build is given as the string "2". The silent check keeps no manifest, while the page
    // still reads it as build 2. The changelog card stays hidden because no changelog is given.
    serve_manifest(R"({"version": "5.1", "build": "2"})");
    silent_check();
    EXPECT_EQ(unit_->announcement(), nullptr);
    EXPECT_FALSE(unit_->kept_manifest().has_value());
    page_check();
    EXPECT_TRUE(shows(page_->server_info(), "🆕 CÓ PHIÊN BẢN MỚI: v5.0 (build 1) → v5.1 (build 2)"));
    EXPECT_TRUE(page_->changelog_card()->isHidden());
}

TEST_F(UpdateTest, ForcedUpdateLeavesOnlyTheAutomaticButton) {
    // Forced: the announcement can only be answered by updating automatically.
    serve_manifest(manifest_for(2, "x", true, /*force=*/true));
    silent_check();
    UpdateAnnouncement* a = unit_->announcement();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->auto_button()->isEnabled());
    EXPECT_FALSE(a->download_button()->isEnabled());
    EXPECT_FALSE(a->later_button()->isEnabled());
    a->close();

    page_check();
    const QWidget* info = page_->server_info();
    EXPECT_TRUE(shows(info, "CÓ ✅"));
    EXPECT_TRUE(shows(info, "⚠️ Bắt buộc cập nhật!"));
    for (const QLabel* l : info->findChildren<QLabel*>())
        if (l->text() == "CÓ ✅") {
            // The forced flag is drawn in the theme's danger colour.
            EXPECT_TRUE(l->styleSheet().contains(color_hex("danger")));
        }
}

TEST_F(UpdateTest, AutomaticButtonOfTheAnnouncementOpensTheUpdatePageAndAsks) {
    serve_manifest(manifest_for(2, "x"));
    silent_check();
    ASSERT_NE(unit_->announcement(), nullptr);
    // The user declines, so nothing may be downloaded. The question must still be asked, on the
    // update tab.
    dialogs_->answer_yes_no(false);
    QTest::mouseClick(unit_->announcement()->auto_button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_->count("ask_yes_no") == 1; }, 5000));
    EXPECT_EQ(app_->current_tab_key(), "capnhat");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->title, "⚡ Xác nhận cập nhật");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text,
              "Tiến hành tải và cài đặt bản v5.1?\n\n🔐 Sau khi tải xong, hệ thống sẽ yêu cầu\n"
              "   mật khẩu sudo để cài đặt.\n\n⚠️  Ứng dụng sẽ khởi động lại sau khi cập nhật.");
    EXPECT_FALSE(unit_->client()->installing());
    EXPECT_EQ(server_->hits(PACKAGE), 0);
}

TEST_F(UpdateTest, UsersWithoutTheUpdatePermissionHearNothing) {
    // A cashier with an empty permission list: the silent check must not even contact the server,
    // let alone announce the forced build 9.
    login({2, "thungan", "Thu Ngân", "thu_ngan", ""});
    serve_manifest(manifest_for(9, "x", true, true));
    silent_check();
    EXPECT_EQ(unit_->announcement(), nullptr);
    EXPECT_EQ(server_->hits(MANIFEST), 0);
}

TEST_F(UpdateTest, AddressesThatAreNotHttpsAreRefused) {
    struct Case {
        QString manifest_url;
        QString expected;
    };
    // A redirect from the loopback server to a plain HTTP address.
    server_->set("/moved", 302, "", true, "http://update.kova.vn/file/version.json");
    const Case cases[] = {
        {"http://update.kova.vn/file/version.json",
         "Lỗi: Địa chỉ không an toàn, chỉ chấp nhận HTTPS: http://update.kova.vn/file/version.json"},
        {"ftp://update.kova.vn/file/version.json",
         "Lỗi: Địa chỉ không an toàn, chỉ chấp nhận HTTPS: ftp://update.kova.vn/file/version.json"},
        {server_->url("/moved"),
         "Lỗi: Máy chủ chuyển hướng sang địa chỉ bị từ chối.\nĐịa chỉ không an toàn, chỉ chấp nhận HTTPS: "
         "http://update.kova.vn/file/version.json"},
    };
    for (const Case& c : cases) {
        // The config is rewritten before each check, and each check reads the address again.
        write_file(".kova_config.json", QStringLiteral(R"({"update_url": "%1"})").arg(c.manifest_url).toUtf8());
        page_check();
        EXPECT_TRUE(shows(page_->server_info(), "❌ KHÔNG THỂ KẾT NỐI MÁY CHỦ")) << c.manifest_url.toStdString();
        EXPECT_TRUE(shows(page_->server_info(), c.expected)) << texts_in(page_->server_info()).join(" | ").toStdString();
        EXPECT_EQ(status(), "❌ Không kết nối được máy chủ cập nhật");
        EXPECT_FALSE(unit_->kept_manifest().has_value());
    }
    // Only the redirect case reaches the server; both plain addresses are refused before any
    // request.
    EXPECT_EQ(server_->hits("/moved"), 1);

    // A package address that is not HTTPS is neither downloaded nor opened in the browser.
    stand_in_installer();
    update::Manifest m = update::parse_manifest(manifest_for(2, "x"));
    // The address is changed after parsing; the update is refused for its scheme before anything
    // is fetched or run.
    m.download_url = "http://update.kova.vn/kova.deb";
    run_update(m);
    EXPECT_TRUE(shows(page_->server_info(), "❌ CẬP NHẬT THẤT BẠI"));
    EXPECT_EQ(failure_detail(), "Địa chỉ không an toàn, chỉ chấp nhận HTTPS: http://update.kova.vn/kova.deb");
    EXPECT_TRUE(package_path_.isEmpty());
    EXPECT_FALSE(installer_ran());
    // Opening the download by hand is refused the same way: no browser opens, and an error box
    // names the address.
    unit_->open_download(m.download_url);
    EXPECT_TRUE(dialogs_->browser_opens().empty());
    EXPECT_EQ(dialogs_->last("error")->text,
              "❌ Địa chỉ không an toàn, chỉ chấp nhận HTTPS: http://update.kova.vn/kova.deb");
}

TEST_F(UpdateTest, DownloadWithKnownSizeVerifiesInstallsAndRecordsTheBuild) {
    // 300 KiB and 17 bytes of payload show as 0.3 MB.
    const QByteArray bytes = package_bytes(300 * 1024 + 17);
    server_->set(PACKAGE, 200, bytes);
    serve_manifest(manifest_for(2, bytes));
    // The build is recorded as skipped first, so the test can see that a successful install clears
    // the skip.
    update::record_skipped_build(2);
    stand_in_installer();
    page_check();

    QStringList lines;
    std::vector<int> bar;
    // Records each progress step as the page showed it; the status text must read as downloading
    // the whole time.
    QObject::connect(unit_->client(), &UpdateClient::download_progress, page_, [&] {
        lines << page_->download_line()->text();
        bar.push_back(page_->progress_bar()->value());
        EXPECT_EQ(page_->download_status()->text(), "Đang tải... vui lòng đợi");
    });
    run_update(kept());

    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), "📦 0.3 MB / 0.3 MB (100%)");
    EXPECT_EQ(bar.back(), 100);
    // Sorted with no equal neighbours means the percentage rises strictly, so each value is
    // reported once.
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(std::adjacent_find(bar.begin(), bar.end()), bar.end()) << "each percent reported once";

    // Both programs by absolute path.
    EXPECT_EQ(installer_args(), QStringList({"/usr/bin/dpkg", "-i", package_path_}));
    EXPECT_EQ(QFileInfo(package_path_).fileName(), "kova_5.1_amd64.deb");
    // The mask covers group read and execute and other read, write and execute; none of these may
    // be set on the download folder.
    EXPECT_EQ(QFileInfo(package_dir_).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther |
                                                       QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    QFile kept_package(package_path_);
    ASSERT_TRUE(kept_package.open(QIODevice::ReadOnly));
    // A successful install leaves the verified package in place, byte for byte.
    EXPECT_EQ(kept_package.readAll(), bytes);

    EXPECT_TRUE(shows(page_->server_info(), "✅ CẬP NHẬT THÀNH CÔNG!"));
    EXPECT_TRUE(shows(page_->server_info(), "Phiên bản 5.1 đã được cài đặt.\nVui lòng KHỞI ĐỘNG LẠI ứng dụng để áp dụng."));
    EXPECT_EQ(status(), "✅ Đã cập nhật xong! Hãy khởi động lại app");
    const auto state = update::read_update_state();
    EXPECT_EQ(state.value("installed_build", 0), 2);
    EXPECT_EQ(state.value("installed_version", ""), "5.1");
    // Installing build 2 drops the earlier skip of that build.
    EXPECT_FALSE(state.contains("skipped_build"));

    // Build 2 is now current for both the page and the start-up check, although BUILD is 1.
    page_check();
    EXPECT_TRUE(shows(page_->server_info(), "✅ BẠN ĐANG DÙNG PHIÊN BẢN MỚI NHẤT"));
    silent_check();
    EXPECT_EQ(unit_->announcement(), nullptr);
    // Replaying the same manifest installs nothing.
    std::filesystem::remove(marker_.toStdString());
    const int downloads = server_->hits(PACKAGE);
    run_update(kept());
    // The marker was removed first, so its absence shows that no new installer run took place. The
    // refusal comes before downloading, which leaves the PACKAGE hit count unchanged.
    EXPECT_TRUE(failure_detail().startsWith("Bản v5.1 (build 2) không mới hơn bản đang dùng (build 2)."));
    EXPECT_EQ(server_->hits(PACKAGE), downloads);
    EXPECT_FALSE(installer_ran());
}

TEST_F(UpdateTest, DownloadOfUnknownSizeShowsKilobytesAndLeavesTheBarAtZero) {
    const QByteArray bytes = package_bytes(40 * 1024);
    // Without a Content-Length the client cannot work out a percentage.
    server_->set(PACKAGE, 200, bytes, /*content_length=*/false);
    serve_manifest(manifest_for(2, bytes));
    stand_in_installer();
    page_check();
    QStringList lines;
    QObject::connect(unit_->client(), &UpdateClient::download_progress_unknown, page_, [&] {
        lines << page_->download_line()->text();
        EXPECT_EQ(page_->progress_bar()->value(), 0);
        EXPECT_EQ(page_->download_status()->text(), "Đang tải... (không rõ kích thước)");
    });
    bool saw_percent = false;
    QObject::connect(unit_->client(), &UpdateClient::download_progress, page_, [&] { saw_percent = true; });
    run_update(kept());
    EXPECT_FALSE(saw_percent);
    ASSERT_FALSE(lines.isEmpty());
    // The last line gives the full size as bytes / 1024, rounded to a whole number.
    EXPECT_EQ(lines.back(), QStringLiteral("📦 Đã tải: %1 KB").arg(qRound(bytes.size() / 1024.0)));
    EXPECT_TRUE(shows(page_->server_info(), "✅ CẬP NHẬT THÀNH CÔNG!"));
}

// Only a package exactly as the maker signed it is installed. Each case below is refused with its
// reason; nothing is installed, no downloaded file is left behind and no build is recorded.
TEST_F(UpdateTest, ReleasesNotExactlyAsTheMakerSignedThemAreRefused) {
    const QByteArray good = package_bytes(5000);
    const SigningKey stranger;
    QByteArray changed_byte = good;
    // Flips the lowest bit of the byte 100 from the end, so the size stays the same while the
    // digest changes.
    changed_byte[good.size() - 100] = char(changed_byte[good.size() - 100] ^ 1);
    const QString bad_signature = "Chữ ký số của bản cập nhật không hợp lệ!";

    struct Case {
        const char* what;
        // Changes the signed manifest and what the server sends at PACKAGE (with a Content-Length?).
        std::function<void(ordered_json& m, QByteArray& body, bool& length)> change;
        QString detail_start;
        bool downloaded;
    };
    // Builds a manifest for `deb`, signed with the trusted key.
    auto signed_for = [&](const QByteArray& deb) { return manifest_json(2, deb); };
    // Cases marked false must be refused from the manifest alone, before any download. Cases
    // marked true are fetched and checked, then deleted together with their folder.
    const Case cases[] = {
        {"signed with another key",
         [&](ordered_json& m, QByteArray&, bool&) { m = manifest_json(2, good, true, false, &stranger); },
         bad_signature, false},
        {"no signature", [](ordered_json& m, QByteArray&, bool&) { m.erase("signature"); },
         "Bản cập nhật không có chữ ký số của KOVA", false},
        {"version changed", [](ordered_json& m, QByteArray&, bool&) { m["version"] = "5.2"; }, bad_signature, false},
        {"build changed", [](ordered_json& m, QByteArray&, bool&) { m["build"] = 3; }, bad_signature, false},
        {"size changed", [](ordered_json& m, QByteArray&, bool&) { m["size"] = m["size"].get<int>() + 1; },
         bad_signature, false},
        {"file name changed",
         [&](ordered_json& m, QByteArray&, bool&) { m["download_url"] = server_->url(OTHER_PACKAGE).toStdString(); },
         bad_signature, false},
        {"another package behind the signed fields",
         [&](ordered_json& m, QByteArray& body, bool&) {
             // A different package with a matching digest and size. The manifest keeps the old
             // signature, which covered the old digest.
             body = make_deb("kova", "5.1-2", 6000);
             m["sha256"] = digest_of(body).toStdString();
             m["size"] = body.size();
         },
         bad_signature, false},
        {"no size",
         [&](ordered_json& m, QByteArray&, bool&) {
             m.erase("size");
             // Signed again after size is removed, so the refusal is for the missing size and not
             // for the signature.
             m = sign(m);
         },
         "Bản cập nhật không ghi kích thước file hợp lệ", false},
        {"a byte of the package changed", [&](ordered_json&, QByteArray& body, bool&) { body = changed_byte; },
         update::digest_refusal(digest_of(good).toUpper(), digest_of(changed_byte)), true},
        {"the package is the running version",
         [&](ordered_json& m, QByteArray& body, bool&) { body = make_deb("kova", "5.0-1"); m = signed_for(body); },
         "Gói tải về có phiên bản 5.0-1, không mới hơn bản đang dùng (5.0-1).", true},
        {"the package is older",
         [&](ordered_json& m, QByteArray& body, bool&) { body = make_deb("kova", "4.9-7"); m = signed_for(body); },
         "Gói tải về có phiên bản 4.9-7, không mới hơn bản đang dùng (5.0-1).", true},
        {"the package is not kova",
         [&](ordered_json& m, QByteArray& body, bool&) { body = make_deb("kova-tools", "5.1-2"); m = signed_for(body); },
         "Gói tải về không phải gói KOVA (tên gói: \"kova-tools\").", true},
        {"the package is another version than announced",
         [&](ordered_json& m, QByteArray& body, bool&) { body = make_deb("kova", "5.2-3"); m = signed_for(body); },
         "Gói tải về có phiên bản 5.2-3, khác bản cập nhật đã công bố (5.1-2).", true},
        {"a larger body than signed, announced", [&](ordered_json&, QByteArray& body, bool&) { body = good + QByteArray(50000, 'x'); },
         QStringLiteral("File tải về lớn hơn kích thước đã công bố (%1 byte).").arg(good.size()), true},
        {"a larger body than signed, unannounced",
         [&](ordered_json&, QByteArray& body, bool& length) {
             // The same oversized body, now without a Content-Length. The client must count the
             // bytes itself and stop once they pass the signed size.
             body = good + QByteArray(50000, 'x');
             length = false;
         },
         QStringLiteral("File tải về lớn hơn kích thước đã công bố (%1 byte).").arg(good.size()), true},
    };
    stand_in_installer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good signed manifest and body, served with a Content-Length,
        // and its change may alter any of the three.
        ordered_json m = signed_for(good);
        QByteArray body = good;
        bool length = true;
        c.change(m, body, length);
        server_->set(PACKAGE, 200, body, length);
        server_->set(OTHER_PACKAGE, 200, body, length);
        const int hits = server_->hits(PACKAGE);
        // Cleared so that a non-empty path afterwards proves this case started a download.
        package_path_.clear();
        // The changed manifest goes straight to the update without a page check, so each refusal
        // comes from the update path itself.
        run_update(update::parse_manifest(dump(m)));

        EXPECT_TRUE(shows(page_->server_info(), "❌ CẬP NHẬT THẤT BẠI"));
        EXPECT_TRUE(failure_detail().startsWith(c.detail_start)) << failure_detail().toStdString();
        EXPECT_EQ(status(), "❌ Cập nhật thất bại");
        EXPECT_EQ(!package_path_.isEmpty(), c.downloaded);
        EXPECT_EQ(server_->hits(PACKAGE) - hits, c.downloaded ? 1 : 0);
        if (c.downloaded) {
            // Both the file and its folder must be gone after a refused download.
            EXPECT_FALSE(QFile::exists(package_path_));
            EXPECT_FALSE(QFile::exists(package_dir_));
        }
        EXPECT_FALSE(installer_ran());
        EXPECT_FALSE(update::read_update_state().contains("installed_build"));
    }
    EXPECT_EQ(server_->hits(OTHER_PACKAGE), 0);
}

// The start-up check announces only what the maker signed; the page still shows any manifest.
TEST_F(UpdateTest, UnsignedBuildsAreNotAnnouncedAtStart) {
    const SigningKey stranger;
    // Build 2 without a signature, then signed by a key the client does not trust; both stay
    // silent at start.
    ordered_json unsigned_manifest = manifest_json(2, "x");
    unsigned_manifest.erase("signature");
    for (const ordered_json& m : {unsigned_manifest, manifest_json(2, "x", true, false, &stranger)}) {
        serve_manifest(dump(m));
        silent_check();
        EXPECT_EQ(unit_->announcement(), nullptr);
    }
    page_check();
    // The page shows the newer build of an unsigned manifest, even though installing it would be
    // refused.
    EXPECT_TRUE(shows(page_->server_info(), "🆕 CÓ PHIÊN BẢN MỚI: v5.0 (build 1) → v5.1 (build 2)"));
}

TEST_F(UpdateTest, ManifestWithoutDigestInstallsNothing) {
    server_->set(PACKAGE, 200, package_bytes(1000));
    // There is no digest, so the update is refused before the package is fetched.
    serve_manifest(manifest_for(2, "", /*with_digest=*/false));
    stand_in_installer();
    page_check();
    run_update(kept());
    EXPECT_TRUE(shows(page_->server_info(), "❌ CẬP NHẬT THẤT BẠI"));
    EXPECT_TRUE(failure_detail().contains("không có chữ ký SHA256")) << failure_detail().toStdString();
    // Nothing was fetched, so the box must not claim to have deleted anything.
    EXPECT_TRUE(failure_detail().contains("Chưa tải gì về máy")) << failure_detail().toStdString();
    EXPECT_FALSE(failure_detail().contains("Đã xóa")) << failure_detail().toStdString();
    EXPECT_EQ(server_->hits(PACKAGE), 0);
    EXPECT_FALSE(installer_ran());
}

// The installer's own failures end in the failure card with what it said; the package stays.
TEST_F(UpdateTest, InstallerFailuresAreShownAndRecordNothing) {
    const QByteArray bytes = package_bytes(5000);
    server_->set(PACKAGE, 200, bytes);
    serve_manifest(manifest_for(2, bytes));
    page_check();

    struct Case {
        std::function<void()> prepare;
        QString detail_start;
    };
    const Case cases[] = {
        {[&] { stand_in_installer(1, "dpkg: lỗi gói hỏng"); }, "dpkg: lỗi gói hỏng"},
        {[&] { update::set_installer_program_for_tests(stand_in_dir_->filePath("no-such-pkexec")); },
         "Không tìm thấy trình cài đặt (installer not found)"},
        {[&] {
             // The installer sleeps 20 s while the limit is 300 ms, so the timeout ends the run.
             stand_in_installer(0, {}, /*sleep_s=*/20);
             unit_->client()->set_install_timeout_ms(300);
         },
         "Cài đặt quá thời gian (timeout)"},
    };
    for (const Case& c : cases) {
        c.prepare();
        run_update(kept());
        EXPECT_TRUE(shows(page_->server_info(), "❌ CẬP NHẬT THẤT BẠI")) << c.detail_start.toStdString();
        EXPECT_TRUE(failure_detail().startsWith(c.detail_start)) << failure_detail().toStdString();
        // Installer failures keep the downloaded package, unlike verification failures.
        EXPECT_TRUE(QFile::exists(package_path_));
        EXPECT_FALSE(update::read_update_state().contains("installed_build"));
        // Each case downloads again, so its folder is removed here. package_dir_ is cleared after
        // the loop so TearDown does not remove it twice.
        QDir(package_dir_).removeRecursively();
    }
    package_dir_.clear();
}

TEST_F(UpdateTest, SecondUpdateWhileOneRunsIsRefused) {
    const QByteArray bytes = package_bytes(5000);
    server_->set(PACKAGE, 200, bytes);
    serve_manifest(manifest_for(2, bytes));
    stand_in_installer();
    page_check();
    dialogs_->answer_yes_no(true);
    unit_->start_auto_update(kept());
    // installing is already true when start_auto_update returns, so the second call meets a
    // running update.
    ASSERT_TRUE(unit_->client()->installing());
    unit_->start_auto_update(kept());
    ASSERT_NE(dialogs_->last("warning"), nullptr);
    EXPECT_EQ(dialogs_->last("warning")->text, "⏳ Một bản cập nhật đang được tải và cài đặt.\nVui lòng đợi cho xong.");
    // The client itself refuses a second start as well, not only the page.
    EXPECT_FALSE(unit_->client()->start_install(update::release_of(kept())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unit_->client()->installing(); }, 20000));
    EXPECT_EQ(server_->hits(PACKAGE), 1);
    // One download and one installer run, with its three arguments.
    EXPECT_EQ(installer_args().size(), 3);
}

TEST_F(UpdateTest, RedirectOfThePackageToPlainHttpIsRefused) {
    // The package address redirects to plain HTTP; following it would leave HTTPS.
    server_->set(PACKAGE, 301, "", true, "http://mirror.example.vn/kova.deb");
    serve_manifest(manifest_for(2, "x"));
    stand_in_installer();
    page_check();
    run_update(kept());
    EXPECT_TRUE(failure_detail().startsWith("Máy chủ chuyển hướng sang địa chỉ bị từ chối.")) << failure_detail().toStdString();
    EXPECT_FALSE(QFile::exists(package_path_));
    EXPECT_FALSE(installer_ran());
}

TEST_F(UpdateTest, FailedCheckShowsTheErrorAndForgetsTheManifest) {
    serve_manifest(manifest_for(2, "x"));
    page_check();
    ASSERT_TRUE(unit_->kept_manifest().has_value());
    // A body that is not JSON fails the check and drops the manifest kept from before.
    server_->set(MANIFEST, 200, "<html>not json</html>");
    page_check();
    EXPECT_TRUE(shows(page_->server_info(), "❌ KHÔNG THỂ KẾT NỐI MÁY CHỦ"));
    EXPECT_TRUE(shows(page_->server_info(), "Lỗi: Manifest không phải JSON hợp lệ"));
    EXPECT_FALSE(unit_->kept_manifest().has_value());
    server_->set(MANIFEST, 404, "gone");
    page_check();
    EXPECT_TRUE(shows(page_->server_info(), "❌ KHÔNG THỂ KẾT NỐI MÁY CHỦ"));
    // The page still works afterwards.
    serve_manifest(manifest_for(1, "x"));
    // Clicking shows the progress line at once, before the reply arrives, so the page works again
    // after two failures.
    QTest::mouseClick(page_->check_button(), Qt::LeftButton);
    EXPECT_FALSE(page_->progress_line()->isHidden());
    EXPECT_EQ(page_->progress_line()->text(), "⏳ Đang kết nối đến máy chủ...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_->progress_line()->isHidden(); }, 10000));
    EXPECT_TRUE(shows(page_->server_info(), "✅ BẠN ĐANG DÙNG PHIÊN BẢN MỚI NHẤT"));
}

TEST_F(UpdateTest, PageShowsTheRunningVersionAndAPlaceholder) {
    EXPECT_TRUE(shows(page_, "v5.0"));
    // The running build, 1.
    EXPECT_TRUE(shows(page_, "1"));
    EXPECT_TRUE(shows(page_->server_info(), "Nhấn nút \"Kiểm tra cập nhật\" bên dưới để lấy thông tin..."));
    EXPECT_TRUE(page_->progress_line()->isHidden());
    EXPECT_TRUE(page_->changelog_card()->isHidden());
    EXPECT_EQ(page_->check_button()->text(), "🔍 Kiểm tra cập nhật");
}

}  // namespace
}  // namespace kova::ui
