#pragma once

#include "Database.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

namespace sim {

/// Slows password guessing: after NameLimit failed logins for a name, or AddressLimit from one client address,
/// within Window, further attempts are turned away without a password check until the window has passed.
/// Failures are kept in the store, so every instance on one database counts them together.
class LoginThrottle
{
public:
    /// The wall clock the window is measured with (UTC).
    using Clock = std::function<QDateTime()>;

    static constexpr int NameLimit = 5;
    static constexpr int AddressLimit = 20;
    static constexpr std::chrono::minutes Window{10};
    /// Names are kept at most this long (a login name is far shorter).
    static constexpr int StoredNameLength = 64;

    explicit LoginThrottle(Database &db);
    /// Replaces the wall clock (tests pin it).
    void setClock(Clock clock);

    /// True when attempts for `name` or from `address` are turned away now.
    bool blocked(const QString &name, const QString &address);
    /// Counts a failed attempt.
    void failed(const QString &name, const QString &address);
    /// A correct password for `name`: its failures no longer count.
    void succeeded(const QString &name);

private:
    QDateTime now() const;

    Database &m_db;
    mutable std::mutex m_mutex;
    Clock m_clock;
};

} // namespace sim
