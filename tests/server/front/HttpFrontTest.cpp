// The listener without the SOAP endpoint: what handlers see of a request, the order they are asked in,
// what becomes of a handler that throws, and log lines that a request cannot split or disguise.
#include "HttpFront.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

/// Takes requests under its prefix and keeps the last one it saw.
class RecordingHandler : public sim::IRequestHandler
{
public:
    // The mutex and the request it fills are borrowed by reference, so their owner must outlive
    // every handler built on them; in the fixture, both handlers share one pair.
    RecordingHandler(QString prefix, std::mutex &mutex, sim::HttpRequest &seen)
        : m_prefix(std::move(prefix)), m_mutex(mutex), m_seen(seen)
    {}
    // Returning false declines the request so the front can ask the next handler. The fixture adds
    // "/a" before "/", so "/a/register.aspx" is answered with "<p>/a</p>" by the first handler,
    // while "/b" falls through to the catch-all.
    bool handle(const sim::HttpRequest &request, sim::HttpResponse &response) override
    {
        if (!request.path.startsWith(m_prefix)) {
            return false;
        }
        // The throw comes before the lock and before m_seen is written, so a failing request
        // leaves the last recorded request unchanged.
        if (request.path.endsWith(u"/throw"_s)) {
            throw std::logic_error("handler bug");
        }
        // Requests are handled on the front's worker threads while the test reads through seen(),
        // so both sides take the same mutex.
        std::lock_guard lock(m_mutex);
        m_seen = request;
        response.setHtml(u"<p>"_s + m_prefix + u"</p>"_s, 201);
        // This header is added on top of what setHtml set; the client checks it as Set-Cookie next
        // to the charset-bearing Content-Type.
        response.headers.append({u"Set-Cookie"_s, u"s=1"_s});
        return true;
    }

private:
    QString m_prefix;
    std::mutex &m_mutex;
    sim::HttpRequest &m_seen;
};

// The fixture starts a front on a free loopback port with two recording handlers, the "/a" one
// first and the catch-all "/" second, plus one client aimed at that port.
class Front : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_front.setLogSink({});
        m_front.addHandler(std::make_unique<RecordingHandler>(u"/a"_s, m_mutex, m_seen));
        m_front.addHandler(std::make_unique<RecordingHandler>(u"/"_s, m_mutex, m_seen));
        // Port 0 lets the system pick a free port, and listen returns the port it bound, which the
        // client then uses; listen runs before start.
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_front.listen(u"127.0.0.1"_s, 0));
        m_front.start();
    }

    sim::HttpRequest seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    // Members are destroyed in reverse order, so m_front goes before m_seen and m_mutex, and the
    // handlers' references stay valid while the front shuts down.
    std::mutex m_mutex;
    sim::HttpRequest m_seen;
    sim::HttpFront m_front;
    std::unique_ptr<httplib::Client> m_client;
};

} // namespace

TEST_F(Front, HandlersSeeDecodedQueryFormAndHeaders)
{
    // The query and the form carry percent-encoded UTF-8. The form repeats "name" and encodes '&'
    // and '=' inside pw's value, so those characters must not split the field.
    const auto answer =
        m_client->Post("/a/register.aspx?from=%E5%AE%A2%E6%88%B7%E7%AB%AF&x=1", {{"X-Custom", "yes"}},
                       "name=%E5%BC%A0+%E4%B8%89&pw=a%26b%3Dc&name=second", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->body, "<p>/a</p>");
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(answer->get_header_value("Set-Cookie"), "s=1");

    const sim::HttpRequest request = seen();
    EXPECT_EQ(request.method, u"POST"_s);
    EXPECT_EQ(request.path, u"/a/register.aspx"_s);
    EXPECT_EQ(request.query.value(u"from"_s), u"客户端"_s);
    EXPECT_EQ(request.form.value(u"name"_s), u"张 三"_s); // '+' is a space; the first of a repeated name
    EXPECT_EQ(request.form.value(u"pw"_s), u"a&b=c"_s);
    // x appears only in the query string, yet param returns it, so param is not limited to the
    // form body.
    EXPECT_EQ(request.param(u"x"_s), u"1"_s);
    // The header was sent as X-Custom and is found by its lower-case name.
    EXPECT_EQ(request.header(u"x-custom"_s), u"yes"_s);
    EXPECT_EQ(request.remoteAddress, u"127.0.0.1"_s);
}

// Behind a reverse proxy the handlers see the student's machine, as the proxy appended it; from anyone else the
// header is just a claim and is not believed.
TEST(TrustedProxy, TheAddressAProxyAppendedLastIsTheClients)
{
    sim::HttpFront front;
    front.trustProxies({u"127.0.0.1"_s, u"::1"_s, u"not an address"_s});
    struct Case
    {
        const char *peer;
        const char *forwarded;
        const char *client;
    };
    const Case cases[] = {
        {"127.0.0.1", "10.0.0.5", "10.0.0.5"},
        {"127.0.0.1", "6.6.6.6, 10.0.0.5", "10.0.0.5"}, // what the student sent first is not ours to believe
        {"127.0.0.1", " 10.0.0.7 ", "10.0.0.7"},
        {"::1", "fe80::1", "fe80::1"},
        {"127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", "10.0.0.5, garbage", "127.0.0.1"},
        {"10.9.9.9", "1.1.1.1", "10.9.9.9"}, // not a proxy of ours
    };
    for (const Case &c : cases) {
        sim::HttpRequest request;
        request.remoteAddress = QString::fromLatin1(c.peer);
        // An empty forwarded string stands for a request with no header at all, not one with an
        // empty value.
        if (*c.forwarded) {
            request.headers.insert(u"x-forwarded-for"_s, QString::fromLatin1(c.forwarded));
        }
        EXPECT_EQ(front.clientAddress(request), QString::fromLatin1(c.client)) << c.peer << " / " << c.forwarded;
    }
}

TEST_F(Front, WithoutTrustedProxiesTheHeaderChangesNothing)
{
    // This fixture's front trusts no proxy, so the header is ignored and the handler sees the
    // loopback peer.
    ASSERT_TRUE(m_client->Get("/a", {{"X-Forwarded-For", "10.0.0.5"}}));
    EXPECT_EQ(seen().remoteAddress, u"127.0.0.1"_s);
}

TEST(TrustedProxy, HandlersAndTheLogSeeTheClient)
{
    std::mutex mutex;
    sim::HttpRequest seen;
    QStringList logged;
    sim::HttpFront front;
    // The sink is called from the front's threads, so it appends under the same mutex the handler
    // uses.
    front.setLogSink([&](const sim::HttpFront::LogEntry &entry) {
        std::lock_guard lock(mutex);
        logged.append(entry.remoteAddress);
    });
    front.trustProxies({u"127.0.0.1"_s});
    front.addHandler(std::make_unique<RecordingHandler>(u"/"_s, mutex, seen));
    httplib::Client client("127.0.0.1", front.listen(u"127.0.0.1"_s, 0));
    front.start();
    ASSERT_TRUE(client.Get("/a", {{"X-Forwarded-For", "10.0.0.5"}}));
    // The expectations are checked only after stop(), once the front no longer serves requests.
    front.stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.remoteAddress, u"10.0.0.5"_s);
    EXPECT_EQ(logged, QStringList{u"10.0.0.5"_s});
}

TEST_F(Front, OtherBodiesAreNotTakenForForms)
{
    // A text/plain body that looks like a form reaches the catch-all handler unparsed: form stays
    // empty and body keeps the raw bytes.
    ASSERT_TRUE(m_client->Post("/b", "name=x", "text/plain"));
    EXPECT_TRUE(seen().form.isEmpty());
    EXPECT_EQ(seen().body, "name=x");
}

TEST_F(Front, ThrowingHandlerIs500AndTheServerCarriesOn)
{
    // The "/a" handler throws for this path. The same client's next request must still get the
    // catch-all's 201.
    const auto failed = m_client->Get("/a/throw");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(failed->body.find("handler bug"), std::string::npos) << "internals stay in the log";
    const auto next = m_client->Get("/b");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 201);
}

TEST(FrontWithoutHandlers, AnswersNotFoundAndStopsDespiteAnIdleConnection)
{
    sim::HttpFront::Options options;
    // With an hour-long keep-alive, the idle connection cannot be waited out, so stop returning
    // true within 60 seconds shows it ended the connection itself.
    options.keepAliveTimeoutSeconds = 3600;
    sim::HttpFront front(options);
    front.setLogSink({});
    const int port = front.listen(u"127.0.0.1"_s, 0);
    // Port 0 resolves to the port actually bound, so the result is positive.
    EXPECT_GT(port, 0);
    front.start();
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    const auto answer = client.Get("/anything");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    // The kept-alive connection would hold its worker for an hour.
    EXPECT_TRUE(front.stop(std::chrono::seconds(60)));
    // After stop the port accepts nothing, so a new client's request yields no answer.
    httplib::Client fresh("127.0.0.1", port);
    EXPECT_FALSE(fresh.Get("/anything"));
}

TEST(FrontWithoutHandlers, BusyPortIsAnError)
{
    sim::HttpFront first;
    const int port = first.listen(u"127.0.0.1"_s, 0);
    sim::HttpFront second;
    // first still holds the port, so binding the same address and port again throws runtime_error.
    EXPECT_THROW(second.listen(u"127.0.0.1"_s, port), std::runtime_error);
}

TEST(FormDecoding, Cases)
{
    struct Case
    {
        std::string text;
        QMap<QString, QString> fields;
    };
    // The empty pair between "&&" is skipped, a name without '=' maps to an empty value, and a
    // malformed escape such as %zz is kept as written rather than rejected.
    const Case cases[] = {
        {"", {}},
        {"a=1&&b=", {{u"a"_s, u"1"_s}, {u"b"_s, QString()}}},
        {"flag&c=%zz", {{u"flag"_s, QString()}, {u"c"_s, u"%zz"_s}}},
        {"%E4%B8%AD=%E6%96%87+x", {{u"中"_s, u"文 x"_s}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sim::HttpRequest::decodeForm(c.text), c.fields) << c.text;
    }
}

TEST(LogLine, EscapesWhatTheClientSent)
{
    const struct
    {
        QString text;
        QString escaped;
    } cases[] = {
        {u"/quote/600000 浦发银行 😀"_s, u"/quote/600000 浦发银行 😀"_s},
        {u"/a\r\n2026-12-09T10:00:00 127.0.0.1 GET /admin - 200 1ms"_s,
         u"/a\\r\\n2026-12-09T10:00:00 127.0.0.1 GET /admin - 200 1ms"_s},
        {u"tab\there"_s, u"tab\\there"_s},
        // A literal backslash escape in the path stays told apart from an escaped character.
        {u"back\\nslash"_s, u"back\\\\nslash"_s},
        {QString::fromUtf8("nul\0end", 7), u"nul\\x00end"_s},
        {u"\x1b[31mred"_s, u"\\x1B[31mred"_s},
        {u"del\x7f"_s, u"del\\x7F"_s},
        {u"next\u0085line"_s, u"next\\x85line"_s},
        {u"line\u2028para\u2029"_s, u"line\\u2028para\\u2029"_s},
        // Direction overrides and zero-width characters would make a line read differently from what it holds.
        {u"user\u202Egnp.exe"_s, u"user\\u202Egnp.exe"_s},
        {u"zero\u200Bwidth"_s, u"zero\\u200Bwidth"_s},
        {QString::fromUcs4(U"tag\U000E0041"), u"tag\\U000E0041"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sim::HttpFront::escapeForLog(c.text), c.escaped) << c.escaped.toStdString();
    }

    sim::HttpFront::LogEntry entry;
    entry.remoteAddress = u"127.0.0.1"_s;
    entry.method = u"GET"_s;
    entry.path = u"/x\r\nforged"_s;
    entry.operation = u"op\n"_s;
    entry.note = u"name 张三\r"_s;
    entry.status = 404;
    // Every client-supplied field is escaped. The note goes in parentheses at the end, and an
    // entry with no duration set prints 0ms.
    const QString line = sim::HttpFront::formatLogLine(entry);
    EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
    EXPECT_TRUE(line.endsWith(u" 127.0.0.1 GET /x\\r\\nforged op\\n 404 0ms (name 张三\\r)"_s)) << line.toStdString();
}
