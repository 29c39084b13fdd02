/*
 * Records failed logins in the login_failures table, per name and per client address, and reports
 * whether either count within the trailing window has reached its limit.
 */
#include "LoginThrottle.h"

namespace sim {

namespace {

/// Fixed-width UTC text, so times compare as text in SQL.
QString stored(const QDateTime &time)
{
    // ISO text with milliseconds in UTC always has the same width, so SQL's text comparison orders
    // the times correctly.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

LoginThrottle::LoginThrottle(Database &db) : m_db(db), m_clock([] { return QDateTime::currentDateTimeUtc(); }) {}

void LoginThrottle::setClock(Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

QDateTime LoginThrottle::now() const
{
    std::lock_guard lock(m_mutex);
    return m_clock();
}

bool LoginThrottle::blocked(const QString &name, const QString &address)
{
    // Only failures strictly after now minus Window count; for example, at 12:10:00 a failure at
    // 12:00:00 no longer counts.
    const QString since = stored(now().addSecs(-std::chrono::seconds(Window).count()));
    return m_db.readSnapshot([&](Transaction &tx) {
        Statement counts = tx.prepare("SELECT (SELECT COUNT(*) FROM login_failures WHERE name = ? AND time > ?), "
                                      "(SELECT COUNT(*) FROM login_failures WHERE address = ? AND time > ?)");
        counts.bindAll(name.left(StoredNameLength), since, address, since);
        counts.step();
        return counts.int64(0) >= NameLimit || counts.int64(1) >= AddressLimit;
    });
}

void LoginThrottle::failed(const QString &name, const QString &address)
{
    const QDateTime current = now();
    const QString since = stored(current.addSecs(-std::chrono::seconds(Window).count()));
    // Each failure prunes old rows for every name and address, which keeps the table to about one
    // window's worth of rows.
    m_db.write([&](Transaction &tx) {
        // Failures past the window count for nothing any more.
        tx.prepare("DELETE FROM login_failures WHERE time <= ?").bindAll(since).run();
        tx.prepare("INSERT INTO login_failures (name, address, time) VALUES (?, ?, ?)")
            .bindAll(name.left(StoredNameLength), address, stored(current))
            .run();
    });
}

void LoginThrottle::succeeded(const QString &name)
{
    m_db.write([&](Transaction &tx) {
        // Only the name's failures are cleared; those counted against the address stay until they
        // age out.
        tx.prepare("DELETE FROM login_failures WHERE name = ?").bindAll(name.left(StoredNameLength)).run();
    });
}

} // namespace sim
