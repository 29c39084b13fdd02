#pragma once

#include "Database.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace sim {

/// The database on one machine: SQLite in WAL mode. Every unit of work runs in one transaction on the
/// writing connection, serialised. Snapshot reads run on a second connection beside the writer (WAL lets
/// readers and one writer run at once), so a slow page never holds up an order. Every statement is reset when
/// its transaction ends: a statement left mid-way would keep a read transaction open, pin the WAL (no
/// checkpoint can pass it) and make the next write fail once another process (`simserver adduser`) has
/// committed.
class SqliteDatabase : public Database
{
public:
    /// Opens (creating if missing) the database file; ":memory:" for a private in-memory database.
    explicit SqliteDatabase(const QString &path);
    ~SqliteDatabase() override;

    quint64 version() override;
    /// A PASSIVE checkpoint: SQLite's own checkpoint after commits does the same, this one catches up after a
    /// burst of readers.
    void checkpoint() override;
    Dialect dialect() const override { return Dialect::Sqlite; }

protected:
    void transact(Mode mode, const std::function<void(Transaction &)> &work) override;

private:
    class Connection;

    /// Runs `work` in a transaction on `connection` (the caller holds its lock); every statement is reset at
    /// the end, committed or not.
    void run(Connection &connection, const char *begin, bool writes, const std::function<void(Transaction &)> &work);

    std::unique_ptr<Connection> m_writer;
    std::unique_ptr<Connection> m_reader;
    /// Asks only for the data version, so that question never waits behind a long snapshot read.
    std::unique_ptr<Connection> m_watcher;
    std::recursive_mutex m_mutex;
    std::mutex m_readerMutex;
    std::mutex m_watcherMutex;
    std::atomic<quint64> m_version = 0;
};

} // namespace sim
