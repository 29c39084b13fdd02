// The listener on https: handlers see requests over TLS as secure, keep-alive and the limits work as over
// http, the client's transport trusts the server only through its CA file and logs why it refused, and plain
// http, a distrusting client or a broken handshake end only their own connection; unusable certificate files
// are clear errors at start-up.
#include "HttpFront.h"
#include "HttpTransport.h"
#include "RawConnection.h"
#include "ServiceErrors.h"
#include "TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::TestCertificate;

namespace {

/// Answers "METHOD https|http PATH BODY-SIZE".
class SchemeHandler : public sim::IRequestHandler
{
public:
    // Echoes the method, the scheme that the front reports through secure, the path and the body
    // length, so a client can tell from the text alone that its request arrived over TLS and how
    // much body got through. It claims every request.
    bool handle(const sim::HttpRequest &request, sim::HttpResponse &response) override
    {
        response.setText(request.method + (request.secure ? u" https "_s : u" http "_s) + request.path + u' ' +
                         QString::number(request.body.size()));
        return true;
    }
};

/// Collects the warnings logged while it lives.
class WarningCapture
{
public:
    // The message handler must be a plain function pointer, so the captureless lambda writes to a
    // static list. Only warnings are kept and nothing is passed on to the previous handler, which
    // the destructor puts back. Because the list is static, two captures alive at once would clear
    // and fill the same lines.
    WarningCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg) {
                s_lines.append(text);
            }
        });
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class TlsFront : public ::testing::Test
{
protected:
    // The front gets a 1024-byte body limit for the 413 case and a log sink that appends under
    // m_logMutex. Port 0 lets the system pick a free port, which listen returns for the clients to
    // use.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_certificate.emplace(m_dir.path(), u"server"_s);
        sim::HttpFront::Options options;
        options.maxBodyBytes = 1024;
        m_front = std::make_unique<sim::HttpFront>(options);
        m_front->setLogSink([this](const sim::HttpFront::LogEntry &entry) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(entry);
        });
        m_front->addHandler(std::make_unique<SchemeHandler>());
        m_front->useTls(m_certificate->certificateFile(), m_certificate->keyFile());
        m_port = m_front->listen(u"127.0.0.1"_s, 0);
        m_front->start();
    }

    // Trusts only the test certificate as its authority and verifies the server. The 30-second
    // read limit makes a stuck server fail the call instead of hanging the test.
    std::unique_ptr<httplib::SSLClient> trustingClient() const
    {
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
        client->set_ca_cert_path(m_certificate->certificateFile().toStdString().c_str());
        client->enable_server_certificate_verification(true);
        client->set_read_timeout(30, 0);
        return client;
    }

    /// A fresh https client's GET: the service still answers.
    bool answers() const
    {
        // A new client means a new connection and a new handshake, so a true result shows the
        // listener still accepts and answers after whatever the test did to earlier connections.
        const auto answer = trustingClient()->Get("/ping");
        return answer && answer->status == 200 && answer->body == "GET https /ping 0";
    }

    QString url(const QString &host = u"127.0.0.1"_s) const
    {
        return u"https://%1:%2/webservice/service.asmx"_s.arg(host).arg(m_port);
    }

    std::vector<sim::HttpFront::LogEntry> log()
    {
        // Returns a copy taken under the lock, so callers can iterate while the sink keeps
        // appending.
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    bool logged(const QString &note)
    {
        for (const auto &entry : log()) {
            if (entry.note.contains(note)) {
                return true;
            }
        }
        return false;
    }

    QTemporaryDir m_dir;
    std::optional<TestCertificate> m_certificate;
    std::mutex m_logMutex;
    std::vector<sim::HttpFront::LogEntry> m_log;
    // Members are destroyed in reverse order of declaration, so the front goes before the log, the
    // mutex, the certificate and the directory that its sink and TLS setup refer to.
    std::unique_ptr<sim::HttpFront> m_front;
    int m_port = 0;
};

} // namespace

TEST_F(TlsFront, HandlersSeeSecureRequestsOnAKeptAliveConnectionWithinTheLimits)
{
    EXPECT_TRUE(m_front->usesTls());
    const auto client = trustingClient();
    client->set_keep_alive(true);
    const auto first = client->Get("/one");
    ASSERT_TRUE(first) << httplib::to_string(first.error());
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body, "GET https /one 0");
    const auto second = client->Post("/two", "hello", "text/plain");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, "POST https /two 5");
    // 4096 bytes exceed the 1024-byte limit set in SetUp, so the limit also holds over TLS and the
    // client still gets a proper 413 answer.
    const auto tooLarge = client->Post("/big", std::string(4096, 'x'), "text/plain");
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
    EXPECT_TRUE(answers());
}

TEST_F(TlsFront, ClientTrustsTheServerOnlyThroughItsCaFile)
{
    // The certificate names both 127.0.0.1 and localhost.
    for (const QString &host : {u"127.0.0.1"_s, u"localhost"_s}) {
        // Both names in the certificate pass verification with the test CA file; the echoed size 3
        // shows the whole POST body arrived.
        const NS_service::HttpReply reply =
            NS_service::HttpTransport(5000, 30000, m_certificate->certificateFile()).post(url(host), "text/xml", "abc");
        EXPECT_EQ(reply.status, 200) << host.toStdString();
        EXPECT_EQ(reply.body, "POST https /webservice/service.asmx 3");
    }

    const TestCertificate stranger(m_dir.path(), u"stranger"_s);
    // Three ways of not trusting the server: an empty CA path (the system trust store case), an
    // authority that did not sign it, and a CA path that does not exist. Each must end in a
    // TransportError whose detail mentions the certificate.
    const struct
    {
        const char *name;
        QString caFile;
    } refusals[] = {
        {"system trust store", QString()},
        {"another authority", stranger.certificateFile()},
        {"missing CA file", m_dir.filePath(u"missing.pem"_s)},
    };
    for (const auto &refusal : refusals) {
        // There is one capture per case, so each refusal must produce exactly one warning of its
        // own.
        const WarningCapture warnings;
        try {
            NS_service::HttpTransport(5000, 30000, refusal.caFile).post(url(), "text/xml", "abc");
            // ADD_FAILURE is used instead of FAIL so the loop keeps going and the log checks and
            // the remaining cases still run.
            ADD_FAILURE() << refusal.name << ": an untrusted server was answered";
        } catch (const NS_service::TransportError &error) {
            EXPECT_TRUE(error.detail().contains(u"certificate"_s, Qt::CaseInsensitive))
                << refusal.name << ": " << error.detail().toStdString();
        }
        // The reason is logged, with the address and what was trusted.
        ASSERT_EQ(warnings.lines().size(), 1) << refusal.name;
        EXPECT_TRUE(warnings.lines().first().contains(url())) << warnings.lines().first().toStdString();
        EXPECT_TRUE(warnings.lines().first().contains(u"certificate"_s, Qt::CaseInsensitive));
    }
    EXPECT_TRUE(answers());
}

TEST_F(TlsFront, PlainHttpIsToldToUseHttps)
{
    // A plain client on the TLS port is expected to get a readable 400 in plain http, and the
    // front is expected to note it in its log.
    httplib::Client plain("127.0.0.1", m_port);
    plain.set_read_timeout(30, 0);
    const auto answer = plain.Get("/ping");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(answer->body, "This server only speaks https.\n");
    EXPECT_TRUE(logged(u"plain http on the https port"_s));
    EXPECT_TRUE(answers());
}

TEST_F(TlsFront, BrokenHandshakesEndOnlyTheirOwnConnection)
{
    {
        RawConnection silent(m_port); // connects and hangs up
        ASSERT_TRUE(silent.connected());
    }
    {
        // A record that starts like a client's hello and is nonsense after: the server ends the connection.
        RawConnection garbage(m_port);
        garbage.send(std::string("\x16\x03\x01\x00\x30\x01\x00\x00\x2c", 9) + std::string(44, '\xff'));
        garbage.receive();
    }
    EXPECT_TRUE(logged(u"TLS handshake failed"_s));
    {
        // Half a handshake record, then gone.
        RawConnection half(m_port);
        // The server is left waiting for the rest of a record that never comes and has to cope
        // with the hang-up.
        half.send(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11));
    }
    // A client that does not trust the certificate aborts its handshake.
    httplib::SSLClient distrusting("127.0.0.1", m_port);
    distrusting.enable_server_certificate_verification(true);
    // A separate test authority, so the client rejects the server's certificate and the handshake
    // fails on the client's side.
    distrusting.set_ca_cert_path(TestCertificate(m_dir.path(), u"other"_s).certificateFile().toStdString().c_str());
    EXPECT_FALSE(distrusting.Get("/ping"));

    EXPECT_TRUE(answers());
    // After the silent, garbage, truncated and refused connections, the front still answers and
    // stop is expected to return true.
    EXPECT_TRUE(m_front->stop());
}

// Each unusable pair must throw a runtime_error that names the problem and must leave usesTls
// false, so a failed useTls does not half-enable TLS.
TEST(TlsSetup, UnusableFilesAreClearErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TestCertificate server(dir.path(), u"server"_s);
    const TestCertificate other(dir.path(), u"other"_s);
    const QString garbage = dir.filePath(u"garbage.pem"_s);
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // PEM markers around text that is not base64: by its header it looks like a certificate, but
    // it cannot be decoded.
    file.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    file.close();

    const struct
    {
        QString certificate;
        QString key;
        QString messagePart;
    } cases[] = {
        {dir.filePath(u"none.crt"_s), server.keyFile(),
         u"certificate %1 does not exist"_s.arg(dir.filePath(u"none.crt"_s))},
        {server.certificateFile(), dir.filePath(u"none.key"_s),
         u"key %1 does not exist"_s.arg(dir.filePath(u"none.key"_s))},
        {dir.path(), server.keyFile(), u"is not a readable file"_s},
        {garbage, server.keyFile(), u"cannot use the TLS certificate %1"_s.arg(garbage)},
        {server.certificateFile(), garbage, u"cannot use the TLS key %1"_s.arg(garbage)},
        {server.certificateFile(), other.keyFile(), u"does not belong to the certificate"_s},
    };
    for (const auto &c : cases) {
        // A new front for each case, so an earlier case's failure cannot carry into the next.
        sim::HttpFront front;
        try {
            front.useTls(c.certificate, c.key);
            ADD_FAILURE() << c.messagePart.toStdString() << ": accepted";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(c.messagePart))
                << c.messagePart.toStdString() << ": " << error.what();
        }
        EXPECT_FALSE(front.usesTls());
    }
}
