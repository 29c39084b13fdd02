// The proxy over real loopback HTTP against a scripted server: what it sends, and how each kind of
// failure surfaces.
#include "FakeSoapServer.h"
#include "HeaderPassword.h"
#include "HttpTransport.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

using namespace NS_service;
using namespace Qt::StringLiterals;
using testsupport::FakeSoapServer;
using testsupport::readFixture;

namespace {

// Sends each client call through HttpTransport to a FakeSoapServer on loopback, then checks the
// HTTP request that was sent and which exception each failure becomes. SetUp saves the global
// ServiceSettings values and shortens both timeouts to 2000 ms so that failing calls end quickly.
// TearDown restores the saved values, so a test that changes the settings itself leaves no trace.
// reply scripts the server's next answer with a status, a body and a content type, plus a fourth
// value that is 0 here and 2000 in the timeout test.
class Transport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = ServiceSettings::values();
        ServiceSettings::Values values = m_saved;
        values.connectTimeoutMs = 2000;
        values.totalTimeoutMs = 2000;
        ServiceSettings::setValues(values);
    }
    void TearDown() override { ServiceSettings::setValues(m_saved); }

    void reply(int status, const std::string &body, const std::string &type = "application/soap+xml; charset=utf-8")
    {
        m_server.setReply({status, body, type, 0});
    }

    FakeSoapServer m_server;
    ServiceSettings::Values m_saved;
};

} // namespace

TEST_F(Transport, RequestCarriesActionHeaderAndEveryParameter)
{
    reply(200, readFixture(u"wire/answer-DOBuyPre.xml"_s));
    ServiceSettings::setDefaultAddress(m_server.url());
    // An empty address means the default one, which the client keeps on the chosen server.
    EXPECT_TRUE(GetServiceSoap(u"abc"_s)->DOBuyPre(u"600000"_s, u"浦发银行"_s, u"10.5"_s, u"100"_s, u"10001"_s,
                                                   u"abc"_s, QString()));
    const auto request = m_server.lastRequest();
    EXPECT_EQ(request.path, "/webservice/service.asmx");
    // The action travels as a parameter of the content type, not as a separate header.
    EXPECT_EQ(request.contentType,
              "application/soap+xml; charset=\"utf-8\";action=\"http://brightfen.com/webservice/DOBuyPre\"");
    // The password depends on today's date, so the expected value is computed the same way rather
    // than fixed.
    const std::string password =
        "<Password>" + headerPassword(u"abc"_s, QDate::currentDate()).toStdString() + "</Password>";
    EXPECT_NE(request.body.find("<Username>vevidera</Username>" + password), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("<isvip/>"), std::string::npos) << request.body;
}

TEST_F(Transport, RefusedConnectionIsTransportError)
{
    // Nothing listens at closedUrl, so the connection is refused before any answer exists.
    EXPECT_THROW(GetServiceSoap(QString(), FakeSoapServer::closedUrl())->getServerList(), TransportError);
}

TEST_F(Transport, SilentServerTimesOut)
{
    ServiceSettings::Values values = ServiceSettings::values();
    values.totalTimeoutMs = 300;
    ServiceSettings::setValues(values);
    // The server holds its answer for 2000 while the total timeout is 300 ms; the call must give
    // up well before the hold ends.
    m_server.setReply({200, readFixture(u"wire/answer-DOBuyPre.xml"_s), "application/soap+xml", 2000});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(GetServiceSoap(QString(), m_server.url())->getServerList(), TransportError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
}

TEST_F(Transport, HttpErrorWithFaultIsServiceFault)
{
    // A 500 whose body is a SOAP fault becomes a ServiceFault carrying the fault's reason.
    reply(500, readFixture(u"wire/answer-fault.xml"_s));
    try {
        GetServiceSoap(QString(), m_server.url())->DOBuyPre({}, {}, {}, {}, {}, {}, {});
        FAIL() << "expected a fault";
    } catch (const ServiceFault &fault) {
        EXPECT_EQ(fault.reason(), u"账户不属于当前用户"_s);
    }
}

TEST_F(Transport, HttpErrorWithoutFaultIsTransportError)
{
    // Without a fault in the body, an HTTP error is a transport failure, whether the body is HTML
    // or empty.
    reply(500, "<html><body><h1>Internal Server Error</h1></body></html>", "text/html");
    EXPECT_THROW(GetServiceSoap(QString(), m_server.url())->getServerList(), TransportError);
    reply(404, "");
    EXPECT_THROW(GetServiceSoap(QString(), m_server.url())->getServerList(), TransportError);
}

TEST_F(Transport, MalformedAnswerIsServiceFault)
{
    // A 200 whose body is cut short or empty counts as the service's failure, not the network's.
    reply(200, "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><getServerListRe");
    EXPECT_THROW(GetServiceSoap(QString(), m_server.url())->getServerList(), ServiceFault);
    reply(200, "");
    EXPECT_THROW(GetServiceSoap(QString(), m_server.url())->getServerList(), ServiceFault);
}

TEST(HttpTransportSchemes, OnlyWebAddressesAreCalled)
{
    // A server list is data from the network: an address of another kind must not read a local file or
    // reach another protocol.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile secret(dir.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("private");
    secret.close();
    const HttpTransport transport(2000, 2000);
    // A local file URL and three other schemes on loopback port 1 must each throw TransportError
    // instead of returning a body.
    for (const QString &address : {QUrl::fromLocalFile(secret.fileName()).toString(), u"ftp://127.0.0.1:1/x"_s,
                                   u"gopher://127.0.0.1:1/"_s, u"dict://127.0.0.1:1/d"_s}) {
        EXPECT_THROW(transport.post(address, "text/xml", "<x/>"), TransportError) << address.toStdString();
    }
}

TEST(NetworkFailureText, IsBuiltFromTheSupportNumber)
{
    EXPECT_TRUE(networkFailureText().startsWith(u"网络故障，请联系客服："_s));
    // The text ends with whatever telephone the settings hold at the time of the call.
    EXPECT_TRUE(networkFailureText().endsWith(ServiceSettings::values().supportTelephone));
}

TEST(HeaderPassword, KnownValues)
{
    struct Case
    {
        QString name;
        QDate date;
        QString password;
    };
    // The empty name gives an empty password whatever the date.
    const Case cases[] = {
        {u"abc"_s, QDate(2012, 3, 5), u"535252"_s},
        {u"张三"_s, QDate(2012, 3, 5), u"E7F5F9CF"_s},
        // Ten bytes: the last three are all combined with the 8th date character.
        {u"user123456"_s, QDate(2012, 11, 25), u"47435440000301010003"_s},
        {QString(), QDate(2012, 3, 5), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(headerPassword(c.name, c.date), c.password) << c.name.toStdString();
    }
}

TEST(Decimals, AreWrittenWithAPointWhateverTheLocale)
{
    const QLocale saved;
    // German writes decimals with a comma, which the decimal text must not pick up.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TXSDecimal::fromDouble(10.5).text(), u"10.5"_s);
    // Read back, 0.1 + 0.2 must be the same double, not the rounded 0.3.
    EXPECT_EQ(TXSDecimal::fromDouble(0.1 + 0.2).toDouble(), 0.1 + 0.2);
    // Spaces around the text are ignored when reading.
    EXPECT_EQ(TXSDecimal(u" 12.50 "_s).toDouble(), 12.5);
    // EXPECT keeps going after a failure, so the saved locale is restored even when a check above
    // fails.
    QLocale::setDefault(saved);
}
