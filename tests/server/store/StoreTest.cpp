// The database wrapper, the schema's versioning and the password hashes.
#include "Database.h"
#include "PasswordHasher.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// These two run on both stores (PostgreSQL when SIMTRADER_TEST_PG names a server).
TEST(Store, SchemaMigratesOnceAndRefusesANewerDatabase)
{
    QTemporaryDir dir;
    auto db = TestDatabase::open(dir.filePath(QStringLiteral("store.db")));
    EXPECT_EQ(sim::Schema::migrate(*db), 0);
    EXPECT_EQ(sim::Schema::migrate(*db), sim::Schema::currentVersion);
    db->write([](sim::Transaction &tx) { tx.exec("UPDATE meta SET value = '99' WHERE key = 'schema_version'"); });
    auto again = TestDatabase::openAgain(*db);
    EXPECT_THROW(sim::Schema::migrate(*again), sim::DbError);
}

TEST(Store, AFailedUnitOfWorkLeavesNothingBehind)
{
    QTemporaryDir dir;
    auto db = TestDatabase::open(dir.filePath(QStringLiteral("store.db")));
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

namespace {

qint64 countAnnouncements(sim::Database &db)
{
    return db.read([](sim::Transaction &tx) {
        sim::Statement count = tx.prepare("SELECT COUNT(*) FROM announcements");
        count.step();
        return count.int64(0);
    });
}

void announce(sim::Database &db, const QString &text)
{
    db.write([&](sim::Transaction &tx) {
        tx.prepare("INSERT INTO announcements (text, created) VALUES (?, ?)").bindAll(text, "now").run();
    });
}

/// Reads the first row only and leaves the statement mid-way, as a lookup of one row does.
QString firstAnnouncement(sim::Database &db)
{
    return db.read([](sim::Transaction &tx) {
        sim::Statement rows = tx.prepare("SELECT text FROM announcements ORDER BY id");
        return rows.step() ? rows.text(0) : QString();
    });
}

} // namespace

// A second process on the same file (`simserver adduser` beside a running service) writes between two units
// of the first; a statement left mid-way must not pin the first to its old snapshot ("database is locked").
TEST(Store, AnotherConnectionWritesBetweenUnitsOfWork)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.db"));
    auto serving = sim::Database::openSqlite(path);
    sim::Schema::migrate(*serving);
    announce(*serving, QStringLiteral("one"));
    announce(*serving, QStringLiteral("two"));
    EXPECT_EQ(firstAnnouncement(*serving), QStringLiteral("one"));

    {
        auto command = sim::Database::openSqlite(path);
        sim::Schema::migrate(*command);
        announce(*command, QStringLiteral("from the command"));
    }
    EXPECT_EQ(firstAnnouncement(*serving), QStringLiteral("one"));
    EXPECT_NO_THROW(announce(*serving, QStringLiteral("three")));
    EXPECT_EQ(countAnnouncements(*serving), 4);
    serving->readSnapshot([](sim::Transaction &tx) {
        sim::Statement rows = tx.prepare("SELECT text FROM announcements ORDER BY id");
        EXPECT_TRUE(rows.step());
    });
    auto again = sim::Database::openSqlite(path);
    EXPECT_NO_THROW(announce(*again, QStringLiteral("four")));
    EXPECT_EQ(countAnnouncements(*serving), 5);
}

// Thousands of writes with reads left mid-way between them: the automatic checkpoint keeps up and the WAL
// file is cut back, where it used to grow without end.
TEST(Store, TheWriteAheadLogStaysBounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.db"));
    auto db = sim::Database::openSqlite(path);
    sim::Schema::migrate(*db);
    const QString text(2000, u'x');
    for (int i = 0; i < 3000; ++i) {
        announce(*db, text);
        firstAnnouncement(*db);
        db->readSnapshot([](sim::Transaction &tx) {
            sim::Statement rows = tx.prepare("SELECT id FROM announcements");
            rows.step();
        });
        if (i % 40 == 0) {
            db->checkpoint();
        }
    }
    EXPECT_EQ(countAnnouncements(*db), 3000);
    // 3000 rows of 2 kB are about 6 MB of data; an unchecked WAL holds every page each commit touched.
    const qint64 walBytes = QFileInfo(path + QStringLiteral("-wal")).size();
    EXPECT_LT(walBytes, 8 * 1024 * 1024);
    EXPECT_GT(QFileInfo(path).size(), 5 * 1024 * 1024);
}

// A snapshot read runs beside the writer: inside an open write it sees the last committed state, not the
// half-done one, and does not wait for the write lock.
TEST(Store, SnapshotReadsSeeCommittedStateBesideTheWriter)
{
    QTemporaryDir dir;
    auto db = sim::Database::openSqlite(dir.filePath(QStringLiteral("store.db")));
    sim::Schema::migrate(*db);
    announce(*db, QStringLiteral("committed"));
    const quint64 before = db->version();
    auto snapshotCount = [&] {
        return db->readSnapshot([](sim::Transaction &tx) {
            sim::Statement count = tx.prepare("SELECT COUNT(*) FROM announcements");
            count.step();
            return count.int64(0);
        });
    };
    db->write([&](sim::Transaction &tx) {
        tx.prepare("INSERT INTO announcements (text, created) VALUES (?, ?)").bindAll("pending", "now").run();
        EXPECT_EQ(snapshotCount(), 1);
    });
    EXPECT_EQ(snapshotCount(), 2);
    // Writes move the version on, those of another connection too; reads of either kind do not.
    const quint64 written = db->version();
    EXPECT_NE(written, before);
    countAnnouncements(*db);
    EXPECT_EQ(db->version(), written);
    {
        auto other = sim::Database::openSqlite(db->path());
        announce(*other, QStringLiteral("elsewhere"));
    }
    EXPECT_NE(db->version(), written);
    EXPECT_THROW(db->readSnapshot([](sim::Transaction &tx) { tx.exec("DELETE FROM announcements"); }), sim::DbError);
    EXPECT_EQ(snapshotCount(), 3);
}

// Hashes carry their parameters: the service's own, and those stored by earlier versions (64 MiB), verify
// alike; a stored text that is no hash never matches and never throws.
TEST(Store, PasswordHashesOfEveryStrengthVerify)
{
    const sim::PasswordHasher hasher;
    const QString made = hasher.hash(QStringLiteral("secret1"));
    EXPECT_TRUE(made.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$"))) << made.toStdString();
    const QString earlier = QStringLiteral(
        "$argon2id$v=19$m=65536,t=2,p=1$t1L5eVgLODfHE06doeLMLw$WaK+78oUY7hkchlKqcunRkFbR17dr1WfAvYyTBPKId0");
    const QString minimal = sim::PasswordHasher(sim::PasswordHasher::Strength::Minimal).hash(QStringLiteral("secret1"));
    for (const QString &stored : {made, earlier, minimal}) {
        EXPECT_TRUE(hasher.verify(stored, QStringLiteral("secret1"))) << stored.toStdString();
        EXPECT_FALSE(hasher.verify(stored, QStringLiteral("secret2"))) << stored.toStdString();
    }
    // Only the service's own parameters need no replacing.
    EXPECT_FALSE(hasher.needsRehash(made));
    EXPECT_TRUE(hasher.needsRehash(earlier));
    EXPECT_TRUE(hasher.needsRehash(minimal));
    EXPECT_FALSE(hasher.needsRehash(QStringLiteral("plain")));
    for (const QString &garbage : {QString(), QStringLiteral("plain"), QStringLiteral("$argon2id$v=19$m=99999999999"),
                                   earlier.left(40), QStringLiteral("密码")}) {
        EXPECT_FALSE(hasher.verify(garbage, QStringLiteral("secret1"))) << garbage.toStdString();
    }
}
