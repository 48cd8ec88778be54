/*
 * Tests the update rules: parsing the version manifest, the build state kept in the update state
 * file, and the update address and its allowed schemes. It also covers the package file name, file
 * digests, the downgrade and installer refusals and the progress text. UpdateRulesTest runs in a
 * temporary home. state_bytes and write_state read and write the state file directly, so a test
 * can plant broken or foreign content and check the exact bytes written back. Each write is
 * followed at once by the build values it should yield.
 */
#include <QCryptographicHash>
#include <QFile>
#include <nlohmann/json.hpp>

#include "core/store/config.h"
#include "core/update/release.h"
#include "core/update/update_rules.h"
#include "support/temp_home.h"

namespace kova::update {
namespace {

class UpdateRulesTest : public test::TempHomeTest {
protected:
    // An absent or unreadable file reads as empty bytes.
    QByteArray state_bytes() const {
        QFile f(UPDATE_STATE_FILE());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Plants raw bytes as the state file, relative to the temporary home.
    void write_state(const QByteArray& bytes) const { write_file(".kova/update_state.json", bytes); }
};

TEST(Manifest, KeysTheirTypesAndDefaults) {
    // Changelog entries that are not strings are dropped; download_url and signature are trimmed,
    // while sha256 keeps its letter case.
    const Manifest full = parse_manifest(R"({"version": "5.1", "build": 2, "changelog": ["Sửa lỗi", 7, "Nhanh hơn"],
        "force_update": true, "download_url": " https://x.vn/a.deb ", "sha256": "AB12", "app_name": "KOVA Pro",
        "size": 123456, "signature": " c2ln "})");
    EXPECT_EQ(full.version, "5.1");
    EXPECT_EQ(full.build_number(), 2);
    EXPECT_EQ(full.changelog, QStringList({"Sửa lỗi", "Nhanh hơn"}));
    EXPECT_TRUE(full.force_update);
    EXPECT_EQ(full.download_url, "https://x.vn/a.deb");
    EXPECT_EQ(full.sha256, "AB12");
    EXPECT_EQ(full.app_name, "KOVA Pro");
    EXPECT_EQ(full.size, 123456);
    EXPECT_EQ(full.signature, "c2ln");

    // With every key missing, version and build text fall back to "?", app_name to "KOVA" and size
    // to none.
    const Manifest bare = parse_manifest("{}");
    EXPECT_EQ(bare.version, "?");
    EXPECT_EQ(bare.build_text(), "?");
    EXPECT_EQ(bare.build_value(), 0);
    EXPECT_TRUE(bare.changelog.isEmpty());
    EXPECT_FALSE(bare.force_update);
    EXPECT_TRUE(bare.download_url.isEmpty());
    EXPECT_TRUE(bare.sha256.isEmpty());
    EXPECT_EQ(bare.app_name, "KOVA");
    EXPECT_EQ(bare.size, std::nullopt);
    EXPECT_TRUE(bare.signature.isEmpty());
    // A negative, quoted, fractional or null size gives no size.
    for (const char* size : {"-1", "\"12\"", "1.5", "null"})
        EXPECT_EQ(parse_manifest(QByteArray(R"({"size": )") + size + "}").size, std::nullopt) << size;
}

// The silent check trusts only a JSON whole number; the page also reads a text of digits.
TEST(Manifest, BuildAsNumberAndAsText) {
    struct Case {
        const char* build;
        std::optional<long long> number;
        long long value;
        const char* text;
    };
    // build_number takes only a JSON integer. build_value also reads a text of digits and is 0 for
    // anything else, including a negative, a fraction and a number too large for long long.
    // build_text is the value as written, or "?" for null.
    const Case cases[] = {
        {"3", 3, 3, "3"},
        {R"("3")", std::nullopt, 3, "3"},
        {R"("12a")", std::nullopt, 0, "12a"},
        {R"("")", std::nullopt, 0, ""},
        {R"("-2")", std::nullopt, 0, "-2"},
        {"2.5", std::nullopt, 0, "2.5"},
        {"null", std::nullopt, 0, "?"},
        {R"("99999999999999999999999")", std::nullopt, 0, "99999999999999999999999"},
    };
    for (const Case& c : cases) {
        const Manifest m = parse_manifest(QByteArray(R"({"build": )") + c.build + "}");
        EXPECT_EQ(m.build_number(), c.number) << c.build;
        EXPECT_EQ(m.build_value(), c.value) << c.build;
        EXPECT_EQ(m.build_text(), c.text) << c.build;
    }
}

TEST(Manifest, BodiesThatAreNoManifestAreRefused) {
    // An array, non-JSON text, an empty body, a bare string and a version holding an invalid UTF-8
    // byte must each throw runtime_error.
    for (const QByteArray& body : {QByteArray("[1, 2]"), QByteArray("<html>"), QByteArray(""), QByteArray("\"x\""),
                                   QByteArray("{\"version\": \"\xff\"}")})
        EXPECT_THROW(parse_manifest(body), std::runtime_error) << body.constData();
}

TEST_F(UpdateRulesTest, BuildsFollowTheStateFile) {
    // BUILD is the build compiled into the program; with no state file both values equal it.
    ASSERT_EQ(BUILD, 1);
    EXPECT_EQ(current_build(), 1);
    EXPECT_EQ(get_effective_build(), 1);

    // Skipping raises the effective build to the highest build skipped, without changing the
    // installed build.
    record_skipped_build(3);
    record_skipped_build(2);  // postponing an older build never lowers the threshold
    EXPECT_EQ(current_build(), 1);
    EXPECT_EQ(get_effective_build(), 3);

    // Installing clears the skip, so the effective build is the installed one again.
    record_installed(2, "5.1");
    EXPECT_EQ(current_build(), 2);
    EXPECT_EQ(get_effective_build(), 2);  // the postponement is gone with the installation
    record_installed(1, "5.0");  // an older installation never lowers the installed build
    EXPECT_EQ(current_build(), 2);
    // The file is JSON indented by two spaces and holds no skipped_build; the installed build
    // stays at 2, while the version text is the one last recorded.
    EXPECT_EQ(state_bytes(), "{\n  \"installed_build\": 2,\n  \"installed_version\": \"5.0\"\n}");
}

TEST_F(UpdateRulesTest, BrokenStateFilesCountAsEmptyAndAreRewritten) {
    // Invalid JSON, a JSON array and keys of the wrong type all read as no state.
    for (const QByteArray& bytes : {QByteArray("{broken"), QByteArray("[3]"),
                                    QByteArray(R"({"installed_build": "9", "skipped_build": null})")}) {
        write_state(bytes);
        EXPECT_EQ(current_build(), 1) << bytes.constData();
        EXPECT_EQ(get_effective_build(), 1) << bytes.constData();
    }
    // Recording over a broken file replaces it with the new keys alone.
    write_state("{broken");
    record_installed(4, "Bản 5.2");
    EXPECT_EQ(state_bytes(), "{\n  \"installed_build\": 4,\n  \"installed_version\": \"Bản 5.2\"\n}");
}

TEST_F(UpdateRulesTest, UnknownKeysOfTheStateFileSurvive) {
    // record_installed keeps keys it does not use and removes skipped_build.
    write_state(R"({"note": "x", "skipped_build": 5})");
    record_installed(6, "6");
    const auto state = read_update_state();
    EXPECT_EQ(state.value("note", ""), "x");
    EXPECT_FALSE(state.contains("skipped_build"));
}

TEST_F(UpdateRulesTest, UpdateAddressComesFromTheSettingsFile) {
    // Without a settings file the default address is used, and it passes url_refusal.
    EXPECT_EQ(get_update_url(), DEFAULT_UPDATE_URL());
    EXPECT_TRUE(url_refusal(QUrl(DEFAULT_UPDATE_URL())).isEmpty());
    EXPECT_TRUE(DEFAULT_UPDATE_URL().endsWith("/file/version.json"));
    // The configured address is trimmed and taken even though it is plain http to this machine; a
    // value that is not a string falls back to the default.
    write_file(".kova_config.json", R"({"db_path": "", "update_url": " http://127.0.0.1:8080/file/version.json "})");
    EXPECT_EQ(get_update_url(), "http://127.0.0.1:8080/file/version.json");
    write_file(".kova_config.json", R"({"update_url": 5})");
    EXPECT_EQ(get_update_url(), DEFAULT_UPDATE_URL());
}

TEST(UpdateAddress, OnlyHttpsOrThisMachine) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://update.kova.vn/file/version.json", true},
        {"HTTPS://update.kova.vn/a.deb", true},
        {"http://127.0.0.1:4000/file/version.json", true},
        {"http://127.8.9.1/a.deb", true},
        {"http://localhost:4000/a.deb", true},
        {"http://[::1]:4000/a.deb", true},
        {"http://update.kova.vn/file/version.json", false},
        {"http://127.0.0.1.evil.vn/a.deb", false},
        {"http://10.0.0.1/a.deb", false},
        {"ftp://update.kova.vn/a.deb", false},
        {"file:///tmp/a.deb", false},
        {"https:///no-host", false},
        {"", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        const QString refusal = url_refusal(QUrl(QString::fromUtf8(c.url)));
        EXPECT_EQ(refusal.isEmpty(), c.allowed) << c.url << " -> " << refusal.toStdString();
    }
    // The refusal text ends with the address.
    EXPECT_EQ(url_refusal(QUrl("http://update.kova.vn/x")),
              "Địa chỉ không an toàn, chỉ chấp nhận HTTPS: http://update.kova.vn/x");
}

TEST(PackageFile, VersionIsOnlyAPlainNamePart) {
    // Slashes, backslashes, spaces and non-ASCII letters become underscores, and a version of just
    // ".." becomes "__", so the name never holds a path separator.
    const std::pair<QString, QString> cases[] = {
        {"5.1", "kova_5.1_amd64.deb"},
        {"5.1-rc_2", "kova_5.1-rc_2_amd64.deb"},
        {"../../etc/passwd", "kova_.._.._etc_passwd_amd64.deb"},
        {"a/b\\c d", "kova_a_b_c_d_amd64.deb"},
        {"Bản mới", "kova_B_n_m_i_amd64.deb"},
        {"..", "kova____amd64.deb"},
        {"", "kova__amd64.deb"},
    };
    for (const auto& [version, name] : cases) {
        EXPECT_EQ(package_file_name(version), name) << version.toStdString();
        EXPECT_FALSE(package_file_name(version).contains('/'));
    }
}

TEST_F(UpdateRulesTest, FileDigestMatchesAKnownOneAcrossBlocks) {
    // More than one block, and not a multiple of it.
    QByteArray bytes;
    // DIGEST_BLOCK * 2 + 123 bytes make two full blocks and a partial one; i * 31 % 251 gives
    // varied byte values.
    for (int i = 0; i < DIGEST_BLOCK * 2 + 123; ++i) bytes.append(char(i * 31 % 251));
    const QString path = write_file("pkg.deb", bytes);
    EXPECT_EQ(sha256_file(path), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    // The SHA-256 of empty input is this standard value.
    EXPECT_EQ(sha256_file(write_file("empty.deb", {})),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A missing file yields no digest at all, not the digest of empty input.
    EXPECT_EQ(sha256_file(home() + "/missing.deb"), std::nullopt);
}

TEST(Digest, CaseInsensitiveMatchMismatchAndMissing) {
    const QString actual = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // The expected digest is compared ignoring letter case and surrounding whitespace.
    EXPECT_TRUE(digest_refusal(actual.toUpper(), actual).isEmpty());
    EXPECT_TRUE(digest_refusal(" " + actual + "\n", actual).isEmpty());
    const QString wrong = "FFFF456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // A mismatch shows the first 32 characters of each digest.
    EXPECT_EQ(digest_refusal(wrong, actual),
              "Sai chữ ký SHA256!\n\nMong đợi: FFFF456789abcdef0123456789abcdef...\n"
              "Thực tế:  0123456789abcdef0123456789abcdef...\n\nFile tải về có thể bị lỗi hoặc giả mạo. Đã xóa.");
    // A prefix of the right digest is not the digest.
    EXPECT_FALSE(digest_refusal(actual.left(32), actual).isEmpty());
    // An empty expected digest gets its own message, which names SHA256.
    const QString missing = digest_refusal("", actual);
    EXPECT_TRUE(missing.contains("SHA256")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("không cài đặt")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("Chưa tải gì về máy")) << missing.toStdString();
}

TEST(Downgrade, OnlyAGreaterBuildIsInstalled) {
    // downgrade_refusal(new build, running build, version) passes only a strictly greater new
    // build; an equal or lower one is refused.
    EXPECT_TRUE(downgrade_refusal(3, 2, "5.2").isEmpty());
    EXPECT_EQ(downgrade_refusal(2, 2, "5.1"),
              "Bản v5.1 (build 2) không mới hơn bản đang dùng (build 2).\nKhông cài đặt để tránh quay về bản cũ.");
    EXPECT_FALSE(downgrade_refusal(1, 2, "5.0").isEmpty());
    EXPECT_FALSE(downgrade_refusal(0, 1, "?").isEmpty());
}

TEST(Installer, PkexecAndDpkgByAbsolutePathWithAnArgumentList) {
    const QString path = "/tmp/kova x; rm -rf ~/kova_5.1_amd64.deb";
    // set_installer_program_for_tests replaces the program that runs dpkg and is reset right
    // after, so the real lookup below is unaffected.
    set_installer_program_for_tests("/bin/stand-in");
    const InstallCommand stand_in = install_command(path);
    set_installer_program_for_tests({});
    EXPECT_EQ(stand_in.program, "/bin/stand-in");
    // The path is one list element after /usr/bin/dpkg -i, kept whole despite its space and
    // semicolon.
    EXPECT_EQ(stand_in.arguments, QStringList({"/usr/bin/dpkg", "-i", path}));

    // This machine may lack pkexec; then nothing is started and the missing program is named.
    const InstallCommand real = install_command(path);
    // With no pkexec on this machine, nothing is started and the missing program is named.
    if (system_program("pkexec").isEmpty()) {
        EXPECT_TRUE(real.program.isEmpty());
        EXPECT_EQ(real.missing, "pkexec");
    } else {
        EXPECT_EQ(real.program, system_program("pkexec"));
        EXPECT_EQ(real.arguments, stand_in.arguments);
    }
}

// Trimmed standard error is used when it holds text, otherwise trimmed standard output; with
// neither, the exit code is reported.
TEST(Installer, FailureDetailPrefersErrorOutput) {
    EXPECT_EQ(installer_failure("  dpkg: lỗi\n", "out", 1), "dpkg: lỗi");
    EXPECT_EQ(installer_failure(" \n", " chỉ có stdout \n", 1), "chỉ có stdout");
    EXPECT_EQ(installer_failure("", "", 126), "Trình cài đặt kết thúc với mã 126");
}

TEST(Progress, LinesAndPercent) {
    // 1572864 bytes are 1.5 MB and 10485760 are 10.0 MB at 1024 × 1024 bytes each; the percent is
    // passed in, not computed here.
    EXPECT_EQ(progress_line(1572864, 10485760, 15), "📦 1.5 MB / 10.0 MB (15%)");
    // 8192 * 3 + 600 = 25176 bytes, about 24.6 KB, shown rounded as 25 KB.
    EXPECT_EQ(progress_line_unknown(8192 * 3 + 600), "📦 Đã tải: 25 KB");
    // 999 of 1000 rounds down to 99; the percent is capped at 100 and is 0 when the total is 0.
    EXPECT_EQ(percent_of(999, 1000), 99);
    EXPECT_EQ(percent_of(1000, 1000), 100);
    EXPECT_EQ(percent_of(5000, 1000), 100);  // a server that sends more than it announced
    EXPECT_EQ(percent_of(10, 0), 0);
}

}  // namespace
}  // namespace kova::update
