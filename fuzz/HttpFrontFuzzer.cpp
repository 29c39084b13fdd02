// Sends any bytes to the HTTP front over loopback, as a client would: the front's own parser configuration and
// limits read them, and its conversion (path, query, headers, form fields) hands each request to the handlers.
// Behind it are the SOAP endpoint, with a service that answers every operation with an empty result, and a
// handler that reads every parameter the way the pages do. Every answer must start as HTTP does, and every log
// line must stay one line.

#include "EmptyService.h"
#include "HttpFront.h"
#include "ServiceSoap.h"
#include "SoapHandler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;
using namespace NS_service;

namespace {

/// Answers every other request with what it was given, read through the accessors the pages use.
class EchoHandler : public sim::IRequestHandler
{
public:
    bool handle(const sim::HttpRequest &request, sim::HttpResponse &response) override
    {
        QString text = request.method + u' ' + request.path + u'\n';
        for (auto it = request.query.cbegin(); it != request.query.cend(); ++it) {
            text += u"query "_s + it.key() + u'=' + request.param(it.key()) + u'\n';
        }
        for (auto it = request.form.cbegin(); it != request.form.cend(); ++it) {
            text += u"form "_s + it.key() + u'=' + request.param(it.key()) + u'\n';
        }
        text += request.header(u"cookie"_s) + u'\n';
        if (request.hasQueryKey(u"redirect")) {
            response.redirect(u"/"_s);
            return true;
        }
        response.setText(text, request.hasQueryKey(u"missing") ? 404 : 200);
        return true;
    }
};

struct Front
{
    sim::HttpFront front{[] {
        sim::HttpFront::Options options;
        options.threads = 2;
        return options;
    }()};
    int port = 0;

    Front()
    {
        front.addHandler(
            std::make_unique<sim::SoapHandler>([](const MyHeader &) { return std::make_unique<EmptyService>(); },
                                               u"http://127.0.0.1/webservice/service.asmx"_s));
        front.addHandler(std::make_unique<EchoHandler>());
        // The log line is made for every request, as the server does; whatever the request held, it stays one line.
        front.setLogSink([](const sim::HttpFront::LogEntry &entry) {
            const QString line = sim::HttpFront::formatLogLine(entry);
            if (line.contains(u'\n') || line.contains(u'\r')) {
                std::fprintf(stderr, "a request broke the log line:\n%s\n", line.toUtf8().constData());
                std::abort();
            }
        });
        port = front.listen(u"127.0.0.1"_s, 0);
        front.start();
    }
};

/// Sends the bytes, ends the sending side and reads until the front closes; both at once, so that answers to
/// pipelined requests never wait for the rest of the input.
std::string exchange(int port, const std::uint8_t *data, std::size_t size)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        std::perror("socket");
        std::abort();
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        std::perror("connect");
        std::abort();
    }
    std::string received;
    std::size_t sent = 0;
    bool sending = true;
    for (;;) {
        if (sending && sent == size) {
            ::shutdown(fd, SHUT_WR);
            sending = false;
        }
        pollfd wanted{fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&wanted, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("poll");
            std::abort();
        }
        if (sending && (wanted.revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                sending = false; // the front refused the request and closed: the answer is still to be read
            }
        }
        if (wanted.revents & (POLLIN | POLLERR | POLLHUP)) {
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, std::size_t(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                break;
            }
        }
    }
    // Closing with a reset leaves no TIME_WAIT behind, so a long run does not use up the loopback ports.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return received;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Never destroyed: the front keeps serving until the process ends.
    static Front *front = new Front;
    const std::string answer = exchange(front->port, data, size);
    if (!answer.empty() && !answer.starts_with("HTTP/1.1 ")) {
        std::fprintf(stderr, "the front answered with no status line:\n%s\n", answer.substr(0, 400).c_str());
        std::abort();
    }
    return 0;
}
