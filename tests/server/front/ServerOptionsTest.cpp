// simserver's command line: what each good line sets, and the exit code and message of each bad one.
#include "ServerOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using sim::ServerOptions;

namespace {

// Splits a test command line on spaces and drops empty pieces, so "" gives an empty list; it
// cannot build an argument that contains a space.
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
    // The expected defaults depend on the machine and on the current folder the test runs in, so
    // they are computed rather than written out.
    const QString defaultDb = ServerOptions::defaultDatabasePath();
    const QString defaultWeb = QDir::current().filePath(u"web"_s);
    // Both "--opt value" and "--opt=value" spellings appear. A bracketed IPv6 host loses its
    // brackets, and the trailing slash of --public-base is dropped. --pg leaves databasePath at
    // its default. --help wins even though an unknown option follows it, and still exits 0.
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
        // The program folder /nowhere/bin has no installed or source-tree web folder near it, so
        // webDir falls back to "web" under the current folder.
        const auto parsed = ServerOptions::parse(split(c.line), u"/nowhere/bin"_s);
        const std::string line = c.line.toStdString();
        EXPECT_EQ(parsed.exitCode, 0) << line << ": " << parsed.message.toStdString();
        const ServerOptions &o = parsed.options;
        EXPECT_EQ(o.command, c.command) << line;
        // For help, only the usage text in the message is checked; the option fields are not
        // compared.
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
    // parse is called here without a program folder argument.
    EXPECT_EQ(ServerOptions::parse(split(u"--pg postgres://db/sim"_s)).options.postgresUrl, u"postgres://db/sim"_s);
    // --trusted-proxy may repeat in either spelling, and the values are collected in the order
    // given.
    const auto behindProxy =
        ServerOptions::parse(split(u"--trusted-proxy 127.0.0.1 --trusted-proxy=::1 --files /srv/files"_s));
    EXPECT_EQ(behindProxy.exitCode, 0) << behindProxy.message.toStdString();
    EXPECT_EQ(behindProxy.options.trustedProxies, (QStringList{u"127.0.0.1"_s, u"::1"_s}));
    EXPECT_EQ(behindProxy.options.filesDir, u"/srv/files"_s);
    // The TLS key and certificate are accepted in either order and either spelling; each lands in
    // its own field.
    const auto tls = ServerOptions::parse(split(u"--tls-key=/etc/k.pem --tls-cert /etc/c.pem"_s));
    EXPECT_EQ(tls.exitCode, 0) << tls.message.toStdString();
    EXPECT_EQ(tls.options.tlsCertFile, u"/etc/c.pem"_s);
    EXPECT_EQ(tls.options.tlsKeyFile, u"/etc/k.pem"_s);
}

TEST(ServerOptions, AddUser)
{
    // adduser takes NAME then PASSWORD as positional arguments. With both present and no --vip,
    // neither flag is set.
    const auto plain = ServerOptions::parse(split(u"adduser 张三 secret"_s));
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.options.command, ServerOptions::Command::AddUser);
    EXPECT_EQ(plain.options.userName, u"张三"_s);
    EXPECT_EQ(plain.options.password, u"secret"_s);
    EXPECT_FALSE(plain.options.vip);
    EXPECT_FALSE(plain.options.passwordFromInput);
    // With no password on the line, passwordFromInput is set so the password is obtained another
    // way, and --vip may stand where a password would.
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

TEST(ServerOptions, AddStudentsAndTheReconciliationAudit)
{
    // addstudents takes PREFIX, COUNT and PASSWORD in that order, and a store option such as --pg
    // may follow them.
    const auto students = ServerOptions::parse(split(u"addstudents stu 2000 contest1 --pg postgres://db/sim"_s));
    ASSERT_EQ(students.exitCode, 0) << students.message.toStdString();
    EXPECT_EQ(students.options.command, ServerOptions::Command::AddStudents);
    EXPECT_EQ(students.options.studentPrefix, u"stu"_s);
    EXPECT_EQ(students.options.studentCount, 2000);
    EXPECT_EQ(students.options.password, u"contest1"_s);
    EXPECT_EQ(students.options.postgresUrl, u"postgres://db/sim"_s);
    EXPECT_FALSE(students.options.vip);
    // 100000 is the largest count accepted; 100001 fails among the bad lines below. Without a
    // password, passwordFromInput is set, and --starter-holdings is accepted after addstudents.
    const auto asked = ServerOptions::parse(split(u"--db x.db addstudents s 100000 --vip --starter-holdings"_s));
    ASSERT_EQ(asked.exitCode, 0) << asked.message.toStdString();
    EXPECT_TRUE(asked.options.passwordFromInput);
    EXPECT_TRUE(asked.options.vip);
    EXPECT_TRUE(asked.options.starterHoldings);

    // Every command reaches either store.
    for (const QString &line : {u"audit --reconcile --pg postgres://db/sim"_s, u"audit --reconcile --db x.db"_s,
                                u"adduser bob secret1 --pg postgres://db/sim"_s}) {
        // Each line pairs a command with one of the two stores, --pg or --db, and all of them must
        // parse cleanly.
        const auto parsed = ServerOptions::parse(split(line));
        EXPECT_EQ(parsed.exitCode, 0) << line.toStdString() << ": " << parsed.message.toStdString();
    }
    // audit with --reconcile alone sets only auditReconcile and leaves auditCheck unset and the
    // subject empty.
    const auto reconcile = ServerOptions::parse(split(u"audit --reconcile"_s));
    EXPECT_EQ(reconcile.options.command, ServerOptions::Command::Audit);
    EXPECT_TRUE(reconcile.options.auditReconcile);
    EXPECT_FALSE(reconcile.options.auditCheck);
    EXPECT_TRUE(reconcile.options.auditSubject.isEmpty());
    EXPECT_FALSE(ServerOptions::parse(split(u"audit --check"_s)).options.auditReconcile);
}

TEST(ServerOptions, BadCommandLinesAreUsageErrors)
{
    struct Case
    {
        QString line;
        QString messagePart;
    };
    // "--listen 8780" has no colon, "host:70000" has a port above 65535, and ":80" has no host, so
    // all three get the HOST:PORT hint. After adduser or addstudents, serve-only options are named
    // in a "not --x" message. --server needs a non-empty NAME=URL with a web URL.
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
        {u"--trusted-proxy nginx.local"_s, u"--trusted-proxy wants an IP address"_s},
        {u"serve"_s, u"unexpected argument 'serve'"_s},
        {u"--vip"_s, u"--vip belongs to adduser"_s},
        {u"adduser"_s, u"NAME and PASSWORD"_s},
        {u"adduser demo pw extra"_s, u"NAME and PASSWORD"_s},
        {u"adduser demo pw --listen 1.2.3.4:5"_s, u"not --listen"_s},
        {u"--tls-cert server.crt"_s, u"--tls-cert and --tls-key go together"_s},
        {u"--tls-key=server.key"_s, u"--tls-cert and --tls-key go together"_s},
        {u"adduser demo pw --tls-cert c --tls-key k"_s, u"not --tls-cert"_s},
        {u"addstudents stu"_s, u"PREFIX, COUNT and PASSWORD"_s},
        {u"addstudents stu 10 pw extra"_s, u"PREFIX, COUNT and PASSWORD"_s},
        {u"addstudents stu ten pw"_s, u"COUNT from 1 to 100000, not 'ten'"_s},
        {u"addstudents stu 0 pw"_s, u"COUNT from 1 to 100000, not '0'"_s},
        {u"addstudents stu 100001 pw"_s, u"COUNT from 1 to 100000"_s},
        {u"addstudents stu 10 pw --listen 1.2.3.4:5"_s, u"not --listen"_s},
        {u"audit --reconcile --check"_s, u"--check or --reconcile alone"_s},
        {u"audit --reconcile 10001"_s, u"--check or --reconcile alone"_s},
        {u"audit --reconcile=yes"_s, u"--reconcile takes no value"_s},
        {u"--reconcile"_s, u"--reconcile belongs to audit"_s},
        {u"audit --reconcile --clock exchange"_s, u"audit takes only"_s},
    };
    // Every bad line must exit with UsageExitCode, and its message must contain the quoted part;
    // the full message may say more.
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
    // The fake program folder is root/build/bin; which data folder wins depends on what exists
    // around it.
    const QString bin = root.filePath(u"build/bin"_s);
    ASSERT_TRUE(QDir().mkpath(bin));
    // With no data folder near bin, the answer falls back to "data" under the current folder.
    EXPECT_EQ(ServerOptions::defaultDataDir(bin), QDir::current().filePath(u"data"_s));

    // root/data is two levels above bin, where a source tree keeps it, and once it exists it is
    // chosen, as a cleaned path.
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"data"_s)));
    EXPECT_EQ(ServerOptions::defaultDataDir(bin), QDir::cleanPath(root.filePath(u"data"_s)));

    // build/share/simtrader/data sits next to bin's parent, as an installed layout would, and it
    // is preferred over the source tree's data.
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"build/share/simtrader/data"_s)));
    EXPECT_EQ(ServerOptions::defaultDataDir(bin), QDir::cleanPath(root.filePath(u"build/share/simtrader/data"_s)));

    // parse applies the same lookup to options.dataDir when given that program folder.
    EXPECT_EQ(ServerOptions::parse({}, bin).options.dataDir,
              QDir::cleanPath(root.filePath(u"build/share/simtrader/data"_s)));

    // The web folder is found the same way; a build tree one level deeper (build/<x>/bin) reaches the sources.
    const QString deeper = root.filePath(u"build/h/bin"_s);
    // From root/build/h/bin no web folder exists yet, so the current folder's "web" is expected.
    ASSERT_TRUE(QDir().mkpath(deeper));
    EXPECT_EQ(ServerOptions::defaultWebDir(deeper), QDir::current().filePath(u"web"_s));
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"web"_s)));
    // root/web is three levels above this deeper bin and is still found through parse.
    EXPECT_EQ(ServerOptions::parse({}, deeper).options.webDir, QDir::cleanPath(root.filePath(u"web"_s)));
    // The default database path always ends in a simserver folder holding simserver.db.
    EXPECT_TRUE(ServerOptions::defaultDatabasePath().endsWith(u"/simserver/simserver.db"_s));
}

TEST(ServerOptions, ServersOfferedAtLoginKeepTheirOrder)
{
    // Two --server values, one separate and one joined with '=', each split into name and URL at
    // the first '=' after the option; their order is kept.
    const auto parsed = ServerOptions::parse({u"--server"_s, u"傲视群雄=http://10.0.0.2:8780/webservice/service.asmx"_s,
                                              u"--server=明沼主站=http://127.0.0.1:8780/webservice/service.asmx"_s});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.message.toStdString();
    ASSERT_EQ(parsed.options.servers.size(), 2);
    EXPECT_EQ(parsed.options.servers[0].first, u"傲视群雄"_s);
    EXPECT_EQ(parsed.options.servers[0].second, u"http://10.0.0.2:8780/webservice/service.asmx"_s);
    EXPECT_EQ(parsed.options.servers[1].first, u"明沼主站"_s);
}

namespace {

/// Writes `text` to `name` in `dir` and returns its path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    // EXPECT_TRUE is used instead of ASSERT_TRUE because gtest's ASSERT macros need a void
    // function. A failed open is recorded and the path is still returned; QFile closes the file
    // when it goes out of scope, before parse reads it.
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

} // namespace

TEST(ServerOptions, ConfigFileSetsTheServeOptionsAndTheCommandLineWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The text mixes CRLF and LF line ends, blank lines, '#' and ';' comments, and spaces around
    // '='. Keys are option names without dashes, and server may repeat.
    const QString path = writeFile(dir, u"simserver.conf"_s,
                                   "\xEF\xBB\xBF# the class server\r\n"
                                   "db = /var/lib/simserver/simserver.db\r\n"
                                   "\n"
                                   "; listen on every address\n"
                                   "listen=0.0.0.0:8780\n"
                                   "clock=always-open\n"
                                   "public-base=http://192.168.1.10:8780/\n"
                                   "server=一班=http://192.168.1.10:8780/webservice/service.asmx\n"
                                   "server=二班=http://192.168.1.11:8780/webservice/service.asmx\n"
                                   "tls-cert=class.pem\n"
                                   "tls-key=keys/class.key\n"
                                   "single-login=yes\n"
                                   "session-idle=45");

    // --config is the only argument, so every value checked below comes from the file.
    const auto fromFile = ServerOptions::parse({u"--config"_s, path});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.message.toStdString();
    const ServerOptions &o = fromFile.options;
    EXPECT_EQ(o.command, ServerOptions::Command::Serve);
    EXPECT_EQ(o.databasePath, u"/var/lib/simserver/simserver.db"_s);
    EXPECT_EQ(o.listenHost, u"0.0.0.0"_s);
    EXPECT_EQ(o.listenPort, 8780);
    EXPECT_EQ(o.clock, u"always-open"_s);
    // As on the command line, public-base loses its trailing slash.
    EXPECT_EQ(o.publicBase, u"http://192.168.1.10:8780"_s);
    ASSERT_EQ(o.servers.size(), 2);
    EXPECT_EQ(o.servers[0].first, u"一班"_s);
    EXPECT_EQ(o.servers[1].second, u"http://192.168.1.11:8780/webservice/service.asmx"_s);
    // Relative paths count from the file's folder, not from wherever the service was started.
    EXPECT_EQ(o.tlsCertFile, dir.filePath(u"class.pem"_s));
    EXPECT_EQ(o.tlsKeyFile, dir.filePath(u"keys/class.key"_s));
    // single-login=yes counts as true, and session-idle is read as minutes: 45 here.
    EXPECT_TRUE(o.singleLogin);
    EXPECT_EQ(o.sessionIdleMinutes, 45);

    // Options on the command line override the file's, before or after --config; one --server there replaces
    // the file's whole list.
    const auto overridden = ServerOptions::parse({u"--listen"_s, u"127.0.0.1:0"_s, u"--config="_s + path, u"--server"_s,
                                                  u"本机=http://127.0.0.1:1/ws"_s, u"--db"_s, u"/tmp/other.db"_s});
    // --listen before --config and --db after it both win over the file, while clock, set only in
    // the file, keeps its file value.
    ASSERT_EQ(overridden.exitCode, 0) << overridden.message.toStdString();
    EXPECT_EQ(overridden.options.listenPort, 0);
    EXPECT_EQ(overridden.options.databasePath, u"/tmp/other.db"_s);
    // The file's two servers are replaced by the single one given on the command line, not added
    // to.
    ASSERT_EQ(overridden.options.servers.size(), 1);
    EXPECT_EQ(overridden.options.servers[0].first, u"本机"_s);
    EXPECT_EQ(overridden.options.clock, u"always-open"_s);

    // adduser shares the service's database through the same file; its serve-only lines are no error there.
    const auto adduser = ServerOptions::parse({u"adduser"_s, u"alice"_s, u"secret1"_s, u"--config"_s, path});
    // The file's serve-only lines, such as listen and clock, are accepted for adduser, and its db
    // line sets the database.
    ASSERT_EQ(adduser.exitCode, 0) << adduser.message.toStdString();
    EXPECT_EQ(adduser.options.command, ServerOptions::Command::AddUser);
    EXPECT_EQ(adduser.options.databasePath, u"/var/lib/simserver/simserver.db"_s);
    // ... while the same options typed for adduser still are.
    EXPECT_EQ(
        ServerOptions::parse({u"adduser"_s, u"alice"_s, u"secret1"_s, u"--config"_s, path, u"--clock"_s, u"exchange"_s})
            .exitCode,
        ServerOptions::UsageExitCode);

    const QString off = writeFile(dir, u"off.conf"_s, "single-login=off\n");
    // A file that turns single login off does not undo the command line's --single-login.
    EXPECT_TRUE(ServerOptions::parse({u"--single-login"_s, u"--config"_s, off}).options.singleLogin);
    // Without the command-line flag, the file's "off" stands.
    EXPECT_FALSE(ServerOptions::parse({u"--config"_s, off}).options.singleLogin);
}

TEST(ServerOptions, BadConfigFilesNameTheLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        QByteArray text;
        QString messagePart;
    };
    // A line must be key=value with a known key. A space separator, leading dashes, a section
    // header, a nested config key and vip are all refused, as are bad values for known keys,
    // reported with the option's usual message.
    const Case cases[] = {
        {"listen=0.0.0.0:8780\nbogus=1\n", u"line 2: 'bogus' is not an option"_s},
        {"listen 0.0.0.0:8780\n", u"line 1: 'listen 0.0.0.0:8780' is not an option"_s},
        {"--listen=0.0.0.0:8780\n", u"'--listen' is not an option"_s},
        {"[server]\nlisten=1.2.3.4:5\n", u"line 1: '[server]' is not an option"_s},
        {"config=/etc/other.conf\n", u"'config' is not an option"_s},
        {"vip=true\n", u"'vip' is not an option"_s},
        {"# ok\n\nclock=sometimes\n", u"line 3: --clock wants"_s},
        {"listen=\n", u"line 1: listen needs a value"_s},
        {"server=傲视群雄\n", u"line 1: --server wants"_s},
        {"single-login=maybe\n", u"single-login wants true or false"_s},
        {"session-idle=0\n", u"--session-idle wants minutes"_s},
        // Not UTF-8 text at all: refused, not read as some option.
        {"\xFF\xFE\xC0\x80=1\n", u"is not an option"_s},
    };
    // n numbers the files so that each case writes a file of its own.
    int n = 0;
    for (const Case &c : cases) {
        const QString path = writeFile(dir, u"bad%1.conf"_s.arg(++n), c.text);
        const auto parsed = ServerOptions::parse({u"--config"_s, path});
        EXPECT_EQ(parsed.exitCode, ServerOptions::UsageExitCode) << c.text.toStdString();
        EXPECT_TRUE(parsed.message.contains(c.messagePart))
            << c.text.toStdString() << ": " << parsed.message.toStdString();
        // A message that names a line must also name the file it is in.
        if (c.messagePart.contains(u"line"_s)) {
            EXPECT_TRUE(parsed.message.contains(path)) << parsed.message.toStdString();
        }
    }

    const QString good = writeFile(dir, u"good.conf"_s, "clock=exchange\n");
    // A missing file and a folder are both unreadable. --config needs a non-empty value and may be
    // given only once, even with the same file both times.
    const struct
    {
        QStringList line;
        QString messagePart;
    } lines[] = {
        {{u"--config"_s, dir.filePath(u"missing.conf"_s)}, u"cannot read the configuration file"_s},
        {{u"--config"_s, dir.path()}, u"cannot read the configuration file"_s},
        {{u"--config"_s}, u"--config needs a value"_s},
        {{u"--config="_s}, u"--config needs a value"_s},
        {{u"--config"_s, good, u"--config"_s, good}, u"--config is given twice"_s},
    };
    for (const auto &c : lines) {
        const auto parsed = ServerOptions::parse(c.line);
        EXPECT_EQ(parsed.exitCode, ServerOptions::UsageExitCode) << c.line.join(u' ').toStdString();
        EXPECT_TRUE(parsed.message.contains(c.messagePart)) << parsed.message.toStdString();
    }
    // After "--" a "--config" is an argument like any other (an adduser password may look like one).
    const auto password = ServerOptions::parse({u"adduser"_s, u"bob"_s, u"--"_s, u"--config"_s});
    // The argument is taken as the password, and no file is read.
    EXPECT_EQ(password.exitCode, 0) << password.message.toStdString();
    EXPECT_EQ(password.options.password, u"--config"_s);
}
