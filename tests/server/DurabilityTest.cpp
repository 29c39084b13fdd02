// The real simserver program: killed with SIGKILL in the middle of a burst of orders, it restarts with every
// answered order in its database and no half order; and other commands run beside it on the same file. On
// PostgreSQL (SIMTRADER_TEST_PG) the same, plus two servers on one database, one killed, and the database
// restarted under load.
#include "FakeSoapServer.h"
#include "Formatting.h"
#include "Market.h"
#include "MarketClock.h"
#include "ServiceErrors.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"
#include "TestDatabase.h"
#include "Universe.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace {

const QString program = QStringLiteral(SIMTRADER_BIN_DIR "/simserver");

class RunningServer
{
public:
    /// `store` is "--db PATH" or "--pg URL".
    RunningServer(const QStringList &store, const QString &url) : m_url(url)
    {
        const QUrl address(url);
        m_process.setProgram(program);
        // A trading morning that stands still, the same for both runs whatever day the test runs on.
        m_process.setArguments(store + QStringList{u"--listen"_s, u"127.0.0.1:%1"_s.arg(address.port()), u"--clock"_s,
                                                   u"fixed:2026-12-09T10:00:00"_s, u"--seed"_s, u"3"_s});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
    }
    ~RunningServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(10000);
        }
    }
    /// Waits until the service answers.
    bool ready()
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            try {
                GetServiceSoap(QString(), m_url)->HelloWorld();
                return true;
            } catch (const std::exception &) {
                QThread::msleep(50);
            }
        }
        return false;
    }
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

private:
    QString m_url;
    QProcess m_process;
};

/// demo's first account, logged in through `url`; empty when the login fails.
QString logIn(const QString &url)
{
    const auto login = GetServiceSoap(u"demo"_s, url)->checkLoginNew201003(u"demo"_s, u"demo123"_s);
    if (!login || login->errCode != 0 || !login->acountList || login->acountList->isEmpty()) {
        return {};
    }
    return QString::number(login->acountList->at(0).accountID);
}

/// The shares the account holds, all stocks together.
qint64 held(const QString &url, const QString &account)
{
    qint64 shares = 0;
    for (const auto &holding : GetServiceSoap(u"demo"_s, url)->ChiGU_query_DataSet4BCB(account)) {
        shares += holding.shengyushuliang->toLongLong();
    }
    return shares;
}

/// The store of a test's servers: a SQLite file in `dir`, or a fresh PostgreSQL schema.
QStringList storeIn(const QTemporaryDir &dir)
{
    if (!TestDatabase::onPostgres()) {
        return {u"--db"_s, dir.filePath(u"sim.db"_s)};
    }
    TestDatabase::open(QString()); // makes the schema; the servers migrate it
    return {u"--pg"_s, TestDatabase::lastPostgresUrl()};
}

int addUser(const QStringList &store, const QString &name, const QString &password)
{
    return QProcess::execute(program, QStringList{u"adduser"_s, name, password} + store);
}

/// Threads buying 100 shares at the market again and again, one stock each, through the given servers.
class OrderBurst
{
public:
    OrderBurst(const QString &account, const QStringList &urls, const QStringList &codes)
    {
        for (qsizetype i = 0; i < codes.size(); ++i) {
            m_threads.emplace_back([this, account, url = urls.at(i % urls.size()), code = codes.at(i)] {
                while (!m_stop) {
                    try {
                        if (GetServiceSoap(u"demo"_s, url)
                                ->DOBuyNow_vip(code, QString(), QString(), u"100"_s, account, u"demo"_s, u"0"_s,
                                               u"实时买入"_s, u"0"_s, u"0"_s)) {
                            ++answered;
                        }
                    } catch (const ServiceFault &) {
                        ++faults; // failed cleanly: the order was not taken
                    } catch (const std::exception &) {
                        break; // the server is gone
                    }
                }
                --m_running;
            });
        }
        m_running = int(m_threads.size());
    }
    ~OrderBurst() { stop(); }
    /// Until `count` orders are answered; a burst whose servers all stopped, or a minute, ends the wait.
    void waitFor(int count) const
    {
        const QDeadlineTimer deadline(std::chrono::minutes(1));
        while (answered < count && m_running > 0 && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
    }
    void stop()
    {
        m_stop = true;
        for (std::thread &thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    int threads() const { return int(m_threads.size()); }

    std::atomic<int> answered = 0;
    std::atomic<int> faults = 0;

private:
    std::vector<std::thread> m_threads;
    std::atomic<int> m_running = 0;
    std::atomic<bool> m_stop = false;
};

/// Every confirmed order is in the log (at most the `inFlight` unanswered ones besides), and the cash and the
/// holdings agree with the log to the fen and the share.
void expectEveryAnsweredOrderAndNoHalfOrder(const QString &url, const QString &account, int confirmed, int inFlight)
{
    auto service = GetServiceSoap(u"demo"_s, url);
    const auto log = service->JiaoYiLiuShui_query_DataSet4BCB(account, false);
    EXPECT_GE(log.size(), confirmed);
    EXPECT_LE(log.size(), confirmed + inFlight);
    qint64 spent = 0;
    qint64 bought = 0;
    for (const auto &row : log) {
        spent -= *sim::Formatting::parseFen(*row.hejijine);
        bought += row.fashengshuliang->toLongLong();
    }
    const qint64 cash =
        *sim::Formatting::parseFen(service->getAccountValueByFieldName(account, u"现金余额"_s, u"decimal"_s));
    EXPECT_EQ(cash, 100'000'00 - spent);
    EXPECT_EQ(held(url, account), bought);
}

} // namespace

TEST(Durability, KilledServerKeepsEveryAnsweredOrder)
{
    QTemporaryDir dir;
    const QStringList store = storeIn(dir);
    ASSERT_EQ(addUser(store, u"demo"_s, u"demo123"_s), 0);
    const QString url = testsupport::FakeSoapServer::closedUrl();

    std::optional<RunningServer> server(std::in_place, store, url);
    ASSERT_TRUE(server->ready());
    const QString account = logIn(url);
    ASSERT_FALSE(account.isEmpty());

    OrderBurst burst(account, {url}, {u"600000"_s, u"000001"_s, u"600519"_s, u"000002"_s});
    burst.waitFor(60);
    server->kill();
    burst.stop();
    const int confirmed = burst.answered;
    ASSERT_GT(confirmed, 0) << "no order was confirmed before the kill";

    server.emplace(store, url);
    ASSERT_TRUE(server->ready());
    expectEveryAnsweredOrderAndNoHalfOrder(url, account, confirmed, burst.threads());
}

// Two servers on one PostgreSQL database, orders through both: the one that leads the market is killed. Every
// answered order is kept, the other server goes on serving the same login, and takes over the market's own
// work: a waiting pre-order is filled by it.
TEST(Durability, TheSurvivorOfTwoServersKeepsTheOrdersAndTakesOverTheMarket)
{
    if (!TestDatabase::onPostgres()) {
        GTEST_SKIP() << "several servers share a PostgreSQL database only";
    }
    QTemporaryDir dir;
    const QStringList store = storeIn(dir);
    ASSERT_EQ(addUser(store, u"demo"_s, u"demo123"_s), 0);
    const QString first = testsupport::FakeSoapServer::closedUrl();
    std::optional<RunningServer> leader(std::in_place, store, first);
    ASSERT_TRUE(leader->ready());
    const QString second = testsupport::FakeSoapServer::closedUrl();
    RunningServer survivor(store, second);
    ASSERT_TRUE(survivor.ready());
    const QString account = logIn(first); // one login, used on both

    OrderBurst burst(account, {first, second}, {u"600000"_s, u"000001"_s, u"600519"_s, u"000002"_s});
    burst.waitFor(60);
    leader->kill();
    const int beforeKill = burst.answered;
    burst.waitFor(beforeKill + 20); // the survivor's threads go on
    burst.stop();
    ASSERT_GE(burst.answered, beforeKill + 20) << "the surviving server stopped taking orders";
    EXPECT_EQ(burst.faults, 0);
    expectEveryAnsweredOrderAndNoHalfOrder(second, account, burst.answered, burst.threads());

    // A buy pre-order a fen above the ask fills on the leader's next pass: only the survivor is left to make it.
    const sim::Universe universe = sim::Universe::load(QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv"));
    const sim::Market market(universe, 3);
    const auto quote = market.quote(u"600036"_s, sim::MarketClock::parse(u"fixed:2026-12-09T10:00:00"_s)->now());
    ASSERT_TRUE(quote && quote->askPriceFen[0] > 0);
    const qint64 holdingsBefore = held(second, account);
    ASSERT_TRUE(GetServiceSoap(u"demo"_s, second)
                    ->DOBuyPre(u"600036"_s, QString(), sim::Formatting::fenText(quote->askPriceFen[0] + 1), u"100"_s,
                               account, u"demo"_s, u"0"_s));
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (held(second, account) == holdingsBefore && !deadline.hasExpired()) {
        QThread::msleep(100);
    }
    EXPECT_EQ(held(second, account), holdingsBefore + 100);
}

// PostgreSQL restarted under load: calls in flight are answered with a SOAP fault (never a dropped connection),
// the server serves again without being restarted, and nothing is half done.
TEST(Durability, ADatabaseRestartFaultsCallsInFlightAndServiceResumes)
{
    if (!TestDatabase::onPostgres()) {
        GTEST_SKIP() << "restarts a PostgreSQL server";
    }
    QTemporaryDir dir;
    const QStringList store = storeIn(dir);
    ASSERT_EQ(addUser(store, u"demo"_s, u"demo123"_s), 0);
    const QString url = testsupport::FakeSoapServer::closedUrl();
    RunningServer server(store, url);
    ASSERT_TRUE(server.ready());
    const QString account = logIn(url);

    OrderBurst burst(account, {url}, {u"600000"_s, u"000001"_s, u"600519"_s, u"000002"_s});
    burst.waitFor(20);
    ASSERT_EQ(std::system(qgetenv("SIMTRADER_TEST_PG_RESTART").constData()), 0);
    const int afterRestart = burst.answered;
    burst.waitFor(afterRestart + 20);
    burst.stop();
    EXPECT_GE(burst.answered, afterRestart + 20) << "the server did not serve again after the restart";
    expectEveryAnsweredOrderAndNoHalfOrder(url, account, burst.answered, burst.threads());
}

// `simserver adduser` on the file of a running service: the command succeeds, both users log in, and the
// service keeps writing (it used to answer "database is locked" to everything after the command).
TEST(Durability, AddUserWhileServing)
{
    QTemporaryDir dir;
    const QStringList store = storeIn(dir);
    ASSERT_EQ(addUser(store, u"demo"_s, u"demo123"_s), 0);
    const QString url = testsupport::FakeSoapServer::closedUrl();
    RunningServer server(store, url);
    ASSERT_TRUE(server.ready());

    auto buy = [&](const QString &user, const QString &password) {
        const auto login = GetServiceSoap(user, url)->checkLoginNew201003(user, password);
        if (!login || login->errCode != 0 || !login->acountList || login->acountList->isEmpty()) {
            return false;
        }
        const QString account = QString::number(login->acountList->at(0).accountID);
        auto service = GetServiceSoap(user, url);
        return service->DOBuyNow_vip(u"600000"_s, QString(), QString(), u"100"_s, account, user, u"0"_s, u"实时买入"_s,
                                     u"0"_s, u"0"_s) &&
               service->ChiGu_getChiGuInfoLst_forSell(account).size() == 1;
    };
    ASSERT_TRUE(buy(u"demo"_s, u"demo123"_s));

    for (const QString &name : {u"alice"_s, u"bob"_s}) {
        EXPECT_EQ(addUser(store, name, u"secret1"_s), 0) << name.toStdString();
        EXPECT_TRUE(buy(name, u"secret1"_s)) << name.toStdString();
        EXPECT_TRUE(buy(u"demo"_s, u"demo123"_s)) << name.toStdString();
    }
    EXPECT_FALSE(buy(u"alice"_s, u"wrong password"_s));
}
