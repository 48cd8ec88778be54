/*
 * Tests the update release checks: the statement a release is signed over, the refusals before and
 * after download, reading Debian package control data, finding system programs, and the
 * scripts/sign-update tool. ReleaseTest runs each test in a temporary home. For the length of the
 * test it adds a freshly made SigningKey to the trusted update keys, so signed_release can produce
 * releases that release_refusal accepts. Most cases start from the accepted good_ release, change
 * one field and check which refusal text results. Several tests run dpkg, dpkg-deb or the
 * sign-update script as real processes.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sodium.h>

#include "core/update/release.h"
#include "support/release_fixture.h"
#include "support/temp_home.h"

namespace kova::update {
namespace {

using test::make_deb;
using test::SigningKey;

// Path of the sign-update script, found relative to the test data folder given at build time.
const QString SIGN_UPDATE = QStringLiteral(KOVA_TEST_DATA_DIR "/../../scripts/sign-update");
// 64 lowercase hex digits, the shape of a SHA-256 digest.
const QString DIGEST = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

class ReleaseTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // Trusts the test key on top of the built-in keys; TearDown removes it again so no other
        // test sees it.
        set_extra_update_key_for_tests(key_.public_key);
    }
    void TearDown() override {
        set_extra_update_key_for_tests({});
        TempHomeTest::TearDown();
    }
    // Signs the copy's current fields, so a change made before this call is covered by the
    // signature and a change made after it is not.
    Release signed_release(Release r) const {
        r.signature = key_.sign(r);
        return r;
    }
    // Runs scripts/sign-update; its standard output, and whether it succeeded.
    static std::pair<QByteArray, bool> sign_update(const QStringList& arguments) {
        QProcess p;
        p.start(SIGN_UPDATE, arguments);
        // Success needs all three: the script finished within 30 seconds, exited normally and
        // returned code 0. Standard output is returned either way.
        const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return {p.readAllStandardOutput(), ok};
    }

    SigningKey key_;
    // The release that is accepted once signed: an HTTPS address, build 2, size 40960 and a valid
    // digest, with the signature still empty.
    const Release good_{"https://update.kova.vn/file/kova_5.1-2_amd64.deb", "5.1", 2, 40960, DIGEST, {}};
};

TEST(ReleaseKey, TheBuiltInKeysAreRealEd25519Keys) {
    const QList<QByteArray> keys = trusted_update_keys();
    ASSERT_FALSE(keys.isEmpty());
    // libsodium must be initialised before its functions are used; sodium_init returns 0 or 1 on
    // success and -1 on failure.
    ASSERT_GE(sodium_init(), 0);
    for (const QByteArray& key : keys) {
        // Each built-in key must have the length of an Ed25519 public key and be a valid curve
        // point.
        ASSERT_EQ(key.size(), crypto_sign_PUBLICKEYBYTES);
        EXPECT_EQ(crypto_core_ed25519_is_valid_point(reinterpret_cast<const unsigned char*>(key.constData())), 1);
    }
}

TEST_F(ReleaseTest, StatementNamesEveryFieldThatDecidesWhatIsInstalled) {
    Release r = good_;
    // The statement holds the digest lowercased, and it names the file by the last part of the
    // address rather than by the whole URL.
    r.sha256 = DIGEST.toUpper();
    EXPECT_EQ(signed_statement(r), "KOVA update v1\nversion: 5.1\nbuild: 2\nfile: kova_5.1-2_amd64.deb\nsize: 40960\n"
                                   "sha256: " + DIGEST.toLatin1() + "\n");
    // Even with the build given as JSON text, file_name still takes the last path segment of
    // download_url.
    EXPECT_EQ(release_of(parse_manifest(R"({"version": "5.1", "build": "2", "download_url": "https://x.vn/a/b.deb",
        "size": 7, "sha256": "ab", "signature": "c2ln"})")).file_name(), "b.deb");
}

// Refused before anything is downloaded, each with its reason.
TEST_F(ReleaseTest, WhatIsRefusedBeforeDownloading) {
    EXPECT_TRUE(release_refusal(signed_release(good_)).isEmpty());

    struct Case {
        const char* what;
        std::function<void(Release&)> change;
        bool resign;  // signed again after the change, as a careless or hostile signer would
        QString start;
    };
    const QString bad = QStringLiteral("Chữ ký số của bản cập nhật không hợp lệ!");
    // Without re-signing, any change to a field named in the statement, or to the signature
    // itself, must fail verification. With re-signing, the format rules give their own refusals.
    // The last two cases stay refused even though they are signed.
    const Case cases[] = {
        {"plain http", [](Release& r) { r.url = "http://update.kova.vn/file/kova_5.1-2_amd64.deb"; }, true,
         "Địa chỉ không an toàn, chỉ chấp nhận HTTPS"},
        {"no digest", [](Release& r) { r.sha256.clear(); }, true, "Bản cập nhật không có chữ ký SHA256"},
        {"no signature", [](Release& r) { r.signature.clear(); }, false, "Bản cập nhật không có chữ ký số của KOVA"},
        {"no size", [](Release& r) { r.size.reset(); }, true, "Bản cập nhật không ghi kích thước file hợp lệ"},
        {"empty package", [](Release& r) { r.size = 0; }, true, "Bản cập nhật không ghi kích thước file hợp lệ"},
        {"more than a package can be", [](Release& r) { r.size = MAX_PACKAGE_BYTES + 1; }, true,
         "Bản cập nhật không ghi kích thước file hợp lệ"},
        {"version changed", [](Release& r) { r.version = "5.2"; }, false, bad},
        {"build changed", [](Release& r) { r.build = 3; }, false, bad},
        {"file changed", [](Release& r) { r.url = "https://update.kova.vn/file/other.deb"; }, false, bad},
        {"size changed", [](Release& r) { r.size = 40961; }, false, bad},
        {"digest changed", [](Release& r) { r.sha256[0] = u'f'; }, false, bad},
        {"signature cut", [](Release& r) { r.signature.chop(4); }, false, bad},
        {"signature not Base64", [](Release& r) { r.signature = "***"; }, false, bad},
        // Separators inside a field could make one statement read two ways: refused even when signed.
        {"line break in the version", [](Release& r) { r.version = "5.1\nbuild: 9"; }, true, bad},
        {"digest that is no digest", [](Release& r) { r.sha256 = "xyz"; }, true, bad},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh signed copy of good_.
        Release r = signed_release(good_);
        c.change(r);
        if (c.resign) r = signed_release(r);
        // A refusal may append details, as the HTTPS refusal appends the address, so only its
        // start is compared.
        EXPECT_TRUE(release_refusal(r).startsWith(c.start)) << c.what << ": " << release_refusal(r).toStdString();
    }

    // Only trusted keys count: the test key is trusted here only because the test added it.
    const Release ours = signed_release(good_);
    // With the test key removed, the same signed release must be refused.
    set_extra_update_key_for_tests({});
    EXPECT_TRUE(release_refusal(ours).startsWith(bad));
}

TEST(DownloadSize, ExactlyTheSignedSize) {
    // size_refusal(downloaded, announced) gives no refusal for equal sizes; a larger and a smaller
    // download each get their own text, which carries the numbers.
    EXPECT_TRUE(size_refusal(100, 100).isEmpty());
    EXPECT_EQ(size_refusal(101, 100),
              "File tải về lớn hơn kích thước đã công bố (100 byte). Đã dừng tải.\n\nKhông cài đặt. Đã xóa file tải về.");
    EXPECT_EQ(size_refusal(60, 100),
              "File tải về không đủ kích thước đã công bố (60 / 100 byte).\n\nKhông cài đặt. Đã xóa file tải về.");
}

// The package's own control data, read from real packages with dpkg-deb and compared by dpkg.
TEST_F(ReleaseTest, PackageMustBeKovaNewerThanTheRunningOneAndAsAnnounced) {
    struct Case {
        QString package, version;
        Release announced;
        QString refusal_start;  // empty: accepted
    };
    // Announces version 5.0~rc1 with build 2, that is 5.0~rc1-2. In Debian ordering this is older
    // than 5.0-1 even though its build number is greater.
    Release rc = good_;
    rc.version = "5.0~rc1";
    const Case cases[] = {
        {"kova", "5.1-2", good_, ""},
        {"kova-tools", "5.1-2", good_, "Gói tải về không phải gói KOVA (tên gói: \"kova-tools\")."},
        {"kova", "5.0-1", good_, "Gói tải về có phiên bản 5.0-1, không mới hơn bản đang dùng (5.0-1)."},
        // A greater build is not enough: Debian orders 5.0~rc1 before 5.0.
        {"kova", "5.0~rc1-2", rc, "Gói tải về có phiên bản 5.0~rc1-2, không mới hơn bản đang dùng (5.0-1)."},
        {"kova", "5.1-3", good_, "Gói tải về có phiên bản 5.1-3, khác bản cập nhật đã công bố (5.1-2)."},
    };
    // In a fresh home with no recorded installation, the running version is the built-in 5.0-1.
    ASSERT_EQ(running_package_version(), "5.0-1");
    for (const Case& c : cases) {
        // Every case writes over the same p.deb.
        const QString path = write_file("p.deb", make_deb(c.package, c.version));
        const PackageControl control = read_package_control(path);
        EXPECT_EQ(control.package, c.package);
        EXPECT_EQ(control.version, c.version);
        // The checks: the package name must be kova, the version must be newer than the running
        // one, and the version must equal the announced version and build joined by a hyphen.
        const QString refusal = package_refusal(control, c.announced, running_package_version());
        if (c.refusal_start.isEmpty()) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        } else {
            EXPECT_TRUE(refusal.startsWith(c.refusal_start)) << refusal.toStdString();
        }
    }

    // Bytes that are not a package make read_package_control report a failure instead of control
    // fields, and package_refusal passes that failure on.
    const PackageControl not_a_package = read_package_control(write_file("p.deb", "<html>gone</html>"));
    EXPECT_FALSE(not_a_package.failure.isEmpty());
    EXPECT_TRUE(package_refusal(not_a_package, good_, "5.0-1").startsWith("Không đọc được thông tin gói cài đặt: "));
    // A version that begins with a dash is refused as invalid.
    EXPECT_TRUE(package_refusal({"kova", "--help", {}}, good_, "5.0-1").startsWith("Gói tải về có phiên bản không hợp lệ"));
}

// After this updater installed 5.1 (build 2), 5.1-2 is what runs, although the code says 5.0-1.
TEST_F(ReleaseTest, RunningVersionFollowsTheInstalledBuild) {
    // After record_installed stores build 2 and version 5.1, running_package_version reports
    // 5.1-2, so an announced 5.1-2 is no longer newer.
    record_installed(2, "5.1");
    EXPECT_EQ(running_package_version(), "5.1-2");
    const PackageControl control = read_package_control(write_file("p.deb", make_deb("kova", "5.1-2")));
    EXPECT_TRUE(package_refusal(control, good_, running_package_version()).contains("không mới hơn"));
}

TEST_F(ReleaseTest, SystemProgramsAreFoundInTheSystemFoldersNotThroughPath) {
    // A decoy dpkg that exits 0 for anything, put first on PATH.
    const QString decoy = write_file("bin/dpkg", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(decoy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", (home() + "/bin:").toUtf8() + old_path);
    const QString dpkg = system_program("dpkg");
    // PATH is restored right after the one call that should ignore it.
    qputenv("PATH", old_path);
    // The result is the absolute path in /usr/bin, not the decoy found first on PATH; an unknown
    // program gives an empty string.
    EXPECT_EQ(dpkg, "/usr/bin/dpkg");
    EXPECT_EQ(system_program("kova-no-such-program"), "");
}

// The release side and the program agree: what scripts/sign-update signs, the program accepts with
// the key the script made, and nothing else.
TEST_F(ReleaseTest, SignUpdateScriptSignsWhatTheProgramChecks) {
    const QString key_file = home() + "/release.key";
    // --new-key writes a new key to key_file and prints its public key, which is read back as
    // Base64 further down.
    const auto [public_key, made] = sign_update({"--new-key", key_file});
    ASSERT_TRUE(made);
    // The key file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(key_file) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_FALSE(sign_update({"--new-key", key_file}).second) << "an existing key is never overwritten";
    // --public-key reads the file and must print the same public key again.
    EXPECT_EQ(sign_update({"--public-key", key_file}).first, public_key);

    const QByteArray deb = make_deb("kova", "5.1-2");
    const QString package = write_file("out/kova_5.1-2_amd64.deb", deb);
    // Signing prints the manifest fields; the download address is the given base address followed
    // by the package's file name.
    const auto [fields, signed_ok] = sign_update({key_file, package, "https://mirror.kova.vn/file/"});
    ASSERT_TRUE(signed_ok);
    const Manifest m = parse_manifest(fields);
    EXPECT_EQ(m.version, "5.1");
    EXPECT_EQ(m.build_number(), 2);
    EXPECT_EQ(m.download_url, "https://mirror.kova.vn/file/kova_5.1-2_amd64.deb");
    EXPECT_EQ(m.size, deb.size());
    // Size and digest must match the package file itself.
    EXPECT_EQ(m.sha256, sha256_file(package));

    // Until the script's key is trusted, its signature is refused.
    EXPECT_TRUE(release_refusal(release_of(m)).startsWith("Chữ ký số của bản cập nhật không hợp lệ!"));
    set_extra_update_key_for_tests(QByteArray::fromBase64(public_key.trimmed()));
    EXPECT_TRUE(release_refusal(release_of(m)).isEmpty()) << release_refusal(release_of(m)).toStdString();
    Release changed = release_of(m);
    changed.build = 3;
    // Changing the build after signing breaks the signature.
    EXPECT_FALSE(release_refusal(changed).isEmpty());

    // The script must fail for a package named kova-tools.
    EXPECT_FALSE(sign_update({key_file, write_file("other.deb", make_deb("kova-tools", "5.1-2"))}).second);
}

}  // namespace
}  // namespace kova::update
