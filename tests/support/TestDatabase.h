#pragma once

#include "Database.h"

#include <QString>

#include <memory>

/// The database a test runs on. Normally SQLite at `sqlitePath`. When the environment names a PostgreSQL
/// server (SIMTRADER_TEST_PG, a libpq connection string; tests/support/with-postgres sets it), a fresh schema
/// of that server instead, one per call, so tests never see each other's rows.
class TestDatabase
{
public:
    static std::unique_ptr<sim::Database> open(const QString &sqlitePath);
    /// Another connection to the database `open` gave last: a second server on the same store.
    static std::unique_ptr<sim::Database> openAgain(const sim::Database &db);
    /// True when the tests run on PostgreSQL.
    static bool onPostgres();
    /// The connection string of the PostgreSQL schema `open` made last.
    static QString lastPostgresUrl();
};
