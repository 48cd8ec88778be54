#pragma once
#include <QByteArray>
#include <QString>

#include "core/update/release.h"

namespace kova::test {

// A tiny Debian package built by dpkg-deb: control data with this name and version, and a payload
// file of `payload` bytes stored uncompressed, so the package is a little larger than that.
// Empty (and the test fails) when dpkg-deb cannot build it.
QByteArray make_deb(const QString& package, const QString& version, int payload = 1000);

// A throwaway Ed25519 key pair, made fresh for each test.
struct SigningKey {
    SigningKey();
    QByteArray public_key;
    QByteArray secret_key;
    // Base64 detached signature of the release's signed statement.
    QString sign(const update::Release& release) const;
};

}  // namespace kova::test
