// The database wrapper and the schema's versioning.
#include "Database.h"
#include "Schema.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Store, SchemaMigratesOnceAndRefusesANewerDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.db"));
    {
        auto db = sim::Database::openSqlite(path);
        EXPECT_EQ(sim::Schema::migrate(*db), 0);
        EXPECT_EQ(sim::Schema::migrate(*db), sim::Schema::currentVersion);
        db->write([](sim::Transaction &tx) { tx.exec("UPDATE meta SET value = '99' WHERE key = 'schema_version'"); });
    }
    auto db = sim::Database::openSqlite(path);
    EXPECT_THROW(sim::Schema::migrate(*db), sim::DbError);
}

TEST(Store, AFailedUnitOfWorkLeavesNothingBehind)
{
    auto db = sim::Database::openSqlite(QStringLiteral(":memory:"));
    sim::Schema::migrate(*db);
    EXPECT_THROW(db->write([](sim::Transaction &tx) {
        tx.prepare("INSERT INTO announcements (text, created) VALUES (?, ?)").bindAll("a", "now").run();
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    // A constraint that fails mid-way rolls the whole unit back too.
    EXPECT_THROW(db->write([](sim::Transaction &tx) {
        tx.prepare("INSERT INTO announcements (text, created) VALUES (?, ?)").bindAll("b", "now").run();
        tx.prepare("INSERT INTO users (name, password_hash, created) VALUES (?, ?, ?)").bindAll("u", "h", "now").run();
        tx.prepare(
              "INSERT INTO accounts (user_id, name, type, cash, opening, opened) VALUES (1, 'x', 'y', -1, 0, 'now')")
            .run();
    }),
                 sim::DbError);
    const qint64 rows = db->read([](sim::Transaction &tx) {
        sim::Statement count = tx.prepare("SELECT (SELECT COUNT(*) FROM announcements) + (SELECT COUNT(*) FROM users)");
        count.step();
        return count.int64(0);
    });
    EXPECT_EQ(rows, 0);
}
