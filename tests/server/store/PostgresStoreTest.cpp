// The PostgreSQL store as several servers share it: writers side by side never lose an update, the leader's
// part passes on when it ends, and a restarted database is reconnected. Runs when SIMTRADER_TEST_PG names a
// server (tests/support/with-postgres); skipped otherwise.
#include "Database.h"
#include "PostgresDatabase.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

class PostgresStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestDatabase::onPostgres()) {
            GTEST_SKIP() << "SIMTRADER_TEST_PG names no PostgreSQL server";
        }
        m_db = TestDatabase::open(QString());
        sim::Schema::migrate(*m_db);
    }

    /// A user with one account holding `cash`; returns the account's id.
    qint64 account(qint64 cash)
    {
        return m_db->write([cash](sim::Transaction &tx) {
            tx.prepare("INSERT INTO users (name, password_hash, created) VALUES ('u', 'h', 'now')").run();
            const qint64 user = tx.lastInsertId();
            tx.prepare("INSERT INTO accounts (id, user_id, name, type, cash, opening, opened) "
                       "VALUES (?, ?, 'a', 't', ?, ?, 'now')")
                .bindAll(qint64(10001), user, cash, cash)
                .run();
            return qint64(10001);
        });
    }

    static qint64 cashOf(sim::Database &db, qint64 id)
    {
        return db.read([id](sim::Transaction &tx) {
            sim::Statement row = tx.prepare("SELECT cash FROM accounts WHERE id = ?");
            row.bindAll(id);
            return row.step() ? row.int64(0) : -1;
        });
    }

    std::unique_ptr<sim::Database> m_db;
};

} // namespace

TEST_F(PostgresStore, StatementsWrittenForSqliteReadTheSame)
{
    const auto row = m_db->read([](sim::Transaction &tx) {
        // "?" in quotes is text, numbered parameters may repeat and come in any order, a comparison reads as
        // 0 or 1, an average is cut toward zero, NULL reads as 0 and as a null string.
        sim::Statement statement = tx.prepare("SELECT '?', ?2, ?1 * 1 + ?1, ?2 = 'b', (SELECT AVG(x) FROM "
                                              "(VALUES (1), (2)) v(x)), NULL, CAST(? AS BIGINT)");
        statement.bindAll(qint64(21), QStringLiteral("b"), qint64(1) << 40);
        EXPECT_TRUE(statement.step());
        return std::make_tuple(statement.text(0), statement.text(1), statement.int64(2), statement.int64(3),
                               statement.int64(4), statement.int64(5), statement.text(5).isNull(), statement.int64(6));
    });
    EXPECT_EQ(row, std::make_tuple(QStringLiteral("?"), QStringLiteral("b"), qint64(42), qint64(1), qint64(1),
                                   qint64(0), true, qint64(1) << 40));
}

TEST_F(PostgresStore, TwoServersSpendingOneAccountNeverLoseAnUpdate)
{
    constexpr qint64 start = 10'000;
    constexpr qint64 price = 100;
    const qint64 id = account(start);
    std::unique_ptr<sim::Database> other = TestDatabase::openAgain(*m_db);

    // Each spends by reading the cash and writing back what is left: without serialisable transactions two
    // spends would read the same figure and one would be lost.
    std::atomic<qint64> spent = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        sim::Database &db = t % 2 == 0 ? *m_db : *other;
        threads.emplace_back([&db, &spent, id] {
            for (int i = 0; i < 20; ++i) {
                const bool paid = db.write([id](sim::Transaction &tx) {
                    sim::Statement cash = tx.prepare("SELECT cash FROM accounts WHERE id = ?");
                    cash.bindAll(id);
                    cash.step();
                    const qint64 left = cash.int64(0);
                    if (left < price) {
                        return false;
                    }
                    tx.prepare("UPDATE accounts SET cash = ? WHERE id = ?").bindAll(left - price, id).run();
                    return true;
                });
                spent += paid ? price : 0;
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(spent.load(), start); // 160 tries for 100 spends: every fen spent once, and all of it
    EXPECT_EQ(cashOf(*m_db, id), 0);
    const quint64 retries =
        static_cast<sim::PostgresDatabase &>(*m_db).retries() + static_cast<sim::PostgresDatabase &>(*other).retries();
    EXPECT_GT(retries, 0u) << "the spends never overlapped, so the test showed nothing";
}

TEST_F(PostgresStore, TheLeadPassesOnWithinSecondsOfTheLeadersEnd)
{
    std::unique_ptr<sim::Database> first = TestDatabase::openAgain(*m_db);
    std::unique_ptr<sim::Database> second = TestDatabase::openAgain(*m_db);
    EXPECT_TRUE(first->lead());
    EXPECT_FALSE(second->lead());
    EXPECT_TRUE(first->lead()); // kept while its session lives
    EXPECT_FALSE(second->lead());

    first.reset(); // the leading server ends: its session, and the lock with it
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    bool taken = false;
    while (!taken && !deadline.hasExpired()) {
        taken = second->lead();
        if (!taken) {
            QThread::msleep(50);
        }
    }
    EXPECT_TRUE(taken);
}

TEST_F(PostgresStore, ARestartedDatabaseIsReconnectedWithoutARestartOfOurs)
{
    const qint64 id = account(500);
    EXPECT_TRUE(m_db->lead());
    const quint64 before = m_db->version();

    const QByteArray restart = qgetenv("SIMTRADER_TEST_PG_RESTART");
    ASSERT_FALSE(restart.isEmpty());
    ASSERT_EQ(std::system(restart.constData()), 0);

    // The pooled connection the restart closed is replaced before any work runs on it.
    m_db->write([id](sim::Transaction &tx) {
        tx.prepare("UPDATE accounts SET cash = cash - 100 WHERE id = ?").bindAll(id).run();
    });
    EXPECT_EQ(cashOf(*m_db, id), 400);
    EXPECT_NE(m_db->version(), before);
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    bool leads = false;
    while (!leads && !deadline.hasExpired()) {
        leads = m_db->lead();
    }
    EXPECT_TRUE(leads);
}
