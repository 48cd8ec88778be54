/*
 * Holds the update rules that the checker, downloader and installer share. These cover tolerant
 * manifest parsing and a JSON state file in the data folder that records installed and skipped
 * builds. They also include the refusal texts for addresses, digests and downgrades, the package
 * file name, a streaming SHA-256 of a file, and the privileged install command with its test
 * override. Build comparisons take the maximum of the compiled BUILD and the recorded numbers, so
 * the state file can only raise them. Each refusal function returns an empty string to allow and a
 * user-facing message otherwise.
 */
#include "core/update/update_rules.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStringDecoder>
#include <algorithm>
#include <mutex>
#include <sodium.h>
#include <stdexcept>

#include "core/store/config.h"
#include "core/update/release.h"

namespace kova::update {
namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// A stored whole number, or 0 for anything else (a hand-edited file may hold texts or nulls).
long long whole_or_zero(const ordered_json& state, const char* key) {
    auto it = state.find(key);
    if (it == state.end() || !it->is_number_integer()) return 0;
    return it->get<long long>();
}

// Numbers keep their JSON spelling through dump(), so 2.1 gives "2.1". Objects, arrays, booleans
// and null take the fallback.
QString text_of(const json& value, const QString& fallback) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number()) return QString::fromStdString(value.dump());
    return fallback;
}

std::mutex& installer_mutex() {
    static std::mutex m;
    return m;
}
QString& installer_override() {
    static QString program;
    return program;
}

}  // namespace

// ---------------------------------------------------------------- manifest

std::optional<long long> Manifest::build_number() const {
    // Only a JSON integer counts here: the string "42" gives nullopt, though build_value still
    // reads it as 42.
    if (build.is_number_integer()) return build.get<long long>();
    return std::nullopt;
}

// "42" gives 42, while "4a", "-3" and "" give 0. Digit strings too long to fit fail toLongLong and
// also give 0.
long long Manifest::build_value() const {
    if (auto n = build_number()) return *n;
    if (!build.is_string()) return 0;
    const QString text = QString::fromStdString(build.get<std::string>());
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const long long n = text.toLongLong(&ok);
    return ok ? n : 0;
}

// Gives "?" when build is neither a string nor a number.
QString Manifest::build_text() const { return text_of(build, QStringLiteral("?")); }

Manifest parse_manifest(const QByteArray& body) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    // Bytes that are not valid UTF-8 are refused before the JSON parse, which reads the raw body.
    if (utf8.hasError()) throw std::runtime_error("Manifest không phải văn bản UTF-8");
    // With exceptions disabled, malformed input returns a discarded value instead of throwing.
    const json j = json::parse(body.constData(), body.constData() + body.size(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) throw std::runtime_error("Manifest không phải JSON hợp lệ");
    if (!j.is_object()) throw std::runtime_error("Manifest không phải một đối tượng JSON");

    Manifest m;
    // Each field is taken only when it has the expected type; otherwise the Manifest default
    // stays. Version and app_name also accept numbers.
    if (auto it = j.find("version"); it != j.end()) m.version = text_of(*it, m.version);
    if (auto it = j.find("build"); it != j.end()) m.build = *it;
    if (auto it = j.find("changelog"); it != j.end() && it->is_array())
        for (const json& line : *it)
            if (line.is_string()) m.changelog << QString::fromStdString(line.get<std::string>());
    if (auto it = j.find("force_update"); it != j.end() && it->is_boolean()) m.force_update = it->get<bool>();
    if (auto it = j.find("download_url"); it != j.end() && it->is_string())
        m.download_url = QString::fromStdString(it->get<std::string>()).trimmed();
    if (auto it = j.find("sha256"); it != j.end() && it->is_string())
        m.sha256 = QString::fromStdString(it->get<std::string>()).trimmed();
    if (auto it = j.find("app_name"); it != j.end()) m.app_name = text_of(*it, m.app_name);
    // A negative or non-integer size leaves `size` unset, and release_refusal refuses such a
    // release.
    if (auto it = j.find("size"); it != j.end() && it->is_number_integer() && it->get<long long>() >= 0)
        m.size = it->get<long long>();
    if (auto it = j.find("signature"); it != j.end() && it->is_string())
        m.signature = QString::fromStdString(it->get<std::string>()).trimmed();
    return m;
}

// ---------------------------------------------------------------- state file and builds

QString UPDATE_STATE_FILE() { return data_dir() + QStringLiteral("/update_state.json"); }

ordered_json read_update_state() { return read_json_object(UPDATE_STATE_FILE()); }

void write_update_state(const ordered_json& state) {
    // The data folder is created first. If that fails, the error names the path and nothing is
    // written.
    if (!QDir().mkpath(data_dir()))
        throw std::runtime_error(("Không tạo được thư mục: " + data_dir()).toStdString());
    write_json_file(UPDATE_STATE_FILE(), state, /*ensure_ascii=*/false);
}

// With BUILD 40 and installed_build 42 this gives 42. A recorded value below BUILD never lowers
// the result.
long long current_build() { return std::max(BUILD, whole_or_zero(read_update_state(), "installed_build")); }

long long get_effective_build() {
    // With a current build of 42 and skipped_build 45, the result is 45.
    return std::max(current_build(), whole_or_zero(read_update_state(), "skipped_build"));
}

void record_skipped_build(long long build) {
    ordered_json state = read_update_state();
    // Taking the maximum means recording an older skip never lowers the stored one.
    state["skipped_build"] = std::max(whole_or_zero(state, "skipped_build"), build);
    write_update_state(state);
}

void record_installed(long long build, const QString& version) {
    ordered_json state = read_update_state();
    state["installed_build"] = std::max(whole_or_zero(state, "installed_build"), build);
    state["installed_version"] = version.toStdString();
    // Installing clears the skip, so the effective build falls back to the installed one.
    state.erase("skipped_build");
    write_update_state(state);
}

// ---------------------------------------------------------------- addresses

QString url_refusal(const QUrl& url) {
    const QString shown = url.toDisplayString();
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Địa chỉ không hợp lệ: %1").arg(shown.isEmpty() ? QStringLiteral("(trống)") : shown);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return {};
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        // Plain HTTP is allowed only for "localhost" or a loopback address such as 127.0.0.1. A
        // host name like "example.com" makes a null QHostAddress, which is not loopback.
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback()) return {};
    }
    return QStringLiteral("Địa chỉ không an toàn, chỉ chấp nhận HTTPS: %1").arg(shown);
}

// ---------------------------------------------------------------- download and digest

QString package_file_name(const QString& version) {
    QString safe;
    // "2.1 beta/1" becomes "2.1_beta_1", giving "kova_2.1_beta_1_amd64.deb".
    for (QChar c : version) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'-' || c == u'_';
        safe += plain ? c : QChar(u'_');
    }
    // "." and ".." alone would name a folder, not a file part.
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String("..")) safe.replace(u'.', u'_');
    return QStringLiteral("kova_%1_amd64.deb").arg(safe);
}

std::optional<QString> sha256_file(const QString& path) {
    QFile f(path);
    // The file is read in DIGEST_BLOCK chunks, so it is never held whole in memory. A failed open
    // or read gives nullopt, and the digest comes back as lower-case hex.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    QByteArray block(DIGEST_BLOCK, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(block.data(), block.size());
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(n));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

QString digest_refusal(const QString& expected, const QString& actual) {
    if (expected.trimmed().isEmpty())
        return QStringLiteral("Bản cập nhật không có chữ ký SHA256 nên không thể xác minh file tải về.\n\n"
                              "Chưa tải gì về máy; không cài đặt file chưa được xác minh.");
    // The comparison ignores case and trims `expected` only.
    if (expected.trimmed().compare(actual, Qt::CaseInsensitive) == 0) return {};
    return QStringLiteral("Sai chữ ký SHA256!\n\nMong đợi: %1...\nThực tế:  %2...\n\n"
                          "File tải về có thể bị lỗi hoặc giả mạo. Đã xóa.")
        .arg(expected.trimmed().left(32), actual.left(32));
}

QString downgrade_refusal(long long build, long long current, const QString& version) {
    // Only a strictly greater build passes, so an equal build is refused too.
    if (build > current) return {};
    return QStringLiteral("Bản v%1 (build %2) không mới hơn bản đang dùng (build %3).\n"
                          "Không cài đặt để tránh quay về bản cũ.")
        .arg(version)
        .arg(build)
        .arg(current);
}

// ---------------------------------------------------------------- installation

InstallCommand install_command(const QString& package_path) {
    QString program;
    {
        std::lock_guard lock(installer_mutex());
        // A test override is read under the lock. Otherwise pkexec is looked up in the system
        // folders.
        program = installer_override();
    }
    if (program.isEmpty()) program = system_program(QStringLiteral("pkexec"));
    const QString dpkg = system_program(QStringLiteral("dpkg"));
    // The third field names the missing program, and pkexec is reported first when both are
    // missing.
    if (program.isEmpty() || dpkg.isEmpty())
        return {{}, {}, program.isEmpty() ? QStringLiteral("pkexec") : QStringLiteral("dpkg")};
    // The chosen program runs dpkg -i on the package, so pkexec elevates dpkg itself.
    return {program, {dpkg, QStringLiteral("-i"), package_path}, {}};
}

void set_installer_program_for_tests(const QString& program) {
    std::lock_guard lock(installer_mutex());
    installer_override() = program;
}

QString progress_line(qint64 received, qint64 total, int percent) {
    constexpr double MB = 1024.0 * 1024.0;
    // 5 MiB of 20 MiB at 25 gives "📦 5.0 MB / 20.0 MB (25%)".
    return QStringLiteral("📦 %1 MB / %2 MB (%3%)")
        .arg(double(received) / MB, 0, 'f', 1)
        .arg(double(total) / MB, 0, 'f', 1)
        .arg(percent);
}

QString progress_line_unknown(qint64 received) {
    // Shows whole kilobytes: 1536 bytes gives "2 KB" after rounding 1.5.
    return QStringLiteral("📦 Đã tải: %1 KB").arg(double(received) / 1024.0, 0, 'f', 0);
}

int percent_of(qint64 received, qint64 total) {
    if (total <= 0) return 0;
    // A received count above total is clamped to 100, and 30 of 120 gives 25.
    return int(std::clamp<qint64>(received * 100 / total, 0, 100));
}

QString installer_failure(const QByteArray& standard_error, const QByteArray& standard_output, int exit_code) {
    // Standard error is preferred, then standard output, and only when both are blank the exit
    // code.
    QString detail = QString::fromUtf8(standard_error).trimmed();
    if (detail.isEmpty()) detail = QString::fromUtf8(standard_output).trimmed();
    if (detail.isEmpty()) detail = QStringLiteral("Trình cài đặt kết thúc với mã %1").arg(exit_code);
    return detail;
}

}  // namespace kova::update
