// simserver's command line: what each good line sets, and the exit code and message of each bad one.
#include "ServerOptions.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using sim::ServerOptions;

namespace {

QStringList split(const QString &line)
{
    return line.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(ServerOptions, GoodCommandLines)
{
    struct Case
    {
        QString line;
        ServerOptions::Command command;
        QString db;
        QString host;
        int port;
        QString clock;
        quint64 seed;
        QString publicBase;
        QString web;
    };
    const QString defaultDb = ServerOptions::defaultDatabasePath();
    const QString defaultWeb = QDir::current().filePath(u"web"_s);
    const Case cases[] = {
        {u""_s, ServerOptions::Command::Serve, defaultDb, u"127.0.0.1"_s, 8780, u"exchange"_s, 1, QString(),
         defaultWeb},
        {u"--db /tmp/a.db --listen 0.0.0.0:0 --clock always-open --seed 42 --web /srv/web"_s,
         ServerOptions::Command::Serve, u"/tmp/a.db"_s, u"0.0.0.0"_s, 0, u"always-open"_s, 42, QString(),
         u"/srv/web"_s},
        {u"--listen=[::1]:9000 --clock=fixed:2026-12-09T10:00:00 --public-base https://sim.example.com/"_s,
         ServerOptions::Command::Serve, defaultDb, u"::1"_s, 9000, u"fixed:2026-12-09T10:00:00"_s, 1,
         u"https://sim.example.com"_s, defaultWeb},
        {u"--pg postgres://db/sim --web=w"_s, ServerOptions::Command::Serve, defaultDb, u"127.0.0.1"_s, 8780,
         u"exchange"_s, 1, QString(), u"w"_s},
        {u"--seed 1 --help --bogus"_s, ServerOptions::Command::Help, QString(), u"127.0.0.1"_s, 8780, u"exchange"_s, 1,
         QString(), QString()},
    };
    for (const Case &c : cases) {
        const auto parsed = ServerOptions::parse(split(c.line), u"/nowhere/bin"_s);
        const std::string line = c.line.toStdString();
        EXPECT_EQ(parsed.exitCode, 0) << line << ": " << parsed.message.toStdString();
        const ServerOptions &o = parsed.options;
        EXPECT_EQ(o.command, c.command) << line;
        if (c.command == ServerOptions::Command::Help) {
            EXPECT_TRUE(parsed.message.contains(u"adduser NAME [PASSWORD]"_s)) << line;
            continue;
        }
        EXPECT_EQ(o.databasePath, c.db) << line;
        EXPECT_EQ(o.listenHost, c.host) << line;
        EXPECT_EQ(o.listenPort, c.port) << line;
        EXPECT_EQ(o.clock, c.clock) << line;
        EXPECT_EQ(o.seed, c.seed) << line;
        EXPECT_EQ(o.publicBase, c.publicBase) << line;
        EXPECT_EQ(o.webDir, c.web) << line;
    }
    EXPECT_EQ(ServerOptions::parse(split(u"--pg postgres://db/sim"_s)).options.postgresUrl, u"postgres://db/sim"_s);
    const auto tls = ServerOptions::parse(split(u"--tls-key=/etc/k.pem --tls-cert /etc/c.pem"_s));
    EXPECT_EQ(tls.exitCode, 0) << tls.message.toStdString();
    EXPECT_EQ(tls.options.tlsCertFile, u"/etc/c.pem"_s);
    EXPECT_EQ(tls.options.tlsKeyFile, u"/etc/k.pem"_s);
}

TEST(ServerOptions, AddUser)
{
    const auto plain = ServerOptions::parse(split(u"adduser 张三 secret"_s));
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.options.command, ServerOptions::Command::AddUser);
    EXPECT_EQ(plain.options.userName, u"张三"_s);
    EXPECT_EQ(plain.options.password, u"secret"_s);
    EXPECT_FALSE(plain.options.vip);
    EXPECT_FALSE(plain.options.passwordFromInput);
    const auto asked = ServerOptions::parse(split(u"adduser 张三 --vip"_s));
    EXPECT_EQ(asked.exitCode, 0);
    EXPECT_TRUE(asked.options.passwordFromInput);

    // Options may come anywhere; after "--" a password may start with dashes.
    const auto vip = ServerOptions::parse(split(u"--db x.db adduser demo --vip -- --dashed"_s));
    EXPECT_EQ(vip.exitCode, 0) << vip.message.toStdString();
    EXPECT_EQ(vip.options.databasePath, u"x.db"_s);
    EXPECT_EQ(vip.options.userName, u"demo"_s);
    EXPECT_EQ(vip.options.password, u"--dashed"_s);
    EXPECT_TRUE(vip.options.vip);
    // "--vip" after "--" is an argument, one too many here.
    EXPECT_EQ(ServerOptions::parse(split(u"adduser demo pw -- --vip"_s)).exitCode, ServerOptions::UsageExitCode);
}

TEST(ServerOptions, BadCommandLinesAreUsageErrors)
{
    struct Case
    {
        QString line;
        QString messagePart;
    };
    const Case cases[] = {
        {u"--bogus"_s, u"unknown option --bogus"_s},
        {u"--db"_s, u"--db needs a value"_s},
        {u"--db="_s, u"--db needs a value"_s},
        {u"--web"_s, u"--web needs a value"_s},
        {u"adduser demo pw --web w"_s, u"not --web"_s},
        {u"--listen 8780"_s, u"HOST:PORT"_s},
        {u"--listen host:70000"_s, u"HOST:PORT"_s},
        {u"--listen :80"_s, u"HOST:PORT"_s},
        {u"--clock sometimes"_s, u"--clock wants"_s},
        {u"--seed -1"_s, u"--seed wants"_s},
        {u"--seed ten"_s, u"--seed wants"_s},
        {u"--public-base ftp://x"_s, u"--public-base wants"_s},
        {u"--server 傲视群雄"_s, u"--server wants"_s},
        {u"--server =http://h/ws"_s, u"--server wants"_s},
        {u"--server a=file:///x"_s, u"--server wants"_s},
        {u"--starter-holdings"_s, u"--starter-holdings belongs to adduser"_s},
        {u"--db a.db --pg postgres://x"_s, u"exclude each other"_s},
        {u"serve"_s, u"unexpected argument 'serve'"_s},
        {u"--vip"_s, u"--vip belongs to adduser"_s},
        {u"adduser"_s, u"NAME and PASSWORD"_s},
        {u"adduser demo pw extra"_s, u"NAME and PASSWORD"_s},
        {u"adduser demo pw --listen 1.2.3.4:5"_s, u"not --listen"_s},
        {u"--tls-cert server.crt"_s, u"--tls-cert and --tls-key go together"_s},
        {u"--tls-key=server.key"_s, u"--tls-cert and --tls-key go together"_s},
        {u"adduser demo pw --tls-cert c --tls-key k"_s, u"not --tls-cert"_s},
    };
    for (const Case &c : cases) {
        const auto parsed = ServerOptions::parse(split(c.line));
        EXPECT_EQ(parsed.exitCode, ServerOptions::UsageExitCode) << c.line.toStdString();
        EXPECT_TRUE(parsed.message.contains(c.messagePart))
            << c.line.toStdString() << ": " << parsed.message.toStdString();
    }
}

TEST(ServerOptions, DataFolderPrefersTheInstalledOneThenTheSourceTree)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(u"build/bin"_s);
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_EQ(ServerOptions::defaultDataDir(bin), QDir::current().filePath(u"data"_s));

    ASSERT_TRUE(QDir().mkpath(root.filePath(u"data"_s)));
    EXPECT_EQ(ServerOptions::defaultDataDir(bin), QDir::cleanPath(root.filePath(u"data"_s)));

    ASSERT_TRUE(QDir().mkpath(root.filePath(u"build/share/simtrader/data"_s)));
    EXPECT_EQ(ServerOptions::defaultDataDir(bin), QDir::cleanPath(root.filePath(u"build/share/simtrader/data"_s)));

    EXPECT_EQ(ServerOptions::parse({}, bin).options.dataDir,
              QDir::cleanPath(root.filePath(u"build/share/simtrader/data"_s)));

    // The web folder is found the same way; a build tree one level deeper (build/<x>/bin) reaches the sources.
    const QString deeper = root.filePath(u"build/h/bin"_s);
    ASSERT_TRUE(QDir().mkpath(deeper));
    EXPECT_EQ(ServerOptions::defaultWebDir(deeper), QDir::current().filePath(u"web"_s));
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"web"_s)));
    EXPECT_EQ(ServerOptions::parse({}, deeper).options.webDir, QDir::cleanPath(root.filePath(u"web"_s)));
    EXPECT_TRUE(ServerOptions::defaultDatabasePath().endsWith(u"/simserver/simserver.db"_s));
}

TEST(ServerOptions, ServersOfferedAtLoginKeepTheirOrder)
{
    const auto parsed = ServerOptions::parse({u"--server"_s, u"傲视群雄=http://10.0.0.2:8780/webservice/service.asmx"_s,
                                              u"--server=明沼主站=http://127.0.0.1:8780/webservice/service.asmx"_s});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.message.toStdString();
    ASSERT_EQ(parsed.options.servers.size(), 2);
    EXPECT_EQ(parsed.options.servers[0].first, u"傲视群雄"_s);
    EXPECT_EQ(parsed.options.servers[0].second, u"http://10.0.0.2:8780/webservice/service.asmx"_s);
    EXPECT_EQ(parsed.options.servers[1].first, u"明沼主站"_s);
}
