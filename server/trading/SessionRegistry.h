#pragma once

#include "Database.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

namespace sim {

/// Who has logged in from where. A session belongs to one user and one client address: a login with the
/// password opens it, every call made under it keeps it open, and it ends after `idle` without a call, when
/// the client ends it, or (on a single-login server) when the same user logs in from another address.
///
/// Sessions live in the store, so every instance on one database sees the same ones. Each instance keeps the
/// sessions it has confirmed and asks the store again only after RecheckAfter, and writes a call's time back
/// at most once per refresh step, so a call under a session usually costs a hash lookup.
class SessionRegistry
{
public:
    /// The wall clock idle times are measured with (UTC).
    using Clock = std::function<QDateTime()>;

    struct Settings
    {
        std::chrono::minutes idle{120};
        bool singleLogin = false;
    };

    /// How long a confirmed session is trusted without asking the store (another instance may end it).
    static constexpr std::chrono::seconds RecheckAfter{5};

    explicit SessionRegistry(Database &db);

    void configure(Settings settings);
    Settings settings() const;
    /// Replaces the wall clock (tests pin it); forgets what was confirmed under the old one.
    void setClock(Clock clock);

    /// Opens (or renews) the user's session from `address`; on a single-login server the user's other
    /// sessions end.
    void open(qint64 userId, const QString &address);
    /// True when the user has an open session from `address`; the call keeps it open.
    bool touch(qint64 userId, const QString &address);
    /// Ends the user's session from `address`, if any.
    void close(qint64 userId, const QString &address);

private:
    struct Key
    {
        qint64 userId;
        QString address;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.userId, key.address); }

    QDateTime now() const;
    /// How old a stored call time may grow before a call writes a new one.
    std::chrono::milliseconds refreshStep() const;
    void forget(qint64 userId, const QString &address);

    Database &m_db;
    mutable std::mutex m_mutex;
    Settings m_settings;
    Clock m_clock;
    /// When each session was last confirmed in the store (or opened here).
    QHash<Key, QDateTime> m_confirmed;
    /// Counts sessions ended here, so a confirmation read before an ending is not kept after it.
    quint64 m_endings = 0;
};

} // namespace sim
