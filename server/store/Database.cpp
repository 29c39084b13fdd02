#include "Database.h"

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
} // namespace

Statement &Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    if (sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

bool Statement::step()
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

void Statement::run()
{
    while (step()) {
    }
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column)) : QString();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

Statement Transaction::prepare(const char *sql)
{
    return Statement(m_db.db, Database::cached(m_db, sql));
}

void Transaction::exec(const char *sql)
{
    Database::execRaw(m_db, sql);
}

qint64 Transaction::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db.db);
}

int Transaction::changes() const
{
    return sqlite3_changes(m_db.db);
}

namespace {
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

std::unique_ptr<Database> Database::openSqlite(const QString &path)
{
    const bool inMemory =
        path.isEmpty() || path == QLatin1StringView(":memory:") || path.startsWith(QLatin1StringView("file::memory:"));
    if (!inMemory && !path.startsWith(QLatin1StringView("file:"))) {
        keepPrivate(path);
    }
    std::unique_ptr<Database> database(new Database(openConnection(path), path));
    configure(database->m_writer);
    if (!inMemory) {
        database->m_reader.db = openConnection(path);
        configure(database->m_reader);
        execRaw(database->m_reader, "PRAGMA query_only=ON");
        database->m_watcher.db = openConnection(path);
        execRaw(database->m_watcher, "PRAGMA query_only=ON");
    }
    return database;
}

void Database::configure(Connection &connection)
{
    // WAL with synchronous NORMAL: a committed transaction survives a killed process; only a power
    // loss can take the last few commits.
    execRaw(connection, "PRAGMA journal_mode=WAL");
    execRaw(connection, "PRAGMA synchronous=NORMAL");
    execRaw(connection, "PRAGMA foreign_keys=ON");
    // Checkpoint after every commit that leaves 1000 pages in the WAL (SQLite's default, set so it is
    // never lost), and cut the file back once a checkpoint has emptied it: the WAL stays a few MiB.
    execRaw(connection, "PRAGMA wal_autocheckpoint=1000");
    execRaw(connection, "PRAGMA journal_size_limit=4194304");
}

Database::Database(sqlite3 *db, QString path) : m_path(std::move(path))
{
    m_writer.db = db;
}

Database::~Database()
{
    close(m_watcher);
    close(m_reader);
    close(m_writer);
}

void Database::close(Connection &connection)
{
    for (auto &[sql, statement] : connection.statements) {
        sqlite3_finalize(statement);
    }
    connection.statements.clear();
    sqlite3_close(connection.db);
    connection.db = nullptr;
}

void Database::resetStatements(Connection &connection)
{
    for (sqlite3_stmt *statement = sqlite3_next_stmt(connection.db, nullptr); statement;
         statement = sqlite3_next_stmt(connection.db, statement)) {
        if (sqlite3_stmt_busy(statement)) {
            sqlite3_reset(statement);
        }
    }
}

qint64 Database::totalChanges(Connection &connection)
{
    return sqlite3_total_changes64(connection.db);
}

void Database::finish(Connection &connection, bool changed)
{
    resetStatements(connection);
    execRaw(connection, "COMMIT");
    if (changed) {
        m_version.fetch_add(1, std::memory_order_release);
    }
}

void Database::rollback(Connection &connection)
{
    resetStatements(connection);
    if (!sqlite3_get_autocommit(connection.db)) {
        sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

quint64 Database::version()
{
    const quint64 own = m_version.load(std::memory_order_acquire);
    if (!m_watcher.db) {
        return own;
    }
    // The watching connection counts every commit but its own (it makes none), the writer's included.
    std::lock_guard lock(m_watcherMutex);
    sqlite3_stmt *dataVersion = cached(m_watcher, "PRAGMA data_version");
    const quint64 others = sqlite3_step(dataVersion) == SQLITE_ROW ? quint64(sqlite3_column_int64(dataVersion, 0)) : 0;
    sqlite3_reset(dataVersion);
    return (others << 32) ^ own;
}

void Database::checkpoint()
{
    std::lock_guard lock(m_mutex);
    sqlite3_wal_checkpoint_v2(m_writer.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

sqlite3_stmt *Database::cached(Connection &connection, const char *sql)
{
    // Statements are keyed by the address of their literal: each call site prepares once.
    auto found = connection.statements.find(sql);
    if (found == connection.statements.end()) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v3(connection.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            fail(connection.db, sql);
        }
        found = connection.statements.emplace(sql, statement).first;
    }
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
}

void Database::execRaw(Connection &connection, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(connection.db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError(std::string(sql).substr(0, 60) + ": " + message);
    }
}

} // namespace sim
