#include "HttpFront.h"

#include <QDateTime>
#include <QUrl>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

namespace {

using LibraryRequest = http::request<http::string_body>;
using LibraryResponse = http::response<http::string_body>;

HttpRequest toHttpRequest(LibraryRequest &in, const QString &remoteAddress)
{
    HttpRequest out;
    out.method = QString::fromLatin1(in.method_string().data(), qsizetype(in.method_string().size()));
    const std::string_view target(in.target().data(), in.target().size());
    const size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    out.path = QUrl::fromPercentEncoding(QByteArray(path.data(), qsizetype(path.size())));
    if (question != std::string_view::npos) {
        out.query = HttpRequest::decodeForm(target.substr(question + 1));
    }
    for (const auto &field : in) {
        const QString key =
            QString::fromLatin1(field.name_string().data(), qsizetype(field.name_string().size())).toLower();
        if (!out.headers.contains(key)) {
            out.headers.insert(key, QString::fromUtf8(field.value().data(), qsizetype(field.value().size())));
        }
    }
    out.body = std::move(in.body());
    if (out.header(u"content-type"_s).startsWith(u"application/x-www-form-urlencoded"_s, Qt::CaseInsensitive)) {
        out.form = HttpRequest::decodeForm(out.body);
    }
    out.remoteAddress = remoteAddress;
    return out;
}

/// An answer with no body by definition: informational, 204 No Content and 304 Not Modified.
int coreCount()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

bool bodiless(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

/// The listener's shared state: the event loop and its thread, the worker pool and the open connections.
class HttpFront::Impl
{
public:
    // The connections are listed before the loop so that a connection dropped while the loop is destroyed
    // can still take itself off the list.
    std::mutex sessionsMutex;
    std::unordered_map<Session *, std::weak_ptr<Session>> sessions;

    explicit Impl(int loops)
    {
        for (int i = 0; i < loops; ++i) {
            ioContexts.push_back(std::make_unique<asio::io_context>(1));
            guards.push_back(asio::make_work_guard(*ioContexts.back()));
        }
        acceptor.emplace(*ioContexts.front());
        acceptRetry.emplace(*ioContexts.front());
    }

    /// One event loop per thread; the first also accepts, and connections are dealt out among them in turn.
    std::vector<std::unique_ptr<asio::io_context>> ioContexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    size_t nextLoop = 0;
    std::unique_ptr<asio::thread_pool> workers;
    std::vector<std::thread> ioThreads;
    std::vector<std::future<void>> ioFinished;
    std::atomic<bool> running = false;
    std::atomic<bool> stopping = false;

    /// Requests handed to the workers whose answers have not yet been given back to the loop.
    std::mutex activeMutex;
    std::condition_variable activeChanged;
    int active = 0;

    void accept(HttpFront &front);
    void closeSessions(bool idleOnly);
};

/// One connection, driven by the loop's thread: reads a request within the limits, has a worker answer it,
/// writes the answer and waits for the next one.
class HttpFront::Session : public std::enable_shared_from_this<Session>
{
public:
    Session(HttpFront &front, tcp::socket socket) : m_front(front), m_stream(std::move(socket))
    {
        ErrorCode ignored;
        const auto peer = m_stream.socket().remote_endpoint(ignored);
        m_remote = QString::fromStdString(peer.address().to_string(ignored));
    }
    ~Session()
    {
        std::lock_guard lock(m_front.m_impl->sessionsMutex);
        m_front.m_impl->sessions.erase(this);
    }

    void start()
    {
        {
            std::lock_guard lock(m_front.m_impl->sessionsMutex);
            m_front.m_impl->sessions.emplace(this, weak_from_this());
        }
        readHeader();
    }

    /// Hangs up; pending reads and writes end with an error and drop the session.
    void close()
    {
        ErrorCode ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
    }

    /// Hangs up from any thread, on the session's own loop; `idleOnly` spares one that is busy with a request.
    void closeFromElsewhere(bool idleOnly)
    {
        asio::post(m_stream.get_executor(), [self = shared_from_this(), idleOnly] {
            if (!idleOnly || self->m_idle) {
                self->close();
            }
        });
    }

private:
    const Options &options() const { return m_front.m_options; }

    void readHeader()
    {
        m_parser.emplace();
        m_parser->header_limit(std::uint32_t(std::max(1024, options().maxHeaderBytes)));
        m_parser->body_limit(std::uint64_t(std::max<qsizetype>(0, options().maxBodyBytes)));
        // Waiting for a new request is idling; once its first bytes are here the read time-out applies.
        m_idle = m_buffer.size() == 0;
        m_stream.expires_after(
            std::chrono::seconds(m_idle ? options().keepAliveTimeoutSeconds : options().readTimeoutSeconds));
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = shared_from_this()](ErrorCode error, size_t) { self->onHeader(error); });
    }

    void onHeader(ErrorCode error)
    {
        m_idle = false;
        if (error) {
            return failed(error);
        }
        const LibraryRequest &request = m_parser->get();
        if (std::distance(request.begin(), request.end()) > options().maxHeaderCount) {
            return refuse(431);
        }
        if (m_parser->is_done()) {
            return dispatch();
        }
        m_stream.expires_after(std::chrono::seconds(options().readTimeoutSeconds));
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            // The client waits for this before it sends the body (libcurl does for bodies over 1 KiB).
            static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(m_stream, asio::buffer(proceed.data(), proceed.size()),
                              [self = shared_from_this()](ErrorCode error, size_t) {
                                  if (error) {
                                      return self->close();
                                  }
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody()
    {
        http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](ErrorCode error, size_t) {
            if (error) {
                return self->failed(error);
            }
            self->dispatch();
        });
    }

    /// A read that failed: a limit or a malformed request gets its answer, anything else (the client gone,
    /// a time-out) just ends the connection.
    void failed(ErrorCode error)
    {
        if (error == http::error::header_limit) {
            return refuse(431);
        }
        if (error == http::error::body_limit) {
            return refuse(413);
        }
        if (error.category() == http::make_error_code(http::error::bad_method).category() &&
            error != http::error::end_of_stream && error != http::error::partial_message &&
            error != http::error::need_more) {
            return refuse(400);
        }
        close();
    }

    /// The front's own answer; the connection closes after it, since the rest of the request is unread.
    void refuse(int status)
    {
        LogEntry entry;
        entry.remoteAddress = m_remote;
        if (m_parser && m_parser->is_header_done()) {
            const LibraryRequest &request = m_parser->get();
            entry.method =
                QString::fromLatin1(request.method_string().data(), qsizetype(request.method_string().size()));
            entry.path = QString::fromUtf8(request.target().data(), qsizetype(request.target().size()));
            entry.path = entry.path.left(entry.path.indexOf(u'?'));
        }
        entry.status = status;
        if (m_front.m_log) {
            m_front.m_log(entry);
        }
        write(HttpFront::errorResponse(status), false, false);
    }

    void dispatch()
    {
        auto request = std::make_shared<LibraryRequest>(m_parser->release());
        m_parser.reset();
        const bool keepAlive = request->keep_alive() && ++m_served < options().keepAliveMaxCount;
        const bool head = request->method() == http::verb::head;
        Impl &impl = *m_front.m_impl;
        {
            std::lock_guard lock(impl.activeMutex);
            ++impl.active;
        }
        asio::post(*impl.workers, [self = shared_from_this(), request, keepAlive, head] {
            HttpFront &front = self->m_front;
            const auto started = std::chrono::steady_clock::now();
            HttpRequest converted = toHttpRequest(*request, self->m_remote);
            HttpResponse response = front.dispatch(converted);
            LogEntry entry;
            entry.remoteAddress = self->m_remote;
            entry.method = std::move(converted.method);
            entry.path = std::move(converted.path);
            entry.operation = response.operation;
            entry.note = response.logNote;
            entry.status = response.status;
            entry.elapsedMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                    .count();
            if (front.m_log) {
                front.m_log(entry);
            }
            Impl &impl = *front.m_impl;
            // The connection has no operation pending while its request is handled, so the worker may start
            // the write itself (saving a hop to the loop); its completion runs on the connection's loop.
            self->write(std::move(response), keepAlive, head);
            std::lock_guard lock(impl.activeMutex);
            --impl.active;
            impl.activeChanged.notify_all();
        });
    }

    void write(HttpResponse answer, bool keepAlive, bool head)
    {
        keepAlive = keepAlive && !m_front.m_impl->stopping;
        auto response = std::make_shared<LibraryResponse>();
        response->version(11);
        response->result(unsigned(answer.status));
        response->set(http::field::content_type, answer.contentType.toStdString());
        for (const auto &[name, value] : answer.headers) {
            response->insert(name.toStdString(), value.toStdString());
        }
        if (bodiless(answer.status)) {
            answer.body.clear();
        }
        response->body() = std::move(answer.body);
        response->keep_alive(keepAlive);
        response->prepare_payload();
        if (head) {
            // The length a GET would have, without the body.
            response->body().clear();
        }
        m_stream.expires_after(std::chrono::seconds(options().readTimeoutSeconds));
        http::async_write(m_stream, *response,
                          [self = shared_from_this(), response, keepAlive](ErrorCode error, size_t) {
                              if (error) {
                                  return self->close();
                              }
                              if (!keepAlive) {
                                  return self->finish();
                              }
                              self->readHeader();
                          });
    }

    /// Ends the connection after the last answer. Closing with unread input would reset it and could lose
    /// that answer (a 413 while the client still sends its body), so the input is read and dropped for a
    /// short while after our side is shut.
    void finish()
    {
        ErrorCode ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain()
    {
        m_stream.async_read_some(asio::buffer(m_discard), [self = shared_from_this()](ErrorCode error, size_t) {
            if (error) {
                return self->close();
            }
            self->drain();
        });
    }

    HttpFront &m_front;
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    QString m_remote;
    std::array<char, 4096> m_discard{};
    int m_served = 0;
    bool m_idle = false;
};

void HttpFront::Impl::accept(HttpFront &front)
{
    asio::io_context &loop = *ioContexts[nextLoop++ % ioContexts.size()];
    acceptor->async_accept(loop, [this, &front](ErrorCode error, tcp::socket socket) {
        if (!acceptor->is_open() || stopping) {
            return;
        }
        if (error) {
            // Out of descriptors or a connection reset before it was taken: try again shortly.
            acceptRetry->expires_after(std::chrono::milliseconds(50));
            acceptRetry->async_wait([this, &front](ErrorCode waitError) {
                if (!waitError) {
                    accept(front);
                }
            });
            return;
        }
        ErrorCode ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(front, std::move(socket))->start();
        accept(front);
    });
}

void HttpFront::Impl::closeSessions(bool idleOnly)
{
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard lock(sessionsMutex);
        for (const auto &[key, session] : sessions) {
            if (auto alive = session.lock()) {
                open.push_back(std::move(alive));
            }
        }
    }
    for (const auto &session : open) {
        session->closeFromElsewhere(idleOnly);
    }
}

HttpFront::HttpFront() : HttpFront(Options{}) {}

HttpFront::HttpFront(Options options)
    : m_options(options), m_log(&HttpFront::logToStderr), m_impl(std::make_unique<Impl>(coreCount()))
{}

HttpFront::~HttpFront()
{
    if (!stop()) {
        // Requests still running hold their workers; wait for them, then drop the connections with the loops.
        m_impl->workers->join();
        for (size_t i = 0; i < m_impl->ioThreads.size(); ++i) {
            m_impl->ioContexts[i]->stop();
            m_impl->ioThreads[i].join();
        }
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

HttpResponse HttpFront::dispatch(const HttpRequest &request) const
{
    HttpResponse response;
    try {
        for (const auto &handler : m_handlers) {
            if (handler->handle(request, response)) {
                return response;
            }
        }
        response = HttpResponse{};
        response.setText(u"not found\n"_s, 404);
    } catch (const std::exception &error) {
        response = errorResponse(500);
        response.logNote = QString::fromUtf8(error.what());
    } catch (...) {
        response = errorResponse(500);
        response.logNote = u"unknown exception"_s;
    }
    return response;
}

int HttpFront::listen(const QString &host, int port)
{
    const auto fail = [&] {
        return std::runtime_error(
            u"cannot listen on %1:%2 (address in use or not available)"_s.arg(host).arg(port).toStdString());
    };
    ErrorCode error;
    tcp::resolver resolver(*m_impl->ioContexts.front());
    const auto endpoints = resolver.resolve(host.toStdString(), std::to_string(port), tcp::resolver::passive, error);
    if (error || endpoints.empty()) {
        throw fail();
    }
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    tcp::acceptor &acceptor = *m_impl->acceptor;
    // SO_REUSEADDR allows a restart while old connections linger; a second server on a busy port still fails.
    if (acceptor.open(endpoint.protocol(), error) || acceptor.set_option(tcp::acceptor::reuse_address(true), error) ||
        acceptor.bind(endpoint, error) || acceptor.listen(asio::socket_base::max_listen_connections, error)) {
        acceptor.close(error);
        throw fail();
    }
    m_host = host;
    m_port = acceptor.local_endpoint(error).port();
    return m_port;
}

void HttpFront::start()
{
    // Handlers also wait (for the database's write lock, a password check), so two workers per core keep the
    // cores busy.
    const int threads = m_options.threads > 0 ? m_options.threads : 2 * coreCount();
    m_impl->workers = std::make_unique<asio::thread_pool>(size_t(threads));
    m_impl->accept(*this);
    m_impl->running = true;
    for (const auto &loop : m_impl->ioContexts) {
        std::promise<void> finished;
        m_impl->ioFinished.push_back(finished.get_future());
        m_impl->ioThreads.emplace_back([&io = *loop, done = std::move(finished)]() mutable {
            io.run();
            done.set_value();
        });
    }
}

bool HttpFront::stop(std::chrono::milliseconds timeout)
{
    Impl &impl = *m_impl;
    if (impl.ioThreads.empty() || !impl.ioThreads.front().joinable()) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!impl.stopping.exchange(true)) {
        // No new connections; connections waiting for a request are closed, the others after their answer.
        asio::post(*impl.ioContexts.front(), [&impl] {
            ErrorCode ignored;
            impl.acceptor->close(ignored);
            impl.acceptRetry->cancel();
            impl.closeSessions(true);
        });
    }
    {
        std::unique_lock lock(impl.activeMutex);
        impl.activeChanged.wait_until(lock, deadline, [&impl] { return impl.active == 0; });
    }
    // What is left is reading a request or writing an answer to a slow client: hang up on it. With the
    // connections gone the loops run out of work and end.
    impl.closeSessions(false);
    impl.guards.clear();
    for (const auto &finished : impl.ioFinished) {
        if (finished.wait_until(deadline) != std::future_status::ready) {
            return false;
        }
    }
    for (std::thread &thread : impl.ioThreads) {
        thread.join();
    }
    impl.workers->join();
    impl.running = false;
    return true;
}

bool HttpFront::isRunning() const
{
    return m_impl->running && !m_impl->stopping;
}

const char *HttpFront::reasonPhrase(int status)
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
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

HttpResponse HttpFront::errorResponse(int status)
{
    HttpResponse response;
    response.setText(QString::number(status) + u' ' + QString::fromLatin1(reasonPhrase(status)) + u'\n', status);
    return response;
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
