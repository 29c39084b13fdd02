#pragma once

#include <QString>

namespace sim {

/// Argon2id password hashes (libsodium). The hash text carries its own parameters, so hashes made with
/// either strength, or with earlier parameters, verify alike. At most one hash or check per core runs at
/// once, process-wide: each holds its memory cost for its whole run, and a burst of logins must not take
/// the machine's memory (the rest wait their turn).
class PasswordHasher
{
public:
    enum class Strength
    {
        Interactive, ///< what the service uses
        Minimal,     ///< for tests that create many users
    };
    /// Interactive: 2 passes over 19 MiB, about 25 ms on a class server's core.
    static constexpr unsigned long long InteractiveOps = 2;
    static constexpr size_t InteractiveMemory = size_t(19) << 20;

    explicit PasswordHasher(Strength strength = Strength::Interactive);

    QString hash(const QString &password) const;
    bool verify(const QString &hash, const QString &password) const;
    /// True for a stored hash made with other parameters than this hasher's (an earlier version's 64 MiB
    /// ones): after a successful check it is worth storing hash(password) in its place.
    bool needsRehash(const QString &hash) const;

    /// How many hashes or checks may run at once (the cores).
    static int concurrentLimit();

private:
    Strength m_strength;
};

} // namespace sim
