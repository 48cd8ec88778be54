/*
 * Implements the update trust checks in the order a download needs them. release_refusal gates the
 * announced release before any fetch: address, digest, size, and an Ed25519 signature over a fixed
 * statement. size_refusal checks the received byte count. read_package_control and package_refusal
 * then inspect the downloaded package through dpkg-deb and dpkg before installation. Trusted keys
 * are the built-in list plus one test key held in a mutex-guarded static. System programs are
 * resolved only from fixed system folders and are given 30 seconds to finish.
 */
#include "core/update/release.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <mutex>
#include <sodium.h>

namespace kova::update {
namespace {

// The maker's release keys (scripts/sign-update --public-key). Their private halves are kept by the
// maker, off every machine that builds from this repository. To change keys, ship a release signed
// with the old key that lists both, then drop the old one.
const char* const BUILT_IN_KEYS[] = {"w5tcJyQ0+c74buiRSqdb/bjGJs0A79Xz5zVcqWN7FGA="};

// These are suffixes for refusal texts: the first is used before anything is fetched, the second
// after a download has been deleted.
const QString NOTHING_FETCHED = QStringLiteral("Chưa tải gì về máy; không cài đặt.");
const QString DELETED = QStringLiteral("Không cài đặt. Đã xóa file tải về.");

// Function-local statics create the test key and its lock on first use, not during static
// initialisation.
std::mutex& extra_key_mutex() {
    static std::mutex m;
    return m;
}
QByteArray& extra_key() {
    static QByteArray key;
    return key;
}

// Decoding is strict: any invalid character yields an empty array, which then fails the size
// checks in verifies.
QByteArray from_base64(const QString& text) {
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// anchoredPattern forces the whole text to match, not just a substring.
bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The signed fields can hold no line break or other separator, so one statement reads one way only.
bool well_formed(const Release& r) {
    // No pattern admits a newline or a colon, so a version such as "1.2\nbuild: 9" is rejected. An
    // absent size also fails here, through its optional's truth value.
    return matches(QStringLiteral("[0-9A-Za-z.+~]+"), r.version) &&
           matches(QStringLiteral("[0-9A-Za-z._+~-]+"), r.file_name()) &&
           matches(QStringLiteral("[0-9a-fA-F]{64}"), r.sha256) && r.build >= 0 && r.size;
}

// Sizes are checked first so libsodium is never given a short buffer. A return of 0 from the
// verify call means the signature is valid.
bool verifies(const QByteArray& signature, const QByteArray& message, const QByteArray& key) {
    return signature.size() == crypto_sign_BYTES && key.size() == crypto_sign_PUBLICKEYBYTES &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

// Runs a system program with an argument list; nullopt when it cannot be found or started.
struct Run {
    // Stays -1 unless the process finishes normally.
    int code = -1;
    QByteArray out, err;
};
std::optional<Run> run(const QString& name, const QStringList& arguments) {
    const QString program = system_program(name);
    if (program.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(program, arguments, QIODevice::ReadOnly);
    // On a failed start, a timeout or a crash, the process is killed and reaped before returning
    // nothing.
    if (!p.waitForStarted() || !p.waitForFinished(30'000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return Run{p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace

QString Release::file_name() const { return QUrl(url).path().section(u'/', -1); }

Release release_of(const Manifest& m) {
    // The order follows Release's fields. build_value turns a textual or missing build into digits
    // or 0.
    return {m.download_url, m.version, m.build_value(), m.size, m.sha256, m.signature};
}

// An absent size prints 0, and sha256 is lower-cased so that the hex case of the manifest never
// changes the signed bytes.
QByteArray signed_statement(const Release& r) {
    // Joined, not formatted: a field is never read as a placeholder.
    return (QStringLiteral("KOVA update v1\nversion: ") + r.version + QStringLiteral("\nbuild: ") +
            QString::number(r.build) + QStringLiteral("\nfile: ") + r.file_name() + QStringLiteral("\nsize: ") +
            QString::number(r.size.value_or(0)) + QStringLiteral("\nsha256: ") + r.sha256.toLower() + u'\n')
        .toUtf8();
}

// The built-in keys are decoded on every call. An entry that fails to decode becomes an empty
// array, which verifies never accepts.
QList<QByteArray> trusted_update_keys() {
    QList<QByteArray> keys;
    for (const char* key : BUILT_IN_KEYS) keys << from_base64(QString::fromLatin1(key));
    std::lock_guard lock(extra_key_mutex());
    if (!extra_key().isEmpty()) keys << extra_key();
    return keys;
}

void set_extra_update_key_for_tests(const QByteArray& public_key) {
    std::lock_guard lock(extra_key_mutex());
    extra_key() = public_key;
}

QString release_refusal(const Release& r) {
    // The cheap checks come first: address, digest present, signature present, and a size between
    // 1 byte and MAX_PACKAGE_BYTES. Only then is any cryptography done.
    if (QString refusal = url_refusal(QUrl(r.url)); !refusal.isEmpty()) return refusal;
    if (r.sha256.isEmpty()) return digest_refusal({}, {});
    if (r.signature.isEmpty())
        return QStringLiteral("Bản cập nhật không có chữ ký số của KOVA nên không thể xác minh nguồn gốc.\n\n") +
               NOTHING_FETCHED;
    if (!r.size || *r.size <= 0 || *r.size > MAX_PACKAGE_BYTES)
        return QStringLiteral("Bản cập nhật không ghi kích thước file hợp lệ nên không thể giới hạn dung lượng tải về.\n\n") +
               NOTHING_FETCHED;

    // Initialised once through a static. If libsodium fails to start, signed_by_maker stays false
    // and every release is refused.
    static const bool sodium_ready = sodium_init() >= 0;
    bool signed_by_maker = false;
    if (sodium_ready && well_formed(r)) {
        const QByteArray signature = from_base64(r.signature);
        const QByteArray statement = signed_statement(r);
        // One verifying key is enough. Once it is found, the || skips verification with the
        // remaining keys.
        for (const QByteArray& key : trusted_update_keys())
            signed_by_maker = signed_by_maker || verifies(signature, statement, key);
    }
    if (!signed_by_maker)
        return QStringLiteral("Chữ ký số của bản cập nhật không hợp lệ!\n\n"
                              "Bản cập nhật không do KOVA phát hành hoặc đã bị sửa đổi.\n") +
               NOTHING_FETCHED;
    return {};
}

// With size 900, receiving 1000 gives the oversize text, 800 gives the short text, and 900 gives
// an empty string.
QString size_refusal(qint64 received, qint64 size) {
    if (received > size)
        return QStringLiteral("File tải về lớn hơn kích thước đã công bố (%1 byte). Đã dừng tải.\n\n").arg(size) + DELETED;
    if (received < size)
        return QStringLiteral("File tải về không đủ kích thước đã công bố (%1 / %2 byte).\n\n").arg(received).arg(size) +
               DELETED;
    return {};
}

QString system_program(const QString& name) {
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// dpkg-deb -f prints lines such as "Package: kova". "Package:" and "Version:" are both eight
// characters long, so mid(8) leaves just the value.
PackageControl read_package_control(const QString& path) {
    const auto r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), path, QStringLiteral("Package"), QStringLiteral("Version")});
    // A failure carries either the stderr text or, when that is empty, the exit code.
    if (!r) return {{}, {}, QStringLiteral("không chạy được dpkg-deb")};
    if (r->code != 0) {
        const QString err = QString::fromUtf8(r->err).trimmed();
        return {{}, {}, err.isEmpty() ? QStringLiteral("dpkg-deb kết thúc với mã %1").arg(r->code) : err};
    }
    PackageControl control;
    for (const QString& line : QString::fromUtf8(r->out).split(u'\n')) {
        if (line.startsWith(QLatin1String("Package:"))) control.package = line.mid(8).trimmed();
        if (line.startsWith(QLatin1String("Version:"))) control.version = line.mid(8).trimmed();
    }
    return control;
}

QString running_package_version() {
    // For example, with VERSION "2.0", BUILD 40, installed_build 42 and installed_version "2.1",
    // the result is "2.1-42". Without a newer recorded build it is "2.0-40".
    const long long build = current_build();
    QString version = VERSION;
    if (build > BUILD) {
        const auto state = read_update_state();
        if (auto it = state.find("installed_version"); it != state.end() && it->is_string())
            version = QString::fromStdString(it->get<std::string>());
    }
    return QStringLiteral("%1-%2").arg(version).arg(build);
}

QString package_refusal(const PackageControl& c, const Release& r, const QString& running) {
    if (!c.failure.isEmpty())
        return QStringLiteral("Không đọc được thông tin gói cài đặt: %1\n\n").arg(c.failure) + DELETED;
    // The package name must match exactly.
    if (c.package != QLatin1String("kova"))
        return QStringLiteral("Gói tải về không phải gói KOVA (tên gói: \"%1\").\n\n").arg(c.package) + DELETED;
    // A Debian version begins with a digit; anything else is refused before dpkg sees it.
    if (!matches(QStringLiteral("[0-9][0-9A-Za-z.+~:-]*"), c.version))
        return QStringLiteral("Gói tải về có phiên bản không hợp lệ (\"%1\").\n\n").arg(c.version) + DELETED;
    // dpkg --compare-versions exits 0 when the relation holds and 1 when it does not. Any other
    // code, or a failure to run, is treated as an error.
    const auto newer = run(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), c.version, QStringLiteral("gt"), running});
    if (!newer || (newer->code != 0 && newer->code != 1))
        return QStringLiteral("Không so sánh được phiên bản bằng dpkg.\n\n") + DELETED;
    if (newer->code != 0)
        return QStringLiteral("Gói tải về có phiên bản %1, không mới hơn bản đang dùng (%2).\n"
                              "Không cài đặt để tránh quay về bản cũ. Đã xóa file tải về.")
            .arg(c.version, running);
    // A release announced as version "2.1", build 42 must carry the control version "2.1-42"
    // exactly.
    const QString announced = QStringLiteral("%1-%2").arg(r.version).arg(r.build);
    if (c.version != announced)
        return QStringLiteral("Gói tải về có phiên bản %1, khác bản cập nhật đã công bố (%2).\n\n").arg(c.version, announced) +
               DELETED;
    return {};
}

}  // namespace kova::update
