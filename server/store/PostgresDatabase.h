#pragma once

#include "Database.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace sim {

/// The database shared by several servers: PostgreSQL. Each unit of work takes a connection from a small
/// pool, so requests run side by side. Writes run at the serialisable level: two orders that touch the same
/// account cannot both pass a check the other's change would fail; the one the database turns away runs again
/// from the start (a few times, with a short random pause). A connection that breaks (the database restarted)
/// is dropped and the next transaction opens a new one; work that fails on it fails with a DbError, never
/// half-done.
class PostgresDatabase : public Database
{
public:
    /// Connects once (so a wrong address is reported at once) and makes the shared version counter.
    explicit PostgresDatabase(const QString &url, int poolSize = 24);
    ~PostgresDatabase() override;

    quint64 version() override;
    bool lead() override;
    Dialect dialect() const override { return Dialect::Postgres; }

    /// Transactions run again after a conflict since this database was opened.
    quint64 retries() const { return m_retries.load(); }

protected:
    void transact(Mode mode, const std::function<void(Transaction &)> &work) override;

private:
    class Connection;

    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);

    QByteArray m_url;
    int m_poolSize;
    std::mutex m_poolMutex;
    std::condition_variable m_poolFree;
    std::vector<std::unique_ptr<Connection>> m_idle;
    int m_open = 0;

    std::mutex m_watcherMutex;
    std::unique_ptr<Connection> m_watcher;
    std::mutex m_leaderMutex;
    std::unique_ptr<Connection> m_leader;
    bool m_leading = false;

    std::atomic<quint64> m_version = 0;
    std::atomic<quint64> m_retries = 0;
};

} // namespace sim
