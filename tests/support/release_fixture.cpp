/*
 * Builds update-test material: a real Debian package from a temporary tree and a fresh Ed25519 key
 * that signs releases. make_deb writes a control file and a payload under a QTemporaryDir, runs
 * dpkg-deb and returns the archive's bytes. The folder is removed when the function returns. sign
 * uses the secret key that the constructor made.
 */
#include "support/release_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

namespace kova::test {

QByteArray make_deb(const QString& package, const QString& version, int payload) {
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    QDir().mkpath(root + "/DEBIAN");
    QDir().mkpath(root + "/usr/share/kova-test");
    QFile control(root + "/DEBIAN/control");
    control.open(QIODevice::WriteOnly);
    control.write(QStringLiteral("Package: %1\nVersion: %2\nArchitecture: amd64\nMaintainer: KOVA <hotro@kova.vn>\n"
                                 "Description: test package\n")
                      .arg(package, version)
                      .toUtf8());
    control.close();
    QByteArray bytes;
    // A fixed pattern, i × 7 mod 256: bytes 0, 7, 14, and so on, with byte 37 being 259 mod 256 =
    // 3, so equal sizes give equal payloads.
    for (int i = 0; i < payload; ++i) bytes.append(char(i * 7 % 256));
    QFile data(root + "/usr/share/kova-test/payload.bin");
    data.open(QIODevice::WriteOnly);
    data.write(bytes);
    data.close();

    QProcess p;
    // -Znone stores the data uncompressed and --root-owner-group records every file as root's, so
    // the package's size follows the payload and not the user running the tests.
    p.start("/usr/bin/dpkg-deb", {"-Znone", "--root-owner-group", "--build", root, dir.filePath("out.deb")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "dpkg-deb: " << p.readAllStandardError().toStdString();
        return {};
    }
    QFile deb(dir.filePath("out.deb"));
    deb.open(QIODevice::ReadOnly);
    return deb.readAll();
}

SigningKey::SigningKey() {
    EXPECT_GE(sodium_init(), 0);
    public_key.resize(crypto_sign_PUBLICKEYBYTES);
    secret_key.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(public_key.data()),
                        reinterpret_cast<unsigned char*>(secret_key.data()));
}

QString SigningKey::sign(const update::Release& release) const {
    const QByteArray message = update::signed_statement(release);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secret_key.constData()));
    return QString::fromLatin1(signature.toBase64());
}

}  // namespace kova::test
