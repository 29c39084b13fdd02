#include "PasswordHasher.h"

#include "Database.h"

#include <sodium.h>

namespace sim {

PasswordHasher::PasswordHasher(Strength strength) : m_strength(strength)
{
    if (sodium_init() < 0) {
        throw DbError("libsodium cannot be initialised");
    }
}

QString PasswordHasher::hash(const QString &password) const
{
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool minimal = m_strength == Strength::Minimal;
    if (crypto_pwhash_str_alg(out, bytes.constData(), quint64(bytes.size()),
                              minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw DbError("out of memory while hashing a password");
    }
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString &hash, const QString &password) const
{
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

} // namespace sim
