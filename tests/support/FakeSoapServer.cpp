/*
 * Runs a cpp-httplib server on a background thread, bound to a free loopback port, which records
 * every POST to any path and answers it with the reply currently set. The handler runs on the
 * server's thread, while setReply, requests and lastRequest run on the test's thread. So the
 * recorded requests and the canned reply are shared only under m_mutex. The constructor returns
 * only once the server is running, and the destructor stops the server before joining its thread.
 */
#include "FakeSoapServer.h"

#include <QFile>

#include <httplib.h>

#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

FakeSoapServer::FakeSoapServer() : m_server(std::make_unique<httplib::Server>())
{
    m_server->Post(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({request.path, request.get_header_value("Content-Type"), request.body});
            // The reply is copied under the lock so that the delay below sleeps without holding
            // it, and setReply or requests are not blocked during a time-out test.
            reply = m_reply;
        }
        if (reply.delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        }
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType.c_str());
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::make_unique<std::thread>([this] { m_server->listen_after_bind(); });
    // Waiting until the server runs means a request sent right after construction is served, not
    // refused.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeSoapServer::~FakeSoapServer()
{
    // stop must come first: it makes listen_after_bind return, otherwise join would wait forever.
    m_server->stop();
    m_thread->join();
}

QString FakeSoapServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/webservice/service.asmx").arg(m_port);
}

void FakeSoapServer::setReply(Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_reply = std::move(reply);
}

std::vector<FakeSoapServer::Request> FakeSoapServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

FakeSoapServer::Request FakeSoapServer::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    // With nothing recorded yet, this gives a Request whose three strings are empty.
    return m_requests.empty() ? Request{} : m_requests.back();
}

QString FakeSoapServer::closedUrl()
{
    // Bind a port, note it and close it again: nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return QStringLiteral("http://127.0.0.1:%1/webservice/service.asmx").arg(port);
}

std::string readFixture(const QString &relativePath)
{
    QFile file(QStringLiteral(SIMTRADER_FIXTURES_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing or unreadable fixture yields an empty string, not an error.
        return {};
    }
    return file.readAll().toStdString();
}

} // namespace testsupport
