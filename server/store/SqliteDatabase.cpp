#include "SqliteDatabase.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

void execRaw(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError(std::string(sql).substr(0, 60) + ": " + message);
    }
}

class SqliteStatement : public StatementBackend
{
public:
    SqliteStatement(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement) {}
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bindInt(int index, qint64 value) override
    {
        if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) {
            fail(m_db, "bind");
        }
    }
    void bindText(int index, const QByteArray &utf8) override
    {
        if (sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            fail(m_db, "bind");
        }
    }
    void bindNull(int index) override
    {
        if (sqlite3_bind_null(m_statement, index) != SQLITE_OK) {
            fail(m_db, "bind");
        }
    }
    bool step() override
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        fail(m_db, "step");
    }
    qint64 int64(int column) const override { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const override
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column)) : QString();
    }
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
};

sqlite3 *openConnection(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray name = path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw DbError("cannot open " + name.toStdString() + ": " + message);
    }
    // Other processes on the same file (`simserver adduser`) hold the lock for a moment only.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

/// The database holds password hashes: its file is the owner's alone. Made here with mode 0600 before SQLite
/// opens it (SQLite gives its -wal and -shm files the mode of the database), and an older file with wider
/// modes is narrowed, its companions too.
void keepPrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return; // SQLite's own open reports why
    }
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            ::chmod(QByteArray(name + suffix).constData(), S_IRUSR | S_IWUSR);
        }
    }
    ::close(fd);
}

} // namespace

/// One SQLite connection and the statements prepared on it, each prepared once.
class SqliteDatabase::Connection : public ConnectionBackend
{
public:
    explicit Connection(sqlite3 *db) : db(db) {}
    ~Connection() override
    {
        statements.clear();
        sqlite3_close(db);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    StatementBackend &prepare(const char *sql) override
    {
        // Statements are keyed by the address of their literal: each call site prepares once.
        auto found = statements.find(sql);
        if (found == statements.end()) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
                fail(db, sql);
            }
            found = statements.emplace(sql, std::make_unique<SqliteStatement>(db, statement)).first;
        }
        found->second->reset();
        return *found->second;
    }
    void exec(const char *sql) override { execRaw(db, sql); }
    qint64 lastInsertId() override { return sqlite3_last_insert_rowid(db); }
    int changes() override { return sqlite3_changes(db); }
    Dialect dialect() const override { return Dialect::Sqlite; }

    qint64 totalChanges() const { return sqlite3_total_changes64(db); }
    void resetStatements()
    {
        for (sqlite3_stmt *statement = sqlite3_next_stmt(db, nullptr); statement;
             statement = sqlite3_next_stmt(db, statement)) {
            if (sqlite3_stmt_busy(statement)) {
                sqlite3_reset(statement);
            }
        }
    }
    void configure()
    {
        // WAL with synchronous NORMAL: a committed transaction survives a killed process; only a power
        // loss can take the last few commits.
        execRaw(db, "PRAGMA journal_mode=WAL");
        execRaw(db, "PRAGMA synchronous=NORMAL");
        execRaw(db, "PRAGMA foreign_keys=ON");
        // Checkpoint after every commit that leaves 1000 pages in the WAL (SQLite's default, set so it is
        // never lost), and cut the file back once a checkpoint has emptied it: the WAL stays a few MiB.
        execRaw(db, "PRAGMA wal_autocheckpoint=1000");
        execRaw(db, "PRAGMA journal_size_limit=4194304");
    }

    sqlite3 *db;
    std::unordered_map<const char *, std::unique_ptr<SqliteStatement>> statements;
};

std::unique_ptr<Database> Database::openSqlite(const QString &path)
{
    return std::make_unique<SqliteDatabase>(path);
}

SqliteDatabase::SqliteDatabase(const QString &path) : Database(path)
{
    const bool inMemory =
        path.isEmpty() || path == QLatin1StringView(":memory:") || path.startsWith(QLatin1StringView("file::memory:"));
    if (!inMemory && !path.startsWith(QLatin1StringView("file:"))) {
        keepPrivate(path);
    }
    m_writer = std::make_unique<Connection>(openConnection(path));
    m_writer->configure();
    if (!inMemory) {
        m_reader = std::make_unique<Connection>(openConnection(path));
        m_reader->configure();
        execRaw(m_reader->db, "PRAGMA query_only=ON");
        m_watcher = std::make_unique<Connection>(openConnection(path));
        execRaw(m_watcher->db, "PRAGMA query_only=ON");
    }
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::transact(Mode mode, const std::function<void(Transaction &)> &work)
{
    if (mode == Mode::Snapshot && m_reader) {
        std::lock_guard lock(m_readerMutex);
        run(*m_reader, "BEGIN", false, work);
        return;
    }
    // Reads take the writer's turn, so they see everything committed before them. A private ":memory:"
    // database has no second connection, so there a snapshot read is an ordinary read.
    std::lock_guard lock(m_mutex);
    if (mode == Mode::Write) {
        run(*m_writer, "BEGIN IMMEDIATE", true, work);
    } else {
        run(*m_writer, "BEGIN", false, work);
    }
}

void SqliteDatabase::run(Connection &connection, const char *begin, bool writes,
                         const std::function<void(Transaction &)> &work)
{
    Transaction transaction(connection);
    execRaw(connection.db, begin);
    const qint64 changesBefore = connection.totalChanges();
    try {
        work(transaction);
        const bool changed = writes && connection.totalChanges() != changesBefore;
        connection.resetStatements();
        execRaw(connection.db, "COMMIT");
        if (changed) {
            m_version.fetch_add(1, std::memory_order_release);
        }
    } catch (...) {
        connection.resetStatements();
        if (!sqlite3_get_autocommit(connection.db)) {
            sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

quint64 SqliteDatabase::version()
{
    const quint64 own = m_version.load(std::memory_order_acquire);
    if (!m_watcher) {
        return own;
    }
    // The watching connection counts every commit but its own (it makes none), the writer's included.
    std::lock_guard lock(m_watcherMutex);
    StatementBackend &dataVersion = m_watcher->prepare("PRAGMA data_version");
    const quint64 others = dataVersion.step() ? quint64(dataVersion.int64(0)) : 0;
    m_watcher->resetStatements();
    return (others << 32) ^ own;
}

void SqliteDatabase::checkpoint()
{
    std::lock_guard lock(m_mutex);
    sqlite3_wal_checkpoint_v2(m_writer->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

} // namespace sim
