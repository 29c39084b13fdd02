// The assembled server in-process, with the real engine behind the front: a user added through the server
// logs in through the client's proxy, an unknown caller is refused, and the pages share the port.
#include "SimServer.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"
#include "TestCertificate.h"
#include "World.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

using namespace Qt::StringLiterals;

TEST(SimServer, ServesTheEngineAndThePagesOnOnePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto parsed =
        sim::ServerOptions::parse({u"--db"_s, dir.filePath(u"new/folder/sim.db"_s), u"--listen"_s, u"127.0.0.1:0"_s,
                                   u"--clock"_s, u"fixed:2026-12-09T10:00:00"_s, u"--seed"_s, u"7"_s, u"--data"_s,
                                   QStringLiteral(SIMTRADER_SOURCE_DIR "/data")});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.message.toStdString();
    sim::SimServer server(parsed.options, {sim::PasswordHasher::Strength::Minimal, false});
    const int port = server.start();
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.url(), u"http://127.0.0.1:%1/webservice/service.asmx"_s.arg(port));
    server.createUser(u"demo"_s, u"demo123"_s);

    const auto service = NS_service::GetServiceSoap(u"demo"_s, server.url());
    const auto login = service->checkLoginNew201003(u"demo"_s, u"demo123"_s);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->errCode, 0);
    EXPECT_TRUE(login->acountList && !login->acountList->isEmpty());
    // The address handed out is the one actually bound.
    const auto servers = service->getServerList();
    ASSERT_FALSE(servers.isEmpty());
    EXPECT_EQ(servers.first().url, server.url());

    try {
        NS_service::GetServiceSoap(u"ghost"_s, server.url())->getServerList();
        ADD_FAILURE() << "an unknown caller was served";
    } catch (const NS_service::ServiceFault &fault) {
        EXPECT_EQ(fault.code(), u"soap:Sender"_s);
    }

    httplib::Client pages("127.0.0.1", port);
    const auto registration = pages.Get("/dnt/register.aspx");
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->status, 200);

    EXPECT_TRUE(server.stop());
    EXPECT_FALSE(pages.Get("/dnt/register.aspx"));
}

TEST(SimServer, AddUserWithoutAServerAndRefusesATakenName)
{
    QTemporaryDir dir;
    sim::ServerOptions options;
    options.databasePath = dir.filePath(u"sim.db"_s);
    EXPECT_GT(
        sim::SimServer::createUser(options, u"demo"_s, u"demo123"_s, true, sim::PasswordHasher::Strength::Minimal), 0);
    EXPECT_THROW(
        sim::SimServer::createUser(options, u"demo"_s, u"other1"_s, false, sim::PasswordHasher::Strength::Minimal),
        std::invalid_argument);
}

TEST(SimServer, StarterHoldingsCanBeSoldAtOnce)
{
    QTemporaryDir dir;
    const auto parsed =
        sim::ServerOptions::parse({u"--db"_s, dir.filePath(u"sim.db"_s), u"--listen"_s, u"127.0.0.1:0"_s, u"--clock"_s,
                                   u"always-open"_s, u"--data"_s, QStringLiteral(SIMTRADER_SOURCE_DIR "/data")});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.message.toStdString();
    const qint64 id = sim::SimServer::createUser(parsed.options, u"demo"_s, u"demo123"_s, true,
                                                 sim::PasswordHasher::Strength::Minimal);
    // Three stocks in each of the two accounts.
    EXPECT_EQ(sim::SimServer::addStarterHoldings(parsed.options, id, u"demo"_s), 6);

    sim::SimServer server(parsed.options, {sim::PasswordHasher::Strength::Minimal, false});
    server.start();
    const auto service = NS_service::GetServiceSoap(u"demo"_s, server.url());
    const auto login = service->checkLoginNew201003(u"demo"_s, u"demo123"_s);
    ASSERT_TRUE(login && login->acountList && !login->acountList->isEmpty());
    const QString account = QString::number(login->acountList->first().accountID);
    const auto before = service->getAccountValueByFieldName(account, u"现金余额"_s, u"decimal"_s);
    const auto holdings = service->ChiGu_getChiGuInfoLst_forSell(account);
    ASSERT_EQ(holdings.size(), 3);
    const auto &first = holdings.first();
    ASSERT_GE(first.num_CanSell, 100);
    EXPECT_TRUE(service->DOSellNow(*first.label, *first.name, u"0"_s, u"100"_s, account, u"demo"_s, u"0"_s,
                                   QString::number(first.SourceID), u"0"_s));
    const auto after = service->getAccountValueByFieldName(account, u"现金余额"_s, u"decimal"_s);
    EXPECT_GT(after.toDouble(), before.toDouble());
}

TEST(SimServer, MissingStocksOrPostgresAreClearErrors)
{
    QTemporaryDir dir;
    sim::ServerOptions options;
    options.databasePath = dir.filePath(u"sim.db"_s);
    options.dataDir = dir.filePath(u"empty"_s);
    try {
        sim::SimServer server(options);
        ADD_FAILURE() << "started without stocks";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("no stocks"), std::string::npos) << error.what();
    }
    // A PostgreSQL server that is not there (port 1 of loopback refuses at once): the reason, never the password.
    options.postgresUrl = u"postgresql://simserver:hunter2secret@127.0.0.1:1/sim"_s;
    try {
        sim::SimServer server(options);
        ADD_FAILURE() << "started without its database";
    } catch (const std::runtime_error &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("cannot open the PostgreSQL database"), std::string::npos) << message;
        EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
        EXPECT_EQ(message.find("hunter2secret"), std::string::npos) << message;
    }
}

TEST(SimServer, HttpsLoginTrustsOnlyTheClassCertificate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const testsupport::TestCertificate certificate(dir.path(), u"class"_s);
    QStringList arguments = {u"--db"_s,     dir.filePath(u"sim.db"_s),
                             u"--listen"_s, u"127.0.0.1:0"_s,
                             u"--data"_s,   QStringLiteral(SIMTRADER_SOURCE_DIR "/data")};
    // Both files must be usable before anything is served.
    const auto missing = sim::ServerOptions::parse(
        arguments + QStringList{u"--tls-cert"_s, dir.filePath(u"none.crt"_s), u"--tls-key"_s, certificate.keyFile()});
    ASSERT_EQ(missing.exitCode, 0) << missing.message.toStdString();
    try {
        sim::SimServer(missing.options, {sim::PasswordHasher::Strength::Minimal, false}).start();
        ADD_FAILURE() << "served without its certificate";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("none.crt does not exist"), std::string::npos) << error.what();
    }

    const auto parsed = sim::ServerOptions::parse(
        arguments + QStringList{u"--tls-cert"_s, certificate.certificateFile(), u"--tls-key"_s, certificate.keyFile()});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.message.toStdString();
    sim::SimServer server(parsed.options, {sim::PasswordHasher::Strength::Minimal, false});
    const int port = server.start();
    EXPECT_EQ(server.url(), u"https://127.0.0.1:%1/webservice/service.asmx"_s.arg(port));
    server.createUser(u"demo"_s, u"demo123"_s);

    const NS_service::ServiceSettings::Values saved = NS_service::ServiceSettings::values();
    NS_service::ServiceSettings::Values values = saved;
    values.tlsCaFile = certificate.certificateFile();
    NS_service::ServiceSettings::setValues(values);
    const auto service = NS_service::GetServiceSoap(u"demo"_s, server.url());
    const auto login = service->checkLoginNew201003(u"demo"_s, u"demo123"_s);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->errCode, 0);
    // The server list hands out the https address.
    const auto servers = service->getServerList();
    ASSERT_FALSE(servers.isEmpty());
    EXPECT_EQ(servers.first().url, server.url());

    // Without the class's CA file the system's trust store does not know the certificate.
    values.tlsCaFile.clear();
    NS_service::ServiceSettings::setValues(values);
    EXPECT_THROW(NS_service::GetServiceSoap(u"demo"_s, server.url())->checkLoginNew201003(u"demo"_s, u"demo123"_s),
                 NS_service::TransportError);
    NS_service::ServiceSettings::setValues(saved);
}
