/*
 * Hashes and checks passwords with libsodium's Argon2id. A process-wide semaphore with
 * concurrentLimit() slots gates every hash and verify. The constructor initialises libsodium, and
 * needsRehash compares a stored hash's parameters with this hasher's strength.
 */
#include "PasswordHasher.h"

#include "Database.h"

#include <QSemaphore>
#include <QThread>

#include <algorithm>

#include <sodium.h>

namespace sim {

namespace {
QSemaphore &hashingSlots()
{
    // A function-local static, built on first use and sized once; later changes to the thread
    // count never resize it.
    static QSemaphore semaphore(PasswordHasher::concurrentLimit());
    return semaphore;
}
} // namespace

PasswordHasher::PasswordHasher(Strength strength) : m_strength(strength)
{
    // Only a negative result is failure: 1 means already initialised, so any number of hashers may
    // be built.
    if (sodium_init() < 0) {
        throw DbError("libsodium cannot be initialised");
    }
}

bool PasswordHasher::needsRehash(const QString &hash) const
{
    const QByteArray stored = hash.toLatin1();
    const bool minimal = m_strength == Strength::Minimal;
    // -1 (not a hash of this kind) counts as no: there is nothing to replace it with before a check passes.
    return crypto_pwhash_str_needs_rehash(stored.constData(), minimal ? crypto_pwhash_OPSLIMIT_MIN : InteractiveOps,
                                          minimal ? crypto_pwhash_MEMLIMIT_MIN : InteractiveMemory) == 1;
}

int PasswordHasher::concurrentLimit()
{
    // The clamp keeps at least one slot, so a zero-slot semaphore can never block every caller
    // forever.
    return std::max(1, QThread::idealThreadCount());
}

QString PasswordHasher::hash(const QString &password) const
{
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool minimal = m_strength == Strength::Minimal;
    hashingSlots().acquire();
    // Returns the slot on every exit, including the throw below.
    const QSemaphoreReleaser slot(hashingSlots());
    if (crypto_pwhash_str_alg(
            out, bytes.constData(), quint64(bytes.size()), minimal ? crypto_pwhash_OPSLIMIT_MIN : InteractiveOps,
            minimal ? crypto_pwhash_MEMLIMIT_MIN : InteractiveMemory, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw DbError("out of memory while hashing a password");
    }
    // The encoded hash is ASCII, so Latin-1 round-trips with the toLatin1 in verify and
    // needsRehash.
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString &hash, const QString &password) const
{
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    hashingSlots().acquire();
    const QSemaphoreReleaser slot(hashingSlots());
    // Cost parameters come from the stored text, not from m_strength.
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

} // namespace sim
