#pragma once

#include <QString>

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
    int int32(int column) const { return int(int64(column)); }
    QString text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
};

class Database;

/// The scope of one transaction: statements prepared through it run inside it.
class Transaction
{
public:
    explicit Transaction(Database &db) : m_db(db) {}
    /// A prepared statement, reset and with its bindings cleared. Prepared once per connection.
    Statement prepare(const char *sql);
    void exec(const char *sql);
    qint64 lastInsertId() const;
    /// Number of rows changed by the last statement.
    int changes() const;

private:
    Database &m_db;
};

/// The service's database: SQLite in WAL mode behind one connection. Every unit of work runs in one
/// transaction, serialised, so concurrent orders can never see each other's half-done state.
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
        Transaction transaction(*this);
        begin();
        try {
            if constexpr (std::is_void_v<decltype(work(transaction))>) {
                work(transaction);
                commit();
            } else {
                auto result = work(transaction);
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    /// Reads run in a transaction too, so they see one consistent state.
    template <class Work> auto read(Work &&work) { return write(std::forward<Work>(work)); }

    const QString &path() const { return m_path; }

private:
    friend class Transaction;
    Database(sqlite3 *db, QString path);
    void begin();
    void commit();
    void rollback();
    sqlite3_stmt *cached(const char *sql);
    void execRaw(const char *sql);

    sqlite3 *m_db;
    QString m_path;
    std::recursive_mutex m_mutex;
    std::unordered_map<const char *, sqlite3_stmt *> m_statements;
};

} // namespace sim
