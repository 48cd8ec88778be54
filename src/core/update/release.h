#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "core/update/update_rules.h"

// Updates come only from the maker. The maker signs, for each package, the manifest fields that
// decide what gets installed (scripts/sign-update); the program checks that signature with the key
// built into it before it downloads anything, the downloaded file against the signed size and
// digest, and the package's own control data before it hands the file to the installer.
namespace kova::update {

// A package larger than this is no update of ours, whatever a manifest says.
inline constexpr qint64 MAX_PACKAGE_BYTES = qint64(1) << 30;

// What an automatic update fetches and installs, as the manifest announced it.
struct Release {
    QString url;
    QString version;
    long long build = 0;
    std::optional<qint64> size;
    QString sha256;
    QString signature;  // Base64
    // The last segment of the address's path: the package's file name on the server.
    QString file_name() const;
};
Release release_of(const Manifest& manifest);

// The text the maker signs:
//   "KOVA update v1\nversion: {v}\nbuild: {b}\nfile: {f}\nsize: {n}\nsha256: {lower-case hex}\n"
QByteArray signed_statement(const Release& release);

// The Ed25519 public keys an update may be signed with: the maker's key built into the program,
// plus one that a test adds (nothing outside the process can add one).
QList<QByteArray> trusted_update_keys();
void set_extra_update_key_for_tests(const QByteArray& public_key);

// Empty when the release may be downloaded: an HTTPS (or loopback) address, a digest, a size and a
// signature that verifies with a trusted key over the fields above. Otherwise what the user reads;
// nothing has been downloaded at that point.
QString release_refusal(const Release& release);

// Empty when `received` bytes are what the signed size announced; otherwise why the file is refused.
// Called while downloading too: more than announced stops the download at once.
QString size_refusal(qint64 received, qint64 size);

// The absolute path of a system program, looked up only in the system's own folders (never PATH,
// which the user's environment decides); empty when it is not there.
QString system_program(const QString& name);

// The package's own control data, read with dpkg-deb (call off the UI thread).
struct PackageControl {
    QString package;
    QString version;
    QString failure;  // not empty when the file could not be read as a Debian package
};
PackageControl read_package_control(const QString& path);

// The Debian version of what runs now: "{VERSION}-{BUILD}", or the version this updater installed
// when its build is newer.
QString running_package_version();

// Empty when the downloaded package may be installed: it names itself `kova`, its version is newer
// than `running` (Debian's ordering, by dpkg) and it is the version and build the signed manifest
// announced. Otherwise the failure detail. Runs dpkg (call off the UI thread).
QString package_refusal(const PackageControl& control, const Release& release, const QString& running);

}  // namespace kova::update
