#include "PostgresDatabase.h"

#include <QRandomGenerator>

#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace sim {

namespace {

/// Enough for any burst of orders on one account; each run waits a little longer.
constexpr int MaxAttempts = 40;

/// Every server on one database shares these two advisory locks: one guards the schema's migration, the other
/// is held by the leader. Keyed by database and schema, so test databases side by side do not share them.
constexpr const char *KeyOfThisDatabase = "hashtext(current_database() || '/' || current_schema())";

[[noreturn]] void fail(PGconn *connection, const PGresult *result, const std::string &what)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = result ? PQresultErrorMessage(result) : "";
    if (message.empty()) {
        message = PQerrorMessage(connection);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    const std::string text = what.substr(0, 60) + ": " + message;
    // serialization_failure and deadlock_detected: nothing was kept, and the work may run again.
    if (state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0)) {
        throw DbConflict(text);
    }
    throw DbError(text);
}

/// A result freed when it goes out of scope.
struct Result
{
    explicit Result(PGresult *result) : result(result) {}
    ~Result() { PQclear(result); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    PGresult *result;
};

/// Statements are written with SQLite's parameters: "?" (the next number) and "?N". PostgreSQL numbers them
/// "$N". Quoted text is left alone.
std::string translateParameters(const char *sql, int &count)
{
    std::string out;
    out.reserve(std::strlen(sql) + 16);
    bool quoted = false;
    int highest = 0;
    for (const char *p = sql; *p; ++p) {
        if (*p == '\'') {
            quoted = !quoted;
        }
        if (*p != '?' || quoted) {
            out += *p;
            continue;
        }
        int number = 0;
        const char *digits = p + 1;
        while (*digits >= '0' && *digits <= '9') {
            number = number * 10 + (*digits - '0');
            ++digits;
        }
        if (digits == p + 1) {
            number = highest + 1;
        }
        highest = std::max(highest, number);
        out += '$';
        out += std::to_string(number);
        p = digits - 1;
    }
    count = highest;
    return out;
}

} // namespace

/// One prepared statement of one connection. Parameters go as text and PostgreSQL gives each the type its
/// place in the statement asks for, as SQLite's loose typing did; rows come back as text too.
class PgStatement : public StatementBackend
{
public:
    PgStatement(PGconn *connection, const char *sql, int number, quint64 &changed, int &changes)
        : m_connection(connection), m_sql(sql), m_name("s" + std::to_string(number)), m_changed(changed),
          m_changes(changes)
    {
        m_translated = translateParameters(sql, m_count);
        m_values.resize(size_t(m_count));
        m_null.assign(size_t(m_count), true);
    }
    ~PgStatement() override { PQclear(m_result); }
    PgStatement(const PgStatement &) = delete;
    PgStatement &operator=(const PgStatement &) = delete;

    void bindInt(int index, qint64 value) override { set(index, QByteArray::number(value)); }
    void bindText(int index, const QByteArray &utf8) override { set(index, utf8); }
    void bindNull(int index) override
    {
        check(index);
        m_null[size_t(index - 1)] = true;
    }
    bool step() override
    {
        if (!m_result) {
            execute();
        }
        if (m_row + 1 >= PQntuples(m_result)) {
            m_row = PQntuples(m_result);
            return false;
        }
        ++m_row;
        return true;
    }
    qint64 int64(int column) const override
    {
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || PQgetisnull(m_result, m_row, column)) {
            return 0;
        }
        const char *value = PQgetvalue(m_result, m_row, column);
        const size_t length = size_t(PQgetlength(m_result, m_row, column));
        if (length == 1 && (*value == 't' || *value == 'f')) {
            return *value == 't' ? 1 : 0; // a comparison in the select list
        }
        qint64 number = 0;
        const auto [end, error] = std::from_chars(value, value + length, number);
        if (error == std::errc() && end == value + length) {
            return number;
        }
        // numeric (an average) or floating point: truncated toward zero, as SQLite reads a real as an integer
        return qint64(std::strtod(value, nullptr));
    }
    QString text(int column) const override
    {
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || PQgetisnull(m_result, m_row, column)) {
            return {};
        }
        return QString::fromUtf8(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }
    bool isNull(int column) const override
    {
        return !m_result || m_row < 0 || m_row >= PQntuples(m_result) || PQgetisnull(m_result, m_row, column);
    }

    void reset()
    {
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
        m_null.assign(size_t(m_count), true);
    }

private:
    void check(int index) const
    {
        if (index < 1 || index > m_count) {
            throw DbError("bind: parameter " + std::to_string(index) + " out of range in " + m_sql.substr(0, 60));
        }
    }
    void set(int index, const QByteArray &value)
    {
        check(index);
        m_values[size_t(index - 1)] = value;
        m_null[size_t(index - 1)] = false;
    }
    void execute()
    {
        if (!m_prepared) {
            const Result prepared(PQprepare(m_connection, m_name.c_str(), m_translated.c_str(), 0, nullptr));
            if (!prepared.result || PQresultStatus(prepared.result) != PGRES_COMMAND_OK) {
                fail(m_connection, prepared.result, m_sql);
            }
            m_prepared = true;
        }
        std::vector<const char *> values(static_cast<size_t>(m_count));
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = m_null[i] ? nullptr : m_values[i].constData();
        }
        m_result = PQexecPrepared(m_connection, m_name.c_str(), m_count, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            PGresult *failed = m_result;
            m_result = nullptr;
            const Result freed(failed);
            fail(m_connection, failed, m_sql);
        }
        m_row = -1;
        const char *command = PQcmdStatus(m_result);
        const bool modifies = std::strncmp(command, "INSERT", 6) == 0 || std::strncmp(command, "UPDATE", 6) == 0 ||
                              std::strncmp(command, "DELETE", 6) == 0;
        m_changes = modifies ? std::atoi(PQcmdTuples(m_result)) : 0;
        m_changed += quint64(m_changes);
    }

    PGconn *m_connection;
    std::string m_sql;
    std::string m_name;
    std::string m_translated;
    int m_count = 0;
    bool m_prepared = false;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    PGresult *m_result = nullptr;
    int m_row = -1;
    quint64 &m_changed;
    int &m_changes;
};

/// One connection and the statements prepared on it, each prepared once.
class PostgresDatabase::Connection : public ConnectionBackend
{
public:
    explicit Connection(const QByteArray &url) : m_connection(PQconnectdb(url.constData()))
    {
        if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
            std::string message = m_connection ? PQerrorMessage(m_connection) : "out of memory";
            while (!message.empty() && message.back() == '\n') {
                message.pop_back();
            }
            PQfinish(m_connection);
            throw DbError("cannot connect to PostgreSQL: " + message);
        }
        PQsetClientEncoding(m_connection, "UTF8");
        // "already exists, skipping" and the like are not for the console.
        PQsetNoticeProcessor(
            m_connection, [](void *, const char *) {}, nullptr);
    }
    ~Connection() override
    {
        m_statements.clear();
        PQfinish(m_connection);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    StatementBackend &prepare(const char *sql) override
    {
        // Keyed by the address of the literal: each call site prepares once.
        auto found = m_statements.find(sql);
        if (found == m_statements.end()) {
            auto statement =
                std::make_unique<PgStatement>(m_connection, sql, int(m_statements.size()), changed, m_changes);
            found = m_statements.emplace(sql, std::move(statement)).first;
        }
        found->second->reset();
        return *found->second;
    }
    void exec(const char *sql) override
    {
        const Result result(PQexec(m_connection, sql));
        const ExecStatusType status = result.result ? PQresultStatus(result.result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            fail(m_connection, result.result, sql);
        }
        m_changes = std::atoi(PQcmdTuples(result.result));
        ++changed; // schema changes and the like
    }
    qint64 lastInsertId() override
    {
        const Result result(PQexec(m_connection, "SELECT lastval()"));
        if (!result.result || PQresultStatus(result.result) != PGRES_TUPLES_OK || PQntuples(result.result) != 1) {
            fail(m_connection, result.result, "SELECT lastval()");
        }
        return std::strtoll(PQgetvalue(result.result, 0, 0), nullptr, 10);
    }
    int changes() override { return m_changes; }
    Dialect dialect() const override { return Dialect::Postgres; }

    /// The first column of the one row `sql` answers; nullopt when it fails or answers nothing.
    std::optional<QByteArray> value(const char *sql)
    {
        const Result result(PQexec(m_connection, sql));
        if (!result.result || PQresultStatus(result.result) != PGRES_TUPLES_OK || PQntuples(result.result) < 1) {
            return std::nullopt;
        }
        return QByteArray(PQgetvalue(result.result, 0, 0));
    }
    void rollbackQuietly()
    {
        finishStatements();
        if (PQtransactionStatus(m_connection) != PQTRANS_IDLE) {
            PQclear(PQexec(m_connection, "ROLLBACK"));
        }
    }
    void finishStatements()
    {
        for (auto &[sql, statement] : m_statements) {
            statement->reset();
        }
    }
    bool broken() const { return PQstatus(m_connection) != CONNECTION_OK; }

    /// Rows changed since this was last cleared.
    quint64 changed = 0;

private:
    PGconn *m_connection;
    int m_changes = 0;
    std::unordered_map<const char *, std::unique_ptr<PgStatement>> m_statements;
};

std::unique_ptr<Database> Database::openPostgres(const QString &url)
{
    return std::make_unique<PostgresDatabase>(url);
}

PostgresDatabase::PostgresDatabase(const QString &url, int poolSize)
    : Database(QString()), m_url(url.toUtf8()), m_poolSize(std::max(2, poolSize))
{
    // Servers starting side by side must not both make the counter.
    const std::string lock = std::string("SELECT pg_advisory_xact_lock(1, ") + KeyOfThisDatabase + ")";
    write([&lock](Transaction &tx) {
        tx.exec(lock.c_str());
        tx.exec("CREATE SEQUENCE IF NOT EXISTS data_version");
    });
}

PostgresDatabase::~PostgresDatabase() = default;

std::unique_ptr<PostgresDatabase::Connection> PostgresDatabase::acquire()
{
    std::unique_lock lock(m_poolMutex);
    m_poolFree.wait(lock, [this] { return !m_idle.empty() || m_open < m_poolSize; });
    if (!m_idle.empty()) {
        std::unique_ptr<Connection> connection = std::move(m_idle.back());
        m_idle.pop_back();
        return connection;
    }
    ++m_open;
    lock.unlock();
    try {
        return std::make_unique<Connection>(m_url);
    } catch (...) {
        lock.lock();
        --m_open;
        m_poolFree.notify_one();
        throw;
    }
}

void PostgresDatabase::release(std::unique_ptr<Connection> connection)
{
    std::lock_guard lock(m_poolMutex);
    if (connection->broken()) {
        connection.reset();
        --m_open;
    } else {
        m_idle.push_back(std::move(connection));
    }
    m_poolFree.notify_one();
}

void PostgresDatabase::transact(Mode mode, const std::function<void(Transaction &)> &work)
{
    const char *begin =
        mode == Mode::Write ? "BEGIN ISOLATION LEVEL SERIALIZABLE" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<Connection> connection = acquire();
        bool begun = false;
        try {
            connection->exec(begin);
            begun = true;
            connection->changed = 0;
            Transaction transaction(*connection);
            work(transaction);
            connection->finishStatements();
            const bool changed = mode == Mode::Write && connection->changed > 0;
            connection->exec("COMMIT");
            if (changed) {
                // Moved on after the commit, so another server never sees the new number before the new rows.
                connection->value("SELECT nextval('data_version')");
                m_version.fetch_add(1, std::memory_order_release);
            }
            release(std::move(connection));
            return;
        } catch (const DbConflict &) {
            connection->rollbackQuietly();
            release(std::move(connection));
            if (attempt >= MaxAttempts) {
                throw;
            }
            m_retries.fetch_add(1);
            const int pauseMs = int(QRandomGenerator::global()->bounded(1 + std::min(attempt, 20) * 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        } catch (...) {
            const bool stale = !begun && connection->broken();
            connection->rollbackQuietly();
            release(std::move(connection));
            // A pooled connection the database closed while it sat idle (a restart): nothing ran, try a new one.
            if (stale && attempt < 3) {
                continue;
            }
            throw;
        }
    }
}

quint64 PostgresDatabase::version()
{
    const quint64 own = m_version.load(std::memory_order_acquire);
    std::lock_guard lock(m_watcherMutex);
    try {
        if (!m_watcher || m_watcher->broken()) {
            m_watcher.reset();
            m_watcher = std::make_unique<Connection>(m_url);
        }
        const std::optional<QByteArray> shared = m_watcher->value("SELECT last_value FROM data_version");
        if (shared) {
            return (shared->toULongLong() << 32) ^ own;
        }
    } catch (const DbError &) {
    }
    // The database cannot be asked: a number never given before, so nothing read earlier passes for current.
    return m_version.fetch_add(1) + 1;
}

bool PostgresDatabase::lead()
{
    std::lock_guard lock(m_leaderMutex);
    try {
        if (!m_leader || m_leader->broken()) {
            m_leader.reset();
            m_leading = false;
            m_leader = std::make_unique<Connection>(m_url);
        }
        if (m_leading) {
            // The lock lives as long as the session: a session that still answers still holds it.
            if (m_leader->value("SELECT 1")) {
                return true;
            }
            m_leader.reset();
            m_leading = false;
            return false;
        }
        const std::string take = std::string("SELECT pg_try_advisory_lock(2, ") + KeyOfThisDatabase + ")";
        m_leading = m_leader->value(take.c_str()) == QByteArray("t");
    } catch (const DbError &) {
        m_leader.reset();
        m_leading = false;
    }
    return m_leading;
}

} // namespace sim
