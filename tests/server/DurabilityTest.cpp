// The real simserver program: killed with SIGKILL in the middle of a burst of orders, it restarts with every
// answered order in its database and no half order; and other commands run beside it on the same file.
#include "FakeSoapServer.h"
#include "Formatting.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"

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
    RunningServer(const QString &db, const QString &url) : m_url(url)
    {
        const QUrl address(url);
        m_process.setProgram(program);
        // A trading morning that stands still, the same for both runs whatever day the test runs on.
        m_process.setArguments({u"--db"_s, db, u"--listen"_s, u"127.0.0.1:%1"_s.arg(address.port()), u"--clock"_s,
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

} // namespace

TEST(Durability, KilledServerKeepsEveryAnsweredOrder)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(u"sim.db"_s);
    ASSERT_EQ(QProcess::execute(program, {u"adduser"_s, u"demo"_s, u"demo123"_s, u"--db"_s, db}), 0);
    const QString url = testsupport::FakeSoapServer::closedUrl();

    std::optional<RunningServer> server(std::in_place, db, url);
    ASSERT_TRUE(server->ready());
    const auto login = GetServiceSoap(u"demo"_s, url)->checkLoginNew201003(u"demo"_s, u"demo123"_s);
    ASSERT_TRUE(login && login->errCode == 0 && login->acountList);
    const QString account = QString::number(login->acountList->at(0).accountID);

    const QStringList codes{u"600000"_s, u"000001"_s, u"600519"_s, u"000002"_s};
    std::atomic<int> answered = 0;
    std::atomic<int> running = int(codes.size());
    std::atomic<bool> stop = false;
    std::vector<std::thread> threads;
    for (const QString &code : codes) {
        threads.emplace_back([&, code] {
            while (!stop) {
                try {
                    if (GetServiceSoap(u"demo"_s, url)
                            ->DOBuyNow_vip(code, QString(), QString(), u"100"_s, account, u"demo"_s, u"0"_s,
                                           u"实时买入"_s, u"0"_s, u"0"_s)) {
                        ++answered;
                    }
                } catch (const std::exception &) {
                    break; // the server is gone
                }
            }
            --running;
        });
    }
    // Until enough orders are confirmed; a server that stops answering, or never gets there, ends the wait.
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (answered < 60 && running > 0 && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    server->kill();
    stop = true;
    for (auto &thread : threads) {
        thread.join();
    }
    const int confirmed = answered;
    ASSERT_GT(confirmed, 0) << "no order was confirmed before the kill";

    server.emplace(db, url);
    ASSERT_TRUE(server->ready());
    auto service = GetServiceSoap(u"demo"_s, url);
    const auto log = service->JiaoYiLiuShui_query_DataSet4BCB(account, false);
    // Every confirmed order is there; at most the ones in flight at the kill were committed unanswered.
    EXPECT_GE(log.size(), confirmed);
    EXPECT_LE(log.size(), confirmed + codes.size());

    // No half order: the cash and the holdings agree with the log to the fen and the share.
    qint64 spent = 0;
    qint64 bought = 0;
    for (const auto &row : log) {
        spent -= *sim::Formatting::parseFen(*row.hejijine);
        bought += row.fashengshuliang->toLongLong();
    }
    const qint64 cash =
        *sim::Formatting::parseFen(service->getAccountValueByFieldName(account, u"现金余额"_s, u"decimal"_s));
    EXPECT_EQ(cash, 100'000'00 - spent);
    qint64 held = 0;
    for (const auto &holding : service->ChiGU_query_DataSet4BCB(account)) {
        held += holding.shengyushuliang->toLongLong();
    }
    EXPECT_EQ(held, bought);
}

// `simserver adduser` on the file of a running service: the command succeeds, both users log in, and the
// service keeps writing (it used to answer "database is locked" to everything after the command).
TEST(Durability, AddUserWhileServing)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(u"sim.db"_s);
    ASSERT_EQ(QProcess::execute(program, {u"adduser"_s, u"demo"_s, u"demo123"_s, u"--db"_s, db}), 0);
    const QString url = testsupport::FakeSoapServer::closedUrl();
    RunningServer server(db, url);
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
        EXPECT_EQ(QProcess::execute(program, {u"adduser"_s, name, u"secret1"_s, u"--db"_s, db}), 0)
            << name.toStdString();
        EXPECT_TRUE(buy(name, u"secret1"_s)) << name.toStdString();
        EXPECT_TRUE(buy(u"demo"_s, u"demo123"_s)) << name.toStdString();
    }
    EXPECT_FALSE(buy(u"alice"_s, u"wrong password"_s));
}
