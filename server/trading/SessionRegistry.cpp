/*
 * Keeps login sessions in the sessions table, with an in-memory cache of recent confirmations
 * guarded by one mutex. open() upserts the row and caches it. touch() answers from the cache when
 * it can; otherwise it reads the store, expires or refreshes last_seen, and caches the result.
 * close() and forget() drop entries and bump m_endings, so that a touch() that read the store
 * before an ending does not cache a session that has since ended. The clock can be swapped, which
 * clears the cache.
 */
#include "SessionRegistry.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace sim {

namespace {

/// Stored times are fixed-width UTC text, so they compare as text in SQL.
QString stored(const QDateTime &time)
{
    // Converting to UTC first gives every stored text the same offset, which keeps text order the
    // same as time order.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime fromStored(const QString &text)
{
    // Unreadable text gives an invalid QDateTime, which touch() treats as idle forever.
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

qint64 millis(std::chrono::milliseconds duration)
{
    return duration.count();
}

} // namespace

SessionRegistry::SessionRegistry(Database &db) : m_db(db), m_clock([] { return QDateTime::currentDateTimeUtc(); }) {}

void SessionRegistry::configure(Settings settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    // The idle time may have shrunk, so earlier confirmations are dropped and the next call checks
    // again under the new settings.
    m_confirmed.clear();
}

SessionRegistry::Settings SessionRegistry::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void SessionRegistry::setClock(Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
    m_confirmed.clear();
}

QDateTime SessionRegistry::now() const
{
    std::lock_guard lock(m_mutex);
    return m_clock();
}

std::chrono::milliseconds SessionRegistry::refreshStep() const
{
    // A minute at most, and a small part of the idle time, so a session in use never comes near expiring.
    const std::chrono::milliseconds quarter = std::chrono::milliseconds(settings().idle) / 4;
    // Idle 120 minutes gives a quarter of 30 minutes, clamped to 1 minute. Idle of 2 seconds gives
    // 500 ms, raised to 1 second.
    return std::clamp<std::chrono::milliseconds>(quarter, std::chrono::seconds(1), std::chrono::minutes(1));
}

void SessionRegistry::open(qint64 userId, const QString &address)
{
    const QDateTime current = now();
    const Settings settings = this->settings();
    const QString stamp = stored(current);
    const QString expired = stored(current.addMSecs(-millis(settings.idle)));
    m_db.write([&](Transaction &tx) {
        if (settings.singleLogin) {
            // The row for this same address is kept here and renewed by the upsert below.
            tx.prepare("DELETE FROM sessions WHERE user_id = ? AND address <> ?").bindAll(userId, address).run();
        }
        // Sessions idle too long go on the way, so the table holds live ones only.
        tx.prepare("DELETE FROM sessions WHERE last_seen < ?").bindAll(expired).run();
        // The upsert relies on (user_id, address) being unique in the table.
        tx.prepare(
              "INSERT INTO sessions (user_id, address, opened, last_seen) VALUES (?, ?, ?, ?) "
              "ON CONFLICT (user_id, address) DO UPDATE SET opened = excluded.opened, last_seen = excluded.last_seen")
            .bindAll(userId, address, stamp, stamp)
            .run();
    });
    std::lock_guard lock(m_mutex);
    // Counted as an ending, because other sessions may just have been deleted; a touch() reading
    // the store meanwhile will not cache its answer.
    ++m_endings;
    if (settings.singleLogin) {
        m_confirmed.removeIf([userId](const auto &entry) { return entry.key().userId == userId; });
    }
    m_confirmed.insert(Key{userId, address}, current);
}

bool SessionRegistry::touch(qint64 userId, const QString &address)
{
    if (userId == 0) {
        return false;
    }
    const Key key{userId, address};
    QDateTime current;
    Settings settings;
    quint64 endings = 0;
    {
        std::lock_guard lock(m_mutex);
        current = m_clock();
        const auto found = m_confirmed.constFind(key);
        // A hit must be newer than RecheckAfter and not in the future. After the clock moves back,
        // *found > current, which forces a store read.
        if (found != m_confirmed.cend() && *found <= current &&
            found->msecsTo(current) < millis(std::chrono::milliseconds(RecheckAfter))) {
            return true;
        }
        settings = m_settings;
        endings = m_endings;
    }

    // The store is read without holding the mutex; m_endings, copied above, catches any ending
    // that happens meanwhile.
    const std::optional<QString> seenText = m_db.readSnapshot([&](Transaction &tx) -> std::optional<QString> {
        Statement row = tx.prepare("SELECT last_seen FROM sessions WHERE user_id = ? AND address = ?");
        row.bindAll(userId, address);
        return row.step() ? std::optional<QString>(row.text(0)) : std::nullopt;
    });
    if (!seenText) {
        forget(userId, address);
        return false;
    }
    const QDateTime seen = fromStored(*seenText);
    // Unreadable stored times count as the largest idle time, so they expire.
    const qint64 idleFor = seen.isValid() ? seen.msecsTo(current) : std::numeric_limits<qint64>::max();
    if (idleFor > millis(settings.idle)) {
        // Unless a login renewed it meanwhile (then its time differs), it is gone.
        m_db.write([&](Transaction &tx) {
            // Matching on the last_seen text that was read lets a concurrent login, which wrote a
            // new time, keep its row.
            tx.prepare("DELETE FROM sessions WHERE user_id = ? AND address = ? AND last_seen = ?")
                .bindAll(userId, address, *seenText)
                .run();
        });
        forget(userId, address);
        return false;
    }
    // With idle 120 minutes the step is 1 minute, so a call 30 s after the last write writes
    // nothing. The last_seen < ? condition keeps a newer time written elsewhere from being moved
    // back.
    if (idleFor >= millis(refreshStep())) {
        m_db.write([&](Transaction &tx) {
            tx.prepare("UPDATE sessions SET last_seen = ? WHERE user_id = ? AND address = ? AND last_seen < ?")
                .bindAll(stored(current), userId, address, stored(current))
                .run();
        });
    }
    std::lock_guard lock(m_mutex);
    // A session ended while the store was asked stays ended.
    if (m_endings == endings) {
        m_confirmed.insert(key, current);
    }
    return true;
}

void SessionRegistry::close(qint64 userId, const QString &address)
{
    m_db.write([&](Transaction &tx) {
        tx.prepare("DELETE FROM sessions WHERE user_id = ? AND address = ?").bindAll(userId, address).run();
    });
    forget(userId, address);
}

void SessionRegistry::forget(qint64 userId, const QString &address)
{
    std::lock_guard lock(m_mutex);
    ++m_endings;
    m_confirmed.remove(Key{userId, address});
}

} // namespace sim
