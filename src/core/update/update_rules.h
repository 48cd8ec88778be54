#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace kova::update {

// The running program. Both come from the one place the build defines them (CMakeLists.txt), so
// the package name, the window title and the updater never disagree.
inline const QString VERSION = QStringLiteral(KOVA_VERSION);
inline constexpr long long BUILD = KOVA_BUILD;
// Fixed text on purpose: the update server tells clients apart by it.
inline const QString USER_AGENT = QStringLiteral("KOVA-UpdateChecker/5.0");

// Fetch limits.
inline constexpr int MANIFEST_TIMEOUT_MS = 10'000;
inline constexpr int DOWNLOAD_TIMEOUT_MS = 120'000;
inline constexpr int INSTALL_TIMEOUT_MS = 120'000;
inline constexpr int DOWNLOAD_BLOCK = 8192;
inline constexpr int DIGEST_BLOCK = 65536;
// A manifest is a few hundred bytes; anything past this is not one.
inline constexpr qint64 MANIFEST_MAX_BYTES = 1 << 20;

// ---------------------------------------------------------------- manifest

struct Manifest {
    QString version = QStringLiteral("?");
    // The "build" exactly as the server wrote it: a JSON number, a text, or nothing.
    nlohmann::json build;
    QStringList changelog;
    bool force_update = false;
    QString download_url;
    QString sha256;  // empty when the manifest carries none
    QString app_name = QStringLiteral("KOVA");
    // Added for signed updates; older programs ignore both. The package's size in bytes (a whole
    // JSON number), and the maker's Ed25519 signature in Base64 (see release.h).
    std::optional<qint64> size;
    QString signature;

    // The build when the server gave a whole JSON number. The silent start-up check trusts only this.
    std::optional<long long> build_number() const;
    // The build as the update page reads it: a whole number, or a text of digits as its number; else 0.
    long long build_value() const;
    // The build as shown on the page ("?" when missing).
    QString build_text() const;
};

// Reads a manifest body (UTF-8 JSON object). Throws std::runtime_error with a readable reason when
// the body is not UTF-8 or not a JSON object; missing or mistyped keys take their defaults.
Manifest parse_manifest(const QByteArray& body);

// ---------------------------------------------------------------- state file and builds

// DATA_DIR/update_state.json.
QString UPDATE_STATE_FILE();
// The state file as an object; a missing, unreadable or invalid file is an empty object.
nlohmann::ordered_json read_update_state();
// Creates the data folder when needed and replaces the file (two-space indent, UTF-8).
// Throws std::runtime_error when it cannot be written.
void write_update_state(const nlohmann::ordered_json& state);

// max(BUILD, installed_build): what the user runs now, as far as this updater knows.
long long current_build();
// max(current build, skipped_build): what the silent start-up check must exceed.
long long get_effective_build();

// "⏰ Để sau": skipped_build = max(stored, build).
void record_skipped_build(long long build);
// After a successful installation: installed_build = max(stored, build), installed_version,
// skipped_build removed.
void record_installed(long long build, const QString& version);

// ---------------------------------------------------------------- addresses

// Empty when the address may be fetched or opened: HTTPS with a host, or plain HTTP to this machine
// (127.0.0.1, ::1, localhost) so a local server can stand in for the real one. Otherwise the
// text the user sees.
QString url_refusal(const QUrl& url);

// ---------------------------------------------------------------- download and digest

// "kova_{version}_amd64.deb", the version reduced to letters, digits, ".", "-" and "_" so it can
// never leave the folder it is put in.
QString package_file_name(const QString& version);

// Lower-case hex SHA-256 of a file, read in DIGEST_BLOCK blocks; nullopt when it cannot be read.
std::optional<QString> sha256_file(const QString& path);

// Empty when `actual` equals `expected` (letter case aside). Otherwise the failure detail: for a
// manifest without a digest, why nothing is installed; for a mismatch, both digests' beginnings.
QString digest_refusal(const QString& expected, const QString& actual);

// Empty when `build` may be installed over `current`; otherwise the reason (never a downgrade or
// a reinstall of the same build through a stale or replayed manifest).
QString downgrade_refusal(long long build, long long current, const QString& version);

// ---------------------------------------------------------------- installation

struct InstallCommand {
    QString program;  // empty when pkexec or dpkg is not installed
    QStringList arguments;
    QString missing;  // the program that is not installed
};
// {pkexec} {dpkg} -i {path}, both by their absolute paths in the system's folders: an argument
// list, never a shell line.
InstallCommand install_command(const QString& package_path);
// Tests put a stand-in program in place of pkexec (the arguments stay the same); empty restores it.
void set_installer_program_for_tests(const QString& program);

// "📦 {MB done} MB / {MB total} MB ({percent}%)" with one decimal, MB = 1,048,576 bytes.
QString progress_line(qint64 received, qint64 total, int percent);
// "📦 Đã tải: {KB} KB", KB = 1,024 bytes, no decimals.
QString progress_line_unknown(qint64 received);
// Whole percent of received over total (0 when total is not positive), kept within 0..100.
int percent_of(qint64 received, qint64 total);

// The installer's failure detail: its error output trimmed, or its standard output when that is empty.
QString installer_failure(const QByteArray& standard_error, const QByteArray& standard_output, int exit_code);

}  // namespace kova::update
