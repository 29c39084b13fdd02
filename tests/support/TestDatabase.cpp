/*
 * Opens the database for each test: SQLite at the given path, or a fresh schema on the PostgreSQL
 * server that SIMTRADER_TEST_PG names. open records that schema's connection string under a mutex,
 * so openAgain and lastPostgresUrl reach the same store later, whichever thread called open last.
 */
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QMutex>

#include <atomic>

namespace {

QByteArray serverUrl()
{
    return qgetenv("SIMTRADER_TEST_PG");
}

QMutex mutex;
QString lastUrl;

} // namespace

bool TestDatabase::onPostgres()
{
    return !serverUrl().isEmpty();
}

std::unique_ptr<sim::Database> TestDatabase::open(const QString &sqlitePath)
{
    if (!onPostgres()) {
        return sim::Database::openSqlite(sqlitePath);
    }
    // Process id plus a per-process counter keeps names unique across test programs sharing one
    // server, e.g. t4242_1, then t4242_2.
    static std::atomic<int> counter = 0;
    const QString schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    const QString base = QString::fromUtf8(serverUrl());
    {
        const std::unique_ptr<sim::Database> admin = sim::Database::openPostgres(base);
        const QByteArray create = "CREATE SCHEMA " + schema.toLatin1();
        admin->write([&create](sim::Transaction &tx) { tx.exec(create.constData()); });
    }
    // search_path points the new connection's unqualified table names into the schema just made.
    const QString url = base + QStringLiteral(" options='-c search_path=%1'").arg(schema);
    QMutexLocker lock(&mutex);
    lastUrl = url;
    return sim::Database::openPostgres(url);
}

std::unique_ptr<sim::Database> TestDatabase::openAgain(const sim::Database &db)
{
    if (db.dialect() == sim::Dialect::Sqlite) {
        return sim::Database::openSqlite(db.path());
    }
    return sim::Database::openPostgres(lastPostgresUrl());
}

QString TestDatabase::lastPostgresUrl()
{
    QMutexLocker lock(&mutex);
    return lastUrl;
}
