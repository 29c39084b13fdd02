#pragma once

#include <QString>

namespace sim {

/// Argon2id password hashes (libsodium). The hash text carries its own parameters, so hashes made with
/// either strength verify alike.
class PasswordHasher
{
public:
    enum class Strength
    {
        Interactive, ///< what the service uses
        Minimal,     ///< for tests that create many users
    };
    explicit PasswordHasher(Strength strength = Strength::Interactive);

    QString hash(const QString &password) const;
    bool verify(const QString &hash, const QString &password) const;

private:
    Strength m_strength;
};

} // namespace sim
