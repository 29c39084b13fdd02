#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace sim {

class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A transaction the database gave up on because another one touched the same rows first (a serialisation
/// failure or a deadlock): nothing of it was kept, and running the same work again is safe.
class DbConflict : public DbError
{
public:
    using DbError::DbError;
};

/// The SQL the store speaks. Statements are written once, in the part both understand; the schema and a few
/// catalogue questions differ.
enum class Dialect
{
    Sqlite,
    Postgres,
};

/// One statement as a store runs it. Columns count from 0, parameters from 1.
class StatementBackend
{
public:
    virtual ~StatementBackend() = default;
    virtual void bindInt(int index, qint64 value) = 0;
    virtual void bindText(int index, const QByteArray &utf8) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    virtual qint64 int64(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual bool isNull(int column) const = 0;
};

/// One connection of a store, inside a transaction.
class ConnectionBackend
{
public:
    virtual ~ConnectionBackend() = default;
    /// The statement for the SQL literal at `sql`, prepared once per connection, reset and unbound.
    virtual StatementBackend &prepare(const char *sql) = 0;
    virtual void exec(const char *sql) = 0;
    virtual qint64 lastInsertId() = 0;
    virtual int changes() = 0;
    virtual Dialect dialect() const = 0;
};

/// One prepared statement with bound parameters (never SQL text built from values). Columns and
/// parameters count from 0 and 1 respectively, as in SQL.
class Statement
{
public:
    explicit Statement(StatementBackend &statement) : m_statement(&statement) {}

    Statement &bind(int index, qint64 value)
    {
        m_statement->bindInt(index, value);
        return *this;
    }
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, const QString &value)
    {
        m_statement->bindText(index, value.toUtf8());
        return *this;
    }
    Statement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Statement &bindNull(int index)
    {
        m_statement->bindNull(index);
        return *this;
    }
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
    bool step() { return m_statement->step(); }
    /// Runs a statement that returns no rows.
    void run()
    {
        while (step()) {
        }
    }

    qint64 int64(int column) const { return m_statement->int64(column); }
    /// Saturates at the 32-bit limits: counts reach clients in 32-bit wire fields, and a figure past them
    /// must arrive as the nearest one, never wrapped to a negative.
    int int32(int column) const { return int(std::clamp<qint64>(int64(column), INT_MIN, INT_MAX)); }
    QString text(int column) const { return m_statement->text(column); }
    bool isNull(int column) const { return m_statement->isNull(column); }

private:
    StatementBackend *m_statement;
};

/// The scope of one transaction: statements prepared through it run inside it.
class Transaction
{
public:
    explicit Transaction(ConnectionBackend &connection) : m_connection(connection) {}
    /// A prepared statement, reset and with its bindings cleared. Prepared once per connection.
    Statement prepare(const char *sql) { return Statement(m_connection.prepare(sql)); }
    void exec(const char *sql) { m_connection.exec(sql); }
    qint64 lastInsertId() const { return m_connection.lastInsertId(); }
    /// Number of rows changed by the last statement.
    int changes() const { return m_connection.changes(); }
    Dialect dialect() const { return m_connection.dialect(); }

private:
    ConnectionBackend &m_connection;
};

/// The service's database: SQLite on one machine (the default), or PostgreSQL shared by several servers.
/// Every unit of work runs in one transaction that commits when the work returns and rolls back when it
/// throws. Concurrent orders can never see each other's half-done state: SQLite runs one writer at a time,
/// PostgreSQL runs writers side by side at the serialisable level and runs a writer again from the start
/// when the database turned it away for touching what another one did (so write work must not change
/// anything outside the transaction before it returns).
class Database
{
public:
    /// Opens (creating if missing) the database file; ":memory:" for a private in-memory database.
    static std::unique_ptr<Database> openSqlite(const QString &path);
    /// Connects to a PostgreSQL database (a libpq connection string or postgresql:// URL).
    static std::unique_ptr<Database> openPostgres(const QString &url);
    virtual ~Database() = default;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Runs `work` in a transaction that writes; commits when it returns, rolls back when it throws (and
    /// rethrows).
    template <class Work> auto write(Work &&work) { return perform(Mode::Write, std::forward<Work>(work)); }
    /// Reads run in a transaction too, so they see one consistent state, including everything committed
    /// before them.
    template <class Work> auto read(Work &&work) { return perform(Mode::Read, std::forward<Work>(work)); }
    /// A read that never waits for a writer (nor makes one wait): it sees the last committed state.
    template <class Work> auto readSnapshot(Work &&work) { return perform(Mode::Snapshot, std::forward<Work>(work)); }

    /// Changes whenever a committed write has changed rows, in this process or another one on the same
    /// database: what was read at one version is current until it changes. Reads leave it as it is.
    virtual quint64 version() = 0;
    /// SQLite copies what the WAL holds back into the database without waiting for readers or writers.
    virtual void checkpoint() {}
    /// True while this process leads the servers sharing the database: the one that runs the market's own
    /// work (fills, stop targets, the close). Taken over by another server within seconds of the leader's
    /// end. A SQLite database has one server, which always leads.
    virtual bool lead() { return true; }

    virtual Dialect dialect() const = 0;
    /// The SQLite file; empty for PostgreSQL.
    const QString &path() const { return m_path; }

protected:
    enum class Mode
    {
        Write,
        Read,
        Snapshot,
    };
    explicit Database(QString path) : m_path(std::move(path)) {}
    /// Runs `work` in a transaction of `mode` (again, after a conflict, where the store can have them).
    virtual void transact(Mode mode, const std::function<void(Transaction &)> &work) = 0;

private:
    template <class Work> auto perform(Mode mode, Work &&work) -> decltype(work(std::declval<Transaction &>()))
    {
        using Result = decltype(work(std::declval<Transaction &>()));
        if constexpr (std::is_void_v<Result>) {
            transact(mode, [&work](Transaction &tx) { work(tx); });
        } else {
            std::optional<Result> result;
            transact(mode, [&work, &result](Transaction &tx) { result.emplace(work(tx)); });
            return std::move(*result);
        }
    }

    QString m_path;
};

} // namespace sim
