#include "HttpFront.h"

#include <QDateTime>
#include <QDir>

#include <httplib.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// What the log line needs beyond the library's request and response, carried from the start of a request
/// to its log call; both run on the worker thread that serves the connection.
struct RequestTrace
{
    std::chrono::steady_clock::time_point start;
    bool started = false;
    QString operation;
    QString note;
};
thread_local RequestTrace t_trace;

HttpRequest toHttpRequest(const httplib::Request &in)
{
    HttpRequest out;
    out.method = QString::fromLatin1(in.method);
    out.path = QString::fromUtf8(in.path);
    const size_t question = in.target.find('?');
    if (question != std::string::npos) {
        out.query = HttpRequest::decodeForm(std::string_view(in.target).substr(question + 1));
    }
    for (const auto &[name, value] : in.headers) {
        const QString key = QString::fromLatin1(name).toLower();
        if (!out.headers.contains(key)) {
            out.headers.insert(key, QString::fromUtf8(value));
        }
    }
    out.body = in.body;
    if (out.header(u"content-type"_s).startsWith(u"application/x-www-form-urlencoded"_s, Qt::CaseInsensitive)) {
        out.form = HttpRequest::decodeForm(out.body);
    }
    out.remoteAddress = QString::fromStdString(in.remote_addr);
    return out;
}

void toLibraryResponse(const HttpResponse &in, httplib::Response &out)
{
    out.status = in.status;
    for (const auto &[name, value] : in.headers) {
        out.set_header(name.toStdString(), value.toStdString());
    }
    out.set_content(in.body, in.contentType.toStdString());
}

const char *statusText(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

/// Shuts down (without closing: the library closes them) the sockets this process accepted on `port`.
void shutDownConnections(int port)
{
    const QStringList fds = QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0) {
            continue; // not a connected socket
        }
        int localPort = -1;
        if (local.ss_family == AF_INET) {
            localPort = ntohs(reinterpret_cast<const sockaddr_in &>(local).sin_port);
        } else if (local.ss_family == AF_INET6) {
            localPort = ntohs(reinterpret_cast<const sockaddr_in6 &>(local).sin6_port);
        }
        // Clients in this process connect from other ports, so only the server's side matches.
        if (localPort == port) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

void internalError(httplib::Response &response, const QString &note)
{
    response.status = 500;
    response.set_content("internal server error\n", "text/plain; charset=utf-8");
    t_trace.note = note;
}

} // namespace

HttpFront::HttpFront() : HttpFront(Options{}) {}

HttpFront::HttpFront(Options options)
    : m_options(options), m_server(std::make_unique<httplib::Server>()), m_log(&HttpFront::logToStderr)
{
    install();
}

HttpFront::~HttpFront()
{
    if (!stop() && m_thread.joinable()) {
        m_thread.join();
    }
}

void HttpFront::addHandler(std::unique_ptr<IRequestHandler> handler)
{
    m_handlers.push_back(std::move(handler));
}

void HttpFront::setLogSink(LogSink sink)
{
    m_log = std::move(sink);
}

void HttpFront::install()
{
    httplib::Server &server = *m_server;
    const int threads = m_options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    server.set_tcp_nodelay(true);
    // The library's default would share the port with any other process (SO_REUSEPORT); a second server on
    // a busy port must fail instead. SO_REUSEADDR still allows a restart while old connections linger.
    server.set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_keep_alive_max_count(size_t(m_options.keepAliveMaxCount));
    server.set_keep_alive_timeout(m_options.keepAliveTimeoutSeconds);
    server.set_read_timeout(m_options.readTimeoutSeconds, 0);
    server.set_payload_max_length(size_t(m_options.maxBodyBytes));

    server.set_pre_routing_handler([this](const httplib::Request &, httplib::Response &) {
        t_trace = RequestTrace{std::chrono::steady_clock::now(), true, {}, {}};
        ++m_active;
        return httplib::Server::HandlerResponse::Unhandled;
    });

    const httplib::Server::Handler route = [this](const httplib::Request &request, httplib::Response &response) {
        try {
            HttpResponse answer;
            dispatch(toHttpRequest(request), answer);
            t_trace.operation = answer.operation;
            t_trace.note = answer.logNote;
            toLibraryResponse(answer, response);
        } catch (const std::exception &error) {
            internalError(response, QString::fromUtf8(error.what()));
        } catch (...) {
            internalError(response, u"unknown exception"_s);
        }
    };
    const char *everything = R"(.*)";
    server.Get(everything, route);
    server.Post(everything, route);
    server.Put(everything, route);
    server.Patch(everything, route);
    server.Delete(everything, route);
    server.Options(everything, route);

    // A safety net: the route catches everything itself.
    server.set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        internalError(response, u"exception escaped the route"_s);
    });
    // Answers the library makes itself (413, 400 for an unreadable request) get a short text.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &response) {
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            response.set_content(std::to_string(response.status) + " " + statusText(response.status) + "\n",
                                 "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));

    server.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
        LogEntry entry;
        entry.remoteAddress = QString::fromStdString(request.remote_addr);
        entry.method = QString::fromLatin1(request.method);
        entry.path = QString::fromUtf8(request.path);
        entry.operation = std::move(t_trace.operation);
        entry.note = std::move(t_trace.note);
        entry.status = response.status;
        if (t_trace.started) {
            --m_active;
            entry.elapsedMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t_trace.start)
                    .count();
        }
        t_trace = RequestTrace{};
        if (m_log) {
            m_log(entry);
        }
    });
}

void HttpFront::dispatch(const HttpRequest &request, HttpResponse &response) const
{
    for (const auto &handler : m_handlers) {
        if (handler->handle(request, response)) {
            return;
        }
    }
    response = HttpResponse{};
    response.setText(u"not found\n"_s, 404);
}

int HttpFront::listen(const QString &host, int port)
{
    const std::string address = host.toStdString();
    const int bound =
        port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error(
            u"cannot listen on %1:%2 (address in use or not available)"_s.arg(host).arg(port).toStdString());
    }
    m_host = host;
    m_port = bound;
    return bound;
}

void HttpFront::start()
{
    std::promise<void> finished;
    m_finished = finished.get_future();
    m_thread = std::thread([this, done = std::move(finished)]() mutable {
        m_server->listen_after_bind();
        done.set_value();
    });
    while (!m_server->is_running() && m_finished.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
}

bool HttpFront::stop(std::chrono::milliseconds timeout)
{
    if (!m_thread.joinable()) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    m_server->stop();
    // A worker leaves a kept-alive connection only when its time-out runs out, however long that is. Let the
    // requests in progress finish, then hang up on the idle connections so that stopping is prompt.
    while (m_active > 0 && std::chrono::steady_clock::now() < deadline &&
           m_finished.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
    }
    shutDownConnections(m_port);
    if (m_finished.wait_until(deadline) != std::future_status::ready) {
        return false;
    }
    m_thread.join();
    return true;
}

bool HttpFront::isRunning() const
{
    return m_server->is_running();
}

QString HttpFront::formatLogLine(const LogEntry &entry)
{
    QString line =
        u"%1 %2 %3 %4 %5 %6 %7ms"_s.arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), entry.remoteAddress,
                                        entry.method, entry.path, entry.operation.isEmpty() ? u"-"_s : entry.operation,
                                        QString::number(entry.status), QString::number(entry.elapsedMs));
    if (!entry.note.isEmpty()) {
        line += u" ("_s + entry.note + u')';
    }
    return line;
}

void HttpFront::logToStderr(const LogEntry &entry)
{
    static std::mutex mutex;
    const QByteArray line = formatLogLine(entry).toUtf8() + '\n';
    std::lock_guard lock(mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace sim
