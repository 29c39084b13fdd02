#include "Database.h"

#include <sqlite3.h>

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
    return Statement(m_db.m_db, m_db.cached(sql));
}

void Transaction::exec(const char *sql)
{
    m_db.execRaw(sql);
}

qint64 Transaction::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db.m_db);
}

int Transaction::changes() const
{
    return sqlite3_changes(m_db.m_db);
}

std::unique_ptr<Database> Database::openSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray name = path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw DbError("cannot open " + name.toStdString() + ": " + message);
    }
    std::unique_ptr<Database> database(new Database(db, path));
    sqlite3_busy_timeout(db, 5000);
    // WAL with synchronous NORMAL: a committed transaction survives a killed process; only a power
    // loss can take the last few commits.
    database->execRaw("PRAGMA journal_mode=WAL");
    database->execRaw("PRAGMA synchronous=NORMAL");
    database->execRaw("PRAGMA foreign_keys=ON");
    return database;
}

Database::Database(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}

Database::~Database()
{
    for (auto &[sql, statement] : m_statements) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
}

void Database::begin()
{
    execRaw("BEGIN IMMEDIATE");
}

void Database::commit()
{
    execRaw("COMMIT");
}

void Database::rollback()
{
    if (!sqlite3_get_autocommit(m_db)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

sqlite3_stmt *Database::cached(const char *sql)
{
    // Statements are keyed by the address of their literal: each call site prepares once.
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            fail(m_db, sql);
        }
        found = m_statements.emplace(sql, statement).first;
    }
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
}

void Database::execRaw(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError(std::string(sql).substr(0, 60) + ": " + message);
    }
}

} // namespace sim
