// What every answer of the assembled server shares: anti-framing headers, plain error pages that show no
// internals, and addresses that follow the host a request came in on when the server is reached from afar.
#include "PageGuard.h"
#include "CsrfGuard.h"
#include "Database.h"
#include "SimServer.h"
#include "World.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

/// A handler that answers every request with a fixed page, or throws.
class Canned : public sim::IRequestHandler
{
public:
    std::function<void(sim::HttpResponse &)> answer;
    bool handle(const sim::HttpRequest &, sim::HttpResponse &response) override
    {
        if (!answer) {
            return false;
        }
        answer(response);
        return true;
    }
};

QString headerOf(const sim::HttpResponse &response, const QString &name)
{
    QStringList values;
    for (const auto &[key, value] : response.headers) {
        if (key == name) {
            values.append(value);
        }
    }
    return values.join(u'|');
}

sim::HttpResponse guarded(std::function<void(sim::HttpResponse &)> answer, bool *handled = nullptr)
{
    auto canned = std::make_unique<Canned>();
    canned->answer = std::move(answer);
    const sim::ServerConfig config;
    sim::PageGuard guard(config, std::move(canned));
    sim::HttpRequest request;
    request.method = u"GET"_s;
    request.path = u"/x"_s;
    sim::HttpResponse response;
    const bool answered = guard.handle(request, response);
    if (handled) {
        *handled = answered;
    }
    return response;
}

TEST(PageGuard, AnswersForbidFramingAndHideInternals)
{
    const sim::HttpResponse plain = guarded([](sim::HttpResponse &r) { r.setHtml(u"<p>hi</p>"_s); });
    EXPECT_EQ(headerOf(plain, u"X-Frame-Options"_s), u"DENY"_s);
    EXPECT_EQ(headerOf(plain, u"Content-Security-Policy"_s), u"frame-ancestors 'none'"_s);

    // A page with its own policy keeps it, one header with the framing rule added.
    const sim::HttpResponse withPolicy = guarded([](sim::HttpResponse &r) {
        r.setHtml(u"<p>hi</p>"_s);
        r.headers.append({u"Content-Security-Policy"_s, u"default-src 'self'"_s});
    });
    EXPECT_EQ(headerOf(withPolicy, u"Content-Security-Policy"_s), u"default-src 'self'; frame-ancestors 'none'"_s);

    bool handled = true;
    const sim::HttpResponse untouched = guarded({}, &handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(untouched.headers.isEmpty());

    const sim::HttpResponse failed = guarded([](sim::HttpResponse &) {
        throw sim::DbError("SELECT password_hash FROM users WHERE name = ?: database disk image is malformed "
                           "(/home/teacher/.local/share/simserver/simserver.db)");
    });
    EXPECT_EQ(failed.status, 500);
    const QString body = QString::fromStdString(failed.body);
    EXPECT_TRUE(body.contains(u"服务器处理请求时出错"_s));
    EXPECT_FALSE(body.contains(u"SELECT"_s));
    EXPECT_FALSE(body.contains(u"simserver.db"_s));
    EXPECT_TRUE(failed.logNote.contains(u"SELECT password_hash"_s));
    EXPECT_EQ(headerOf(failed, u"X-Frame-Options"_s), u"DENY"_s);
}

TEST(PageGuard, PlainHosts)
{
    const struct
    {
        const char *host;
        bool plain;
    } cases[] = {
        {"192.0.2.5:8780", true},
        {"192.0.2.5", true},
        {"class-server.local:80", true},
        {"[2001:db8::1]:8780", true},
        {"[::1]", true},
        {"", false},
        {"evil.example/path", false},
        {"user@evil.example", false},
        {"a b", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:+80", false},
        {"host:80:81", false},
        {"[2001:db8::1", false},
        {"[evil.example]:80", false},
        {".example", false},
        {"-example", false},
        {"a..b", false},
        {"host\r\nX: y", false},
        {"主机:80", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sim::ServerConfig::isPlainHost(QString::fromUtf8(c.host)), c.plain) << c.host;
    }
}

class AssembledServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        sim::ServerOptions options;
        options.databasePath = m_dir.filePath(u"sim.db"_s);
        options.listenHost = u"127.0.0.1"_s;
        options.listenPort = 0;
        options.clock = u"fixed:2026-12-09T10:00:00"_s;
        options.dataDir = QStringLiteral(SIMTRADER_SOURCE_DIR "/data");
        options.webDir = QStringLiteral(SIMTRADER_SOURCE_DIR "/web");
        m_server = std::make_unique<sim::SimServer>(
            options, sim::SimServer::Setup{sim::PasswordHasher::Strength::Minimal, false});
        m_port = m_server->start();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
    }
    void TearDown() override { m_server->stop(); }

    /// The server list as a client asks for it before login, sent with this Host header.
    QString serverList(const std::string &host)
    {
        const std::string envelope =
            R"(<?xml version="1.0" encoding="utf-8"?><soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope">)"
            R"(<soap12:Header><MyHeader xmlns="http://brightfen.com/webservice/"><Username>x</Username><Password></Password>)"
            R"(</MyHeader></soap12:Header><soap12:Body><getServerList xmlns="http://brightfen.com/webservice/" />)"
            R"(</soap12:Body></soap12:Envelope>)";
        const auto answer = m_client->Post("/webservice/service.asmx", {{"Host", host}}, envelope,
                                           "application/soap+xml; charset=utf-8");
        return answer ? QString::fromStdString(answer->body) : QString();
    }
    QString invitation(const std::string &host)
    {
        const auto answer = m_client->Get("/invite?user=abc", {{"Host", host}});
        return answer ? QString::fromStdString(answer->body) : QString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<sim::SimServer> m_server;
    int m_port = 0;
    std::unique_ptr<httplib::Client> m_client;
};

TEST_F(AssembledServer, EveryPageForbidsFraming)
{
    // The quote viewer shows /quote/ as a top-level page, which these headers allow.
    for (const char *path : {"/", "/dnt/register.aspx", "/quote/", "/quote/600000", "/time/time_soft.html",
                             "/webservice/service.asmx?WSDL", "/group"}) {
        const auto answer = m_client->Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_EQ(answer->get_header_value("X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(answer->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'") << path;
    }
    // So does the front's own answer to a path nobody serves.
    const auto missing = m_client->Get("/no/such/page");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_EQ(missing->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'");
}

TEST_F(AssembledServer, AddressesFollowTheRequestHostOnlyWhenReachedFromAfar)
{
    const QString local = u"http://127.0.0.1:%1"_s.arg(m_port);
    // Listening on loopback: the listener's address, whatever the request says.
    EXPECT_TRUE(serverList("192.0.2.5:8780").contains(u"<url>%1/webservice/service.asmx</url>"_s.arg(local)));

    // As with --listen 0.0.0.0:PORT and no --public-base.
    m_server->world().config.baseFromRequest = true;
    EXPECT_TRUE(serverList("192.0.2.5:8780").contains(u"<url>http://192.0.2.5:8780/webservice/service.asmx</url>"_s))
        << serverList("192.0.2.5:8780").toStdString();
    EXPECT_TRUE(invitation("192.0.2.5:8780").contains(u"http://192.0.2.5:8780/dnt/register.aspx?invite=abc"_s));
    // The service description names the endpoint the caller reached, each caller its own.
    for (const std::string host : {"192.0.2.5:8780", "class.example"}) {
        const auto wsdl = m_client->Get("/webservice/service.asmx?WSDL", {{"Host", host}});
        ASSERT_TRUE(wsdl);
        EXPECT_NE(wsdl->body.find("location=\"http://" + host + "/webservice/service.asmx\""), std::string::npos)
            << wsdl->body;
    }
    // A Host that is not host[:port]: the address the connection arrived at, with the listener's port.
    for (const std::string host : {"evil.example/x?", "a@evil.example", "evil.example:8780 x"}) {
        const QString page = invitation(host);
        EXPECT_TRUE(page.contains(local + u"/dnt/register.aspx"_s)) << host;
        EXPECT_FALSE(page.contains(u"evil"_s)) << host;
    }
    // Outside a request (the address printed at start): the listener's.
    EXPECT_EQ(m_server->url(), local + u"/webservice/service.asmx"_s);
}

TEST(CsrfSecret, MadeOnceOwnerOnlyAndRemade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sim.db-websecret"_s);
    const mode_t before = ::umask(0);
    const QByteArray secret = sim::CsrfGuard::loadSecret(path);
    ::umask(before);
    EXPECT_EQ(secret.size(), 32);
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(sim::CsrfGuard::loadSecret(path), secret);

    // Left readable by others, it is narrowed; cut short by a crash, a new one is made.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_EQ(sim::CsrfGuard::loadSecret(path), secret);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    QFile::resize(path, 5);
    const QByteArray remade = sim::CsrfGuard::loadSecret(path);
    EXPECT_EQ(remade.size(), 32);
    EXPECT_NE(remade, secret);

    EXPECT_THROW(sim::CsrfGuard::loadSecret(dir.filePath(u"missing/folder/secret"_s)), std::runtime_error);
}

} // namespace
