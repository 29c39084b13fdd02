// The listener's connections: idle and slow clients hold no worker, the header and body limits answer
// 431 and 413 (chunked bodies too) and leave the service up, and the HTTP details a client relies on.
#include "HttpFront.h"
#include "RawConnection.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

/// Answers every request with its method and body: "POST 12 hello world!".
class EchoHandler : public sim::IRequestHandler
{
public:
    bool handle(const sim::HttpRequest &request, sim::HttpResponse &response) override
    {
        response.setText(request.method + u' ' + QString::number(request.body.size()) + u' ' +
                             QString::fromStdString(request.body),
                         200);
        return true;
    }
};

int statusOf(const std::string &answer)
{
    // "HTTP/1.1 413 Payload Too Large"
    return answer.size() > 12 && answer.starts_with("HTTP/1.") ? std::stoi(answer.substr(9, 3)) : 0;
}

std::string chunked(const std::vector<std::string> &chunks)
{
    std::string body;
    for (const std::string &chunk : chunks) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        body += size + chunk + "\r\n";
    }
    return body + "0\r\n\r\n";
}

class Connections : public ::testing::Test
{
protected:
    void start(sim::HttpFront::Options options)
    {
        m_front = std::make_unique<sim::HttpFront>(options);
        m_front->setLogSink({});
        m_front->addHandler(std::make_unique<EchoHandler>());
        m_port = m_front->listen(u"127.0.0.1"_s, 0);
        m_front->start();
    }

    /// A fresh client's GET: the service still answers.
    bool answers()
    {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(30, 0);
        const auto answer = client.Get("/ping");
        return answer && answer->status == 200 && answer->body == "GET 0 ";
    }

    std::unique_ptr<sim::HttpFront> m_front;
    int m_port = 0;
};

} // namespace

TEST_F(Connections, IdleAndSlowClientsDoNotHoldBackAFreshRequest)
{
    sim::HttpFront::Options options;
    options.threads = 2; // far fewer workers than open connections
    options.keepAliveTimeoutSeconds = 600;
    options.readTimeoutSeconds = 600;
    start(options);

    // 300 kept-alive connections, each served once and now idle.
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 300; ++i) {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
        client->set_keep_alive(true);
        const auto answer = client->Get("/hello");
        ASSERT_TRUE(answer) << "connection " << i;
        ASSERT_EQ(answer->status, 200);
        idle.push_back(std::move(client));
    }
    // And clients stuck halfway through their request line or headers.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_port));
        slow.back()->send(i % 2 ? "GET /slow HTTP/1.1\r\nHost: x\r\n" : "POST /sl");
    }

    EXPECT_TRUE(answers());
    // An idle connection is still served when it comes back.
    const auto again = idle.front()->Get("/again");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

TEST_F(Connections, LimitsAnswerAndTheServiceStaysUp)
{
    sim::HttpFront::Options options;
    options.maxBodyBytes = 1000;
    options.maxHeaderBytes = 2048;
    options.maxHeaderCount = 10;
    start(options);

    const std::string post = "POST /upload HTTP/1.1\r\nHost: x\r\n";
    std::string manyFields = "GET / HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 10; ++i) {
        manyFields += "X-Field-" + std::to_string(i) + ": v\r\n";
    }
    struct Case
    {
        const char *name;
        std::string request;
        int status;
        std::string body; ///< expected answer body, when it is checked
    };
    const Case cases[] = {
        {"chunked body over the limit",
         post + "Transfer-Encoding: chunked\r\n\r\n" +
             chunked({std::string(400, 'a'), std::string(400, 'b'), std::string(400, 'c')}),
         413, "413 Payload Too Large\n"},
        {"chunked body over the limit in one chunk",
         post + "Transfer-Encoding: chunked\r\n\r\n" + chunked({std::string(1001, 'a')}),
         413,
         {}},
        {"declared length over the limit", post + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'x'), 413, {}},
        {"chunked body at the limit is put together",
         post + "Transfer-Encoding: chunked\r\n\r\n" + chunked({std::string(999, 'a'), "b"}), 200,
         "POST 1000 " + std::string(999, 'a') + "b"},
        {"one header line over the size", "GET / HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(3000, 'c') + "\r\n\r\n",
         431, "431 Request Header Fields Too Large\n"},
        {"header without end over the size", "GET / HTTP/1.1\r\n" + std::string(3000, 'h'), 431, {}},
        {"eleven header fields", manyFields + "\r\n", 431, {}},
        {"ten header fields", "GET / HTTP/1.1\r\n" + manyFields.substr(manyFields.find("X-Field-0")) + "\r\n", 200,
         "GET 0 "},
        {"unreadable request line", "HELLO\r\n\r\n", 400, {}},
        {"bad chunk size", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400, {}},
    };
    for (const Case &c : cases) {
        RawConnection connection(m_port);
        ASSERT_TRUE(connection.connected()) << c.name;
        connection.send(c.request);
        const std::string answer = connection.receive(c.status == 200 ? c.body : std::string());
        EXPECT_EQ(statusOf(answer), c.status) << c.name << ": " << answer.substr(0, 200);
        if (!c.body.empty()) {
            EXPECT_TRUE(answer.ends_with("\r\n\r\n" + c.body)) << c.name << ": " << answer.substr(0, 200);
        }
        EXPECT_TRUE(answers()) << "after " << c.name;
    }
}

TEST_F(Connections, ExpectContinueHeadAndKeepAlive)
{
    start({});
    RawConnection connection(m_port);
    // libcurl asks before it sends a larger body, and waits for the go-ahead.
    connection.send("POST /e HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
    std::string answer = connection.receive("\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 100 Continue\r\n\r\n")) << answer;
    connection.send("hello");
    answer = connection.receive("POST 5 hello");
    EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;

    // The same connection goes on; HEAD has the length of the body it leaves out.
    connection.send("HEAD /x HTTP/1.1\r\nHost: x\r\n\r\nGET /y HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    answer = connection.receive();
    const size_t head = answer.find("HTTP/1.1 200 OK", answer.find("POST 5 hello"));
    ASSERT_NE(head, std::string::npos) << answer;
    const std::string rest = answer.substr(head);
    EXPECT_NE(rest.find("Content-Length: 7\r\n"), std::string::npos) << rest; // "HEAD 0 "
    // Right after the HEAD answer's blank line comes the next answer, not a body.
    EXPECT_NE(rest.find("\r\n\r\nHTTP/1.1 200 OK"), std::string::npos) << rest;
    EXPECT_TRUE(rest.ends_with("GET 0 ")) << rest;
}
