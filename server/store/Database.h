#pragma once

#include <QString>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace sim {

class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One prepared statement with bound parameters (never SQL text built from values). Columns and
/// parameters count from 0 and 1 respectively, as in SQL.
class Statement
{
public:
    Statement(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement) {}

    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Statement &bindNull(int index);
    template <class T> Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bindNull(index);
    }
    /// Binds the arguments to parameters 1, 2, ...
    template <class... Args> Statement &bindAll(const Args &...args)
    {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    /// Advances to the next row; false when there is none (or the statement has run).
    bool step();
    /// Runs a statement that returns no rows.
    void run();

    qint64 int64(int column) const;
    /// Saturates at the 32-bit limits: counts reach clients in 32-bit wire fields, and a figure past them
    /// must arrive as the nearest one, never wrapped to a negative.
    int int32(int column) const { return int(std::clamp<qint64>(int64(column), INT_MIN, INT_MAX)); }
    QString text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
};

/// One SQLite connection and the statements prepared on it, each prepared once.
struct Connection
{
    sqlite3 *db = nullptr;
    std::unordered_map<const char *, sqlite3_stmt *> statements;
};

/// The scope of one transaction: statements prepared through it run inside it.
class Transaction
{
public:
    explicit Transaction(Connection &connection) : m_db(connection) {}
    /// A prepared statement, reset and with its bindings cleared. Prepared once per connection.
    Statement prepare(const char *sql);
    void exec(const char *sql);
    qint64 lastInsertId() const;
    /// Number of rows changed by the last statement.
    int changes() const;

private:
    Connection &m_db;
};

/// The service's database: SQLite in WAL mode. Every unit of work runs in one transaction on the writing
/// connection, serialised, so concurrent orders can never see each other's half-done state. Snapshot reads
/// run on a second connection beside the writer (WAL lets readers and one writer run at once), so a slow
/// page never holds up an order. Every statement is reset when its transaction ends: a statement left
/// mid-way would keep a read transaction open, pin the WAL (no checkpoint can pass it) and make the next
/// write fail once another process (`simserver adduser`) has committed.
class Database
{
public:
    /// Opens (creating if missing) the database file; ":memory:" for a private in-memory database.
    static std::unique_ptr<Database> openSqlite(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Runs `work` in a transaction that takes the write lock at once; commits when it returns, rolls
    /// back when it throws (and rethrows).
    template <class Work> auto write(Work &&work) -> decltype(work(std::declval<Transaction &>()))
    {
        std::lock_guard lock(m_mutex);
        return run(m_writer, "BEGIN IMMEDIATE", true, std::forward<Work>(work));
    }
    /// Reads run in a transaction too, so they see one consistent state. They take the writer's turn, so
    /// they see everything committed before them.
    template <class Work> auto read(Work &&work)
    {
        std::lock_guard lock(m_mutex);
        return run(m_writer, "BEGIN", false, std::forward<Work>(work));
    }
    /// A read on the reading connection, outside the write lock: it sees the last committed state and never
    /// waits for a writer (nor makes one wait). A private ":memory:" database has no second connection, so
    /// there it is an ordinary read.
    template <class Work> auto readSnapshot(Work &&work)
    {
        if (!m_reader.db) {
            return read(std::forward<Work>(work));
        }
        std::lock_guard lock(m_readerMutex);
        return run(m_reader, "BEGIN", false, std::forward<Work>(work));
    }

    /// Changes whenever a committed write has changed rows, in this process or another one on the same
    /// file: what was read at one version is current until it changes. Reads leave it as it is.
    quint64 version();
    /// Copies what the WAL holds back into the database without waiting for readers or writers (PASSIVE);
    /// SQLite's own checkpoint after commits does the same, this one catches up after a burst of readers.
    void checkpoint();

    const QString &path() const { return m_path; }

private:
    Database(sqlite3 *db, QString path);
    /// Runs `work` in a transaction on `connection` (the caller holds its lock); every statement is reset at
    /// the end, committed or not.
    template <class Work>
    auto run(Connection &connection, const char *begin, bool writes, Work &&work)
        -> decltype(work(std::declval<Transaction &>()))
    {
        Transaction transaction(connection);
        execRaw(connection, begin);
        const qint64 changesBefore = totalChanges(connection);
        try {
            if constexpr (std::is_void_v<decltype(work(transaction))>) {
                work(transaction);
                finish(connection, writes && totalChanges(connection) != changesBefore);
            } else {
                auto result = work(transaction);
                finish(connection, writes && totalChanges(connection) != changesBefore);
                return result;
            }
        } catch (...) {
            rollback(connection);
            throw;
        }
    }
    /// Commits; `changed` moves version() on.
    void finish(Connection &connection, bool changed);
    static qint64 totalChanges(Connection &connection);
    static void rollback(Connection &connection);
    static void resetStatements(Connection &connection);
    static void close(Connection &connection);
    static void configure(Connection &connection);

    friend class Transaction;
    static sqlite3_stmt *cached(Connection &connection, const char *sql);
    static void execRaw(Connection &connection, const char *sql);

    Connection m_writer;
    Connection m_reader;
    /// Asks only for the data version, so that question never waits behind a long snapshot read.
    Connection m_watcher;
    QString m_path;
    std::recursive_mutex m_mutex;
    std::mutex m_readerMutex;
    std::mutex m_watcherMutex;
    std::atomic<quint64> m_version = 0;
};

} // namespace sim
