#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

/// A scripted service on a free loopback port: answers every POST with the canned reply and records what
/// the client sent, so tests can check both directions of the wire without a real server.
class FakeSoapServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/soap+xml; charset=utf-8";
        int delayMs = 0; ///< wait before answering (time-out tests)
    };
    struct Request
    {
        std::string path;
        std::string contentType;
        std::string body;
    };

    FakeSoapServer();
    ~FakeSoapServer();

    /// The service address: http://127.0.0.1:PORT/webservice/service.asmx
    QString url() const;
    void setReply(Reply reply);
    std::vector<Request> requests() const;
    Request lastRequest() const;

    /// An address on which nothing listens: connections are refused.
    static QString closedUrl();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<std::thread> m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    Reply m_reply;
    std::vector<Request> m_requests;
};

/// Reads a file of tests/fixtures.
std::string readFixture(const QString &relativePath);

} // namespace testsupport
