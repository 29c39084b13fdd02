// simtrader-call as a user runs it, against the scripted loopback server: what it prints, how it exits and
// what it sent.
#include "FakeSoapServer.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace testsupport;
using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built simtrader-call from SIMTRADER_BIN_DIR and waits up to 60 seconds. A hang or crash
// fails the test, but the outcome is still returned so the later checks show what was printed.
Outcome runCall(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SIMTRADER_BIN_DIR "/simtrader-call"), arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Wraps an operation's response element in a SOAP 1.2 envelope and body, the shape a server's
// answer takes.
std::string answer(const std::string &payload)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Body>)" +
           payload + "</soap:Body></soap:Envelope>";
}

TEST(CallProgramTest, PrintsTheAnswerAsJson)
{
    FakeSoapServer server;
    // The second ServerInfo has no url element; the expected JSON leaves that member out instead
    // of printing it empty.
    server.setReply(
        {200,
         answer(
             R"(<getServerListResponse xmlns="http://brightfen.com/webservice/"><getServerListResult>)"
             R"(<ServerInfo><name>明沼主站</name><url>http://127.0.0.1:8780/webservice/service.asmx</url></ServerInfo>)"
             R"(<ServerInfo><name>备用</name></ServerInfo>)"
             R"(</getServerListResult></getServerListResponse>)")});
    const Outcome outcome = runCall({u"--url"_s, server.url(), u"getServerList"_s});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // The expected text has four-space indentation, members in wire order and a trailing newline.
    EXPECT_EQ(outcome.out, uR"([
    {
        "name": "明沼主站",
        "url": "http://127.0.0.1:8780/webservice/service.asmx"
    },
    {
        "name": "备用"
    }
]
)"_s);
    ASSERT_EQ(server.requests().size(), 1u);
    // SOAP 1.2 carries the operation as the action parameter of the Content-Type header, so this
    // checks that the header names getServerList.
    EXPECT_NE(server.lastRequest().contentType.find("action=\"http://brightfen.com/webservice/getServerList\""),
              std::string::npos);
}

TEST(CallProgramTest, SendsAListParameterAsOneElementWithItems)
{
    FakeSoapServer server;
    server.setReply(
        {200, answer(R"(<Group_PiZhunListResponse xmlns="http://brightfen.com/webservice/">)"
                     R"(<Group_PiZhunListResult>true</Group_PiZhunListResult></Group_PiZhunListResponse>)")});
    // accountID=a,b is a list parameter; the comma splits it into two items.
    const Outcome outcome = runCall({u"--url"_s, server.url(), u"--user"_s, u"张三"_s, u"Group_PiZhunList"_s,
                                     u"groupID=7"_s, u"accountID=a,b"_s, u"groupName=明沼"_s});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, u"true\n"_s);

    pugi::xml_document request;
    ASSERT_TRUE(request.load_string(server.lastRequest().body.c_str()));
    // local-name() ignores prefixes, so the check holds whatever prefix the program chose.
    const pugi::xpath_node_set accountIDs = request.select_nodes("//*[local-name()='accountID']");
    ASSERT_EQ(accountIDs.size(), 1u);
    std::vector<std::string> items;
    for (pugi::xml_node item : accountIDs.first().node().children()) {
        EXPECT_STREQ(item.name(), "string");
        items.emplace_back(item.text().get());
    }
    // The list goes out as one accountID element with one string child per item, in the order
    // given.
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b"}));
    EXPECT_STREQ(request.select_node("//*[local-name()='groupName']").node().text().get(), "明沼");
}

TEST(CallProgramTest, ExitCodesForFailures)
{
    FakeSoapServer server;
    const std::string fault =
        answer(R"(<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>)"
               R"(<soap:Reason><soap:Text xml:lang="zh">账户不存在</soap:Text></soap:Reason></soap:Fault>)");
    struct Case
    {
        const char *name;
        FakeSoapServer::Reply reply;
        bool closed;
        int exitCode;
        QString says;
    };
    // The expected exit codes: 2 when no usable SOAP answer came (a refused connection, or an HTTP
    // error without a fault); 3 when an answer came but was a fault, not XML, or another
    // operation's response.
    const std::vector<Case> cases = {
        {"refused connection", {}, true, 2, u"网络故障，请联系客服："_s},
        {"SOAP fault", {500, fault}, false, 3, u"账户不存在 [soap:Receiver]"_s},
        {"not XML", {200, "<html>oops"}, false, 3, u"unreadable answer"_s},
        {"another operation's answer",
         {200, answer("<HelloWorldResponse/>")},
         false,
         3,
         u"getAccountInfoByIDResponse"_s},
        {"HTTP error without fault", {503, "busy"}, false, 2, u"HTTP status 503"_s},
    };
    for (const Case &c : cases) {
        server.setReply(c.reply);
        // closedUrl points where nothing listens, so that case fails at connecting.
        const QString url = c.closed ? FakeSoapServer::closedUrl() : server.url();
        const Outcome outcome = runCall({u"--url"_s, url, u"getAccountInfoByID"_s, u"ID=1"_s});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(outcome.err.contains(c.says)) << c.name << ": " << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty()) << c.name;
    }
    // A missing required parameter exits with 64 and names the parameter; this command line has no
    // --url either.
    const Outcome usage = runCall({u"getAccountInfoByID"_s});
    EXPECT_EQ(usage.exitCode, 64);
    EXPECT_TRUE(usage.err.contains(u"missing parameter ID"_s)) << usage.err.toStdString();
}

TEST(CallProgramTest, LogsInFirstWhenAsked)
{
    // Builds a login answer whose errCode decides the outcome: 0 is accepted, anything else is
    // refused with information as the message.
    const auto login = [](int errCode, const char *information) {
        return answer(
            R"(<checkLoginNew201003Response xmlns="http://brightfen.com/webservice/"><checkLoginNew201003Result>)"
            "<information>"s +
            information + "</information><errCode>" + std::to_string(errCode) +
            "</errCode><huiyuan_dengji>0</huiyuan_dengji><dasai>0</dasai>"
            "</checkLoginNew201003Result></checkLoginNew201003Response>");
    };
    FakeSoapServer server;

    // A refused login stops before the operation is sent.
    server.setReply({200, login(1, "用户名或密码错误。")});
    Outcome outcome =
        runCall({u"--url"_s, server.url(), u"--login"_s, u"张三"_s, u"pw1234"_s, u"getAccountInfoByID"_s, u"ID=1"_s});
    // A refused login exits with 3, like a fault, and passes the server's information text to
    // standard error.
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_TRUE(outcome.err.contains(u"用户名或密码错误。"_s)) << outcome.err.toStdString();
    // Only the login request reached the server, so a refused login never sends the operation.
    ASSERT_EQ(server.requests().size(), 1u);
    pugi::xml_document request;
    ASSERT_TRUE(request.load_string(server.lastRequest().body.c_str()));
    EXPECT_STREQ(
        request.select_node("//*[local-name()='checkLoginNew201003']/*[local-name()='userName']").node().text().get(),
        "张三");
    EXPECT_STREQ(request.select_node("//*[local-name()='userPassword']").node().text().get(), "pw1234");

    // Alone, an accepted login prints its answer.
    server.setReply({200, login(0, "登录成功。")});
    // --login with no operation sends just the login and prints its answer as JSON.
    outcome = runCall({u"--url"_s, server.url(), u"--login"_s, u"张三"_s, u"pw1234"_s});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.contains(u"\"errCode\": 0"_s)) << outcome.out.toStdString();

    // --login needs both a user name and a password, and it cannot be combined with --user; both
    // misuses exit with 64.
    EXPECT_EQ(runCall({u"--login"_s, u"张三"_s}).exitCode, 64);
    EXPECT_EQ(runCall({u"--user"_s, u"李四"_s, u"--login"_s, u"张三"_s, u"pw1234"_s, u"HelloWorld"_s}).exitCode, 64);
}

TEST(CallProgramTest, PrintsTheWsdl)
{
    // --wsdl prints a built-in service description without contacting anything; the given url
    // becomes the soap12 address.
    const Outcome outcome = runCall({u"--wsdl"_s, u"--url"_s, u"http://example.invalid/service.asmx"_s});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    pugi::xml_document wsdl;
    ASSERT_TRUE(wsdl.load_string(outcome.out.toStdString().c_str()));
    const pugi::xml_node definitions = wsdl.child("wsdl:definitions");
    const pugi::xml_node portType = definitions.child("wsdl:portType");
    // The description lists 100 operations under its port type.
    EXPECT_EQ(std::distance(portType.children("wsdl:operation").begin(), portType.children("wsdl:operation").end()),
              100);
    EXPECT_STREQ(
        definitions.child("wsdl:service").child("wsdl:port").child("soap12:address").attribute("location").value(),
        "http://example.invalid/service.asmx");

    const Outcome help = runCall({u"--help"_s});
    EXPECT_EQ(help.exitCode, 0);
    // --help prints usage on standard output and exits with 0.
    EXPECT_TRUE(help.out.startsWith(u"Usage: simtrader-call"_s));
}

} // namespace
