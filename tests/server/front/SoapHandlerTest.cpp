// The SOAP endpoint behind a real listener on loopback, called through the client's own proxy and, for
// input the proxy would never send, through raw HTTP. The service behind it is a canned stand-in.
#include "SoapHandler.h"
#include "HeaderPassword.h"
#include "HttpFront.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"
#include "SoapEnvelope.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <mutex>

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace {

#define STUB_PARAM(pair) const ::NS_service::NS_PARAM_TYPE(pair) &

/// Every operation fails until a test's subclass scripts it.
class UnscriptedService : public ServiceSoap
{
public:
#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    ResultType<result_> name_(NS_FOR_EACH_COMMA(STUB_PARAM, __VA_ARGS__)) override                                     \
    {                                                                                                                  \
        throw ServiceFault(u"not scripted: " #name_ ""_s);                                                             \
    }
#include "ServiceOperations.def"
#undef SERVICE_OPERATION
};

struct Calls
{
    std::mutex mutex;
    QStringList cleared;
    std::optional<MyHeader> lastHeader;
};

class CannedService : public UnscriptedService
{
public:
    explicit CannedService(Calls &calls) : m_calls(calls) {}

    std::optional<HeartInfo> SendHeart200907(const QString &username) override { return HeartInfo{username, u"1"_s}; }
    QList<ServerInfo> getServerList() override
    {
        return {ServerInfo{u"明沼主站"_s, u"http://a.example/"_s}, ServerInfo{u"备用"_s, std::nullopt}};
    }
    void ClearHeart200907(const QString &userName) override
    {
        std::lock_guard lock(m_calls.mutex);
        m_calls.cleared.append(userName);
    }
    bool DOmaikong_pingcang(const QString &, const QString &, const QString &, const qint32 &buycount,
                            const qint32 &userid, const QString &, const qint32 &, const qint32 &,
                            const QString &) override
    {
        return buycount == 300 && userid == -7;
    }
    QString HelloWorld() override { throw ServiceFault(u"账户不属于当前用户"_s, u"soap:Sender"_s); }
    QString GetLoginLogoPictureName() override { throw std::runtime_error("disk on fire"); }

private:
    Calls &m_calls;
};

class SoapEndpoint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_front.setLogSink([this](const sim::HttpFront::LogEntry &entry) {
            std::lock_guard lock(m_calls.mutex);
            m_log.push_back(entry);
        });
        const int port = m_front.listen(u"127.0.0.1"_s, 0);
        m_url = u"http://127.0.0.1:%1/webservice/service.asmx"_s.arg(port);
        m_front.addHandler(std::make_unique<sim::SoapHandler>(
            [this](const MyHeader &header) -> std::unique_ptr<ServiceSoap> {
                {
                    std::lock_guard lock(m_calls.mutex);
                    m_calls.lastHeader = header;
                }
                if (header.Password == u"BAD"_s) {
                    throw ServiceFault(u"header password names no known user"_s, u"soap:Sender"_s);
                }
                return std::make_unique<CannedService>(m_calls);
            },
            m_url));
        m_front.start();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }

    httplib::Result post(const std::string &body, const char *type = "application/soap+xml; charset=utf-8")
    {
        return m_client->Post("/webservice/service.asmx", body, type);
    }

    static std::string envelope(const std::string &payload, const std::string &header = {})
    {
        return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">)" +
               header + "<soap:Body>" + payload + "</soap:Body></soap:Envelope>";
    }

    /// The code and reason of a fault answer; empty when the body is not one.
    static std::pair<QString, QString> faultOf(const std::string &body)
    {
        soap::Envelope parsed;
        QString reason;
        QString code;
        try {
            soap::parseEnvelope(body, parsed);
            soap::readFault(parsed, reason, code);
        } catch (const ServiceFault &) {
        }
        return {code, reason};
    }

    std::vector<sim::HttpFront::LogEntry> log()
    {
        std::lock_guard lock(m_calls.mutex);
        return m_log;
    }

    Calls m_calls;
    std::vector<sim::HttpFront::LogEntry> m_log;
    sim::HttpFront m_front;
    QString m_url;
    std::unique_ptr<httplib::Client> m_client;
};

const std::string ns = "http://brightfen.com/webservice/";

} // namespace

TEST_F(SoapEndpoint, RecordArrayAndVoidResultsReachTheProxy)
{
    const auto service = GetServiceSoap(u"abc"_s, m_url);

    const std::optional<HeartInfo> heart = service->SendHeart200907(u"张三"_s);
    ASSERT_TRUE(heart);
    EXPECT_EQ(heart->ClientSendHeart, u"张三"_s);
    EXPECT_EQ(heart->OnlyOneLoginCheck, u"1"_s);

    const QList<ServerInfo> servers = service->getServerList();
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].name, u"明沼主站"_s);
    EXPECT_EQ(servers[1].url, std::nullopt);

    service->ClearHeart200907(u"李四"_s);
    {
        std::lock_guard lock(m_calls.mutex);
        EXPECT_EQ(m_calls.cleared, QStringList{u"李四"_s});
    }

    // Int parameters arrive as numbers, a negative one included.
    EXPECT_TRUE(service->DOmaikong_pingcang({}, {}, {}, 300, -7, {}, 0, 0, {}));
    EXPECT_FALSE(service->DOmaikong_pingcang({}, {}, {}, 299, -7, {}, 0, 0, {}));
}

TEST_F(SoapEndpoint, FactorySeesTheHeaderTheClientSent)
{
    GetServiceSoap(u"张三"_s, m_url)->getServerList();
    std::lock_guard lock(m_calls.mutex);
    ASSERT_TRUE(m_calls.lastHeader);
    EXPECT_EQ(m_calls.lastHeader->Username, ServiceSettings::values().headerUserName);
    EXPECT_EQ(m_calls.lastHeader->Password, headerPassword(u"张三"_s, QDate::currentDate()));
}

TEST_F(SoapEndpoint, FaultsComeBackWithTheirReasonAndCode)
{
    struct Case
    {
        const char *what;
        std::function<void(ServiceSoap &)> call;
        QString code;
        QString reasonPart;
    };
    const Case cases[] = {
        {"fault thrown by the operation", [](ServiceSoap &s) { s.HelloWorld(); }, u"soap:Sender"_s,
         u"账户不属于当前用户"_s},
        {"other exception in the operation", [](ServiceSoap &s) { s.GetLoginLogoPictureName(); }, u"soap:Receiver"_s,
         u"服务器内部错误"_s},
        {"fault without a code", [](ServiceSoap &s) { s.getGongGao(); }, u"soap:Receiver"_s,
         u"not scripted: getGongGao"_s},
    };
    const auto service = GetServiceSoap(u"abc"_s, m_url);
    for (const Case &c : cases) {
        try {
            c.call(*service);
            ADD_FAILURE() << c.what << ": no fault";
        } catch (const ServiceFault &fault) {
            EXPECT_EQ(fault.code(), c.code) << c.what;
            EXPECT_TRUE(fault.reason().contains(c.reasonPart)) << c.what << ": " << fault.reason().toStdString();
        }
    }
}

TEST_F(SoapEndpoint, UnknownCallerIsASenderFaultWith400)
{
    const auto answer =
        post(envelope("<getServerList xmlns=\"" + ns + "\"/>",
                      "<soap:Header><MyHeader xmlns=\"" + ns + "\"><Password>BAD</Password></MyHeader></soap:Header>"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(faultOf(answer->body), std::make_pair(u"soap:Sender"_s, u"header password names no known user"_s));
}

TEST_F(SoapEndpoint, BadInputGetsAFaultAndTheServerCarriesOn)
{
    struct Case
    {
        const char *what;
        std::string body;
        const char *contentType;
        int status;
        QString reasonPart; ///< empty: no fault expected
    };
    const std::string pingcang = "<DOmaikong_pingcang xmlns=\"" + ns +
                                 "\"><stockcode/><stockname/><buyprince/><buycount>many</buycount><userid>1</userid>"
                                 "<loginname/><isvip>0</isvip><sourceID>0</sourceID><jiaoyitype/></DOmaikong_pingcang>";
    const Case cases[] = {
        {"not XML", "hello", "application/soap+xml", 400, u"not well-formed XML"_s},
        {"truncated XML", envelope("<getServerList/>").substr(0, 90), "application/soap+xml", 400,
         u"not well-formed XML"_s},
        {"not an envelope", "<getServerList/>", "application/soap+xml", 400, u"not a SOAP envelope"_s},
        {"no body", R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"/>)", "application/soap+xml", 400,
         u"no Body"_s},
        {"empty body", envelope(""), "application/soap+xml", 400, u"no operation element"_s},
        {"unknown operation", envelope("<FlyToTheMoon xmlns=\"" + ns + "\"/>"), "application/soap+xml", 400,
         u"unknown operation FlyToTheMoon"_s},
        {"missing parameter", envelope("<SendHeart200907 xmlns=\"" + ns + "\"/>"), "application/soap+xml", 400,
         u"missing parameter username of SendHeart200907"_s},
        {"mistyped int", envelope(pingcang), "application/soap+xml", 400,
         u"bad parameter of DOmaikong_pingcang: element buycount"_s},
        {"SOAP 1.1 media type is accepted", envelope("<FlyToTheMoon/>"), "text/xml; charset=utf-8", 400,
         u"unknown operation FlyToTheMoon"_s},
        {"other media type", envelope("<getServerList/>"), "application/json", 415, u"unsupported content type"_s},
        {"body over 1 MiB", envelope(std::string(1024 * 1024, ' ')), "application/soap+xml", 413, {}},
    };
    for (const Case &c : cases) {
        const auto answer = post(c.body, c.contentType);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->status, c.status) << c.what;
        if (!c.reasonPart.isEmpty()) {
            EXPECT_EQ(answer->get_header_value("Content-Type"), "application/soap+xml; charset=utf-8") << c.what;
            const auto [code, reason] = faultOf(answer->body);
            EXPECT_EQ(code, u"soap:Sender"_s) << c.what;
            EXPECT_TRUE(reason.contains(c.reasonPart)) << c.what << ": " << reason.toStdString();
        }
    }
    EXPECT_EQ(GetServiceSoap(QString(), m_url)->getServerList().size(), 2);
}

TEST_F(SoapEndpoint, DescribesEveryOperationOnGetWsdl)
{
    for (const char *target :
         {"/webservice/service.asmx?WSDL", "/webservice/service.asmx?wsdl", "/WebService/Service.asmx?Wsdl"}) {
        const auto answer = m_client->Get(target);
        ASSERT_TRUE(answer) << target;
        EXPECT_EQ(answer->status, 200) << target;
        pugi::xml_document wsdl;
        ASSERT_TRUE(wsdl.load_string(answer->body.c_str())) << target;
        const pugi::xml_node root = wsdl.document_element();
        EXPECT_EQ(root.select_nodes("*[local-name()='portType']/*[local-name()='operation']").size(), 100u);
        EXPECT_EQ(root.select_node("//*[local-name()='address']/@location").attribute().value(), m_url.toStdString());
    }
    const auto other = m_client->Get("/webservice/other.asmx?WSDL");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST_F(SoapEndpoint, LogsOneLinePerRequestWithTheOperation)
{
    GetServiceSoap(u"abc"_s, m_url)->getServerList();
    post("x");
    m_client->Get("/missing");
    // The line is written after the answer went out, so it may trail the client by a moment.
    for (int i = 0; i < 500 && log().size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto entries = log();
    ASSERT_EQ(entries.size(), 3u);
    // Lines of different connections may come in either order.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.status < b.status; });
    EXPECT_EQ(entries[0].method, u"POST"_s);
    EXPECT_EQ(entries[0].path, u"/webservice/service.asmx"_s);
    EXPECT_EQ(entries[0].operation, u"getServerList"_s);
    EXPECT_EQ(entries[0].status, 200);
    EXPECT_EQ(entries[1].status, 400);
    EXPECT_TRUE(entries[1].note.contains(u"not well-formed"_s));
    EXPECT_EQ(entries[2].status, 404);
    EXPECT_EQ(entries[2].path, u"/missing"_s);
    EXPECT_TRUE(entries[2].operation.isEmpty());
    const QString line = sim::HttpFront::formatLogLine(entries[0]);
    EXPECT_TRUE(line.contains(u" 127.0.0.1 POST /webservice/service.asmx getServerList 200 "_s)) << line.toStdString();
}
