/*
 * Hashes and checks passwords with libsodium. New passwords get argon2id strings at libsodium's
 * interactive limits. verify_password picks the check from the form of the stored text: an argon2
 * string goes to libsodium's verifier, 64 hex digits are compared with the SHA-256 hex of the
 * password, and anything else fails. needs_rehash tells login when to replace a stored hash.
 * ensure_sodium runs before every libsodium call.
 */
#include "core/auth/password.h"

#include <sodium.h>

#include <QRegularExpression>
#include <stdexcept>

#include "core/store/schema.h"

namespace kova {
namespace {

// Two passes over 64 MiB: above the OWASP minimum for argon2id (19 MiB, 2 passes).
constexpr unsigned long long OPS_LIMIT = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t MEM_LIMIT = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// sodium_init runs once; a failure is remembered in the static, so every later call throws.
void ensure_sodium() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

QString sha256_hex(const QByteArray& bytes) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    // toHex gives lowercase digits, so the result is always 64 lowercase hexadecimal characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

bool is_legacy_hash(const QString& stored) {
    // The pattern is anchored, so exactly 64 hex digits in either case count; 63 or 65 do not.
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex64.match(stored).hasMatch();
}

bool is_argon2_hash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

bool password_unset(const QString& stored) {
    // The mark is checked only as a prefix.
    return stored.isEmpty() || stored.startsWith(QLatin1String(NO_PASSWORD_MARK));
}

bool password_in_clear(const QString& stored) {
    return !password_unset(stored) && !is_legacy_hash(stored) && !is_argon2_hash(stored);
}

QString hash_password(const QString& password) {
    ensure_sodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output is a NUL-terminated ASCII string, so reading it as Latin-1 is exact.
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()), OPS_LIMIT, MEM_LIMIT,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify_password(const QString& password, const QString& stored_hash) {
    ensure_sodium();
    const QByteArray pw = password.toUtf8();
    if (is_argon2_hash(stored_hash)) {
        const QByteArray h = stored_hash.toLatin1();
        // The salt and cost come from the stored string itself, so hashes made at other limits
        // still verify.
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
    }
    if (is_legacy_hash(stored_hash)) {
        const QByteArray mine = sha256_hex(pw).toLatin1();
        // The stored digest is lowercased to match sha256_hex; both sides are 64 bytes, so the
        // fixed-length compare covers them whole.
        const QByteArray theirs = stored_hash.toLower().toLatin1();
        return sodium_memcmp(mine.constData(), theirs.constData(), 64) == 0;
    }
    // Clear text and the no-password mark never verify.
    return false;
}

bool needs_rehash(const QString& stored) {
    if (is_legacy_hash(stored)) return true;
    if (!is_argon2_hash(stored)) return false;
    const QByteArray h = stored.toLatin1();
    // libsodium returns 1 when the limits differ and -1 for a string it cannot parse; both count
    // as needing a rehash.
    return crypto_pwhash_str_needs_rehash(h.constData(), OPS_LIMIT, MEM_LIMIT) != 0;
}

}  // namespace kova
