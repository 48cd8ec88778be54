#pragma once
#include <QString>

namespace kova {

// argon2id (libsodium) string for a new password.
QString hash_password(const QString& password);
// True when the password matches the stored hash: an argon2id string, or the unsalted SHA-256 hex
// digest that older stores hold. Constant-time for the legacy form.
bool verify_password(const QString& password, const QString& stored_hash);

QString sha256_hex(const QByteArray& bytes);
bool is_legacy_hash(const QString& stored);   // 64 hexadecimal digits
bool is_argon2_hash(const QString& stored);   // "$argon2id$..." / "$argon2i$..."
// A stored hash that should be replaced by a fresh argon2id hash after a successful login.
bool needs_rehash(const QString& stored);
// The stored text is neither a recognised hash nor the "no password yet" mark: an old
// installation kept the password itself there.
bool password_in_clear(const QString& stored);
// The account has no usable password yet (the first start must ask for one).
bool password_unset(const QString& stored);

}  // namespace kova
