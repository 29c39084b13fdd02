#include "HttpFront.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/detect_ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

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
#include <variant>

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
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

HttpRequest toHttpRequest(LibraryRequest &in, const QString &remoteAddress, bool secure)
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
    out.secure = secure;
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
    /// Set by useTls(): every connection then starts with a TLS handshake.
    std::optional<asio::ssl::context> tls;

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
    Session(HttpFront &front, tcp::socket socket, asio::ssl::context *tls)
        : m_front(front), m_stream(tls ? Stream(std::in_place_type<TlsStream>, std::move(socket), *tls)
                                       : Stream(std::in_place_type<PlainStream>, std::move(socket)))
    {
        ErrorCode ignored;
        const auto peer = lowest().socket().remote_endpoint(ignored);
        m_remote = QString::fromStdString(peer.address().to_string(ignored));
        m_local = QString::fromStdString(lowest().socket().local_endpoint(ignored).address().to_string(ignored));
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
        if (std::holds_alternative<TlsStream>(m_stream)) {
            return detectTls();
        }
        readHeader();
    }

    /// Hangs up; pending reads and writes end with an error and drop the session.
    void close()
    {
        ErrorCode ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().socket().close(ignored);
    }

    /// Hangs up from any thread, on the session's own loop; `idleOnly` spares one that is busy with a request.
    void closeFromElsewhere(bool idleOnly)
    {
        asio::post(lowest().get_executor(), [self = shared_from_this(), idleOnly] {
            if (!idleOnly || self->m_idle) {
                self->close();
            }
        });
    }

private:
    using Stream = std::variant<PlainStream, TlsStream>;

    const Options &options() const { return m_front.m_options; }

    /// The TCP layer, under TLS or not: time-outs, the socket and the connection's loop.
    beast::tcp_stream &lowest()
    {
        return std::visit([](auto &stream) -> beast::tcp_stream & { return beast::get_lowest_layer(stream); },
                          m_stream);
    }

    /// Runs `operation` with the stream requests are read from and answers written to.
    template <class Operation> void withStream(Operation &&operation)
    {
        std::visit(std::forward<Operation>(operation), m_stream);
    }

    /// On an https listener: a client that starts with plain http gets a plain answer saying so; a TLS
    /// client goes on to the handshake with the bytes already read.
    void detectTls()
    {
        // Until the client's first bytes arrive the connection idles.
        m_idle = true;
        lowest().expires_after(std::chrono::seconds(options().keepAliveTimeoutSeconds));
        beast::async_detect_ssl(lowest(), m_buffer, [self = shared_from_this()](ErrorCode error, bool isTls) {
            self->m_idle = false;
            if (error) {
                return self->close();
            }
            if (!isTls) {
                return self->refusePlain();
            }
            self->handshake();
        });
    }

    void handshake()
    {
        lowest().expires_after(std::chrono::seconds(options().readTimeoutSeconds));
        std::get<TlsStream>(m_stream).async_handshake(
            asio::ssl::stream_base::server, m_buffer.data(),
            // The default argument satisfies a too narrow handler check in this Beast version.
            [self = shared_from_this()](ErrorCode error, size_t used = 0) {
                if (error) {
                    // A client that distrusts the certificate, a scanner, a cut connection: only this
                    // connection ends.
                    self->logWithoutRequest(0, u"TLS handshake failed: "_s + QString::fromStdString(error.message()));
                    return self->close();
                }
                self->m_buffer.consume(used);
                self->readHeader();
            });
    }

    /// Plain http on the https port: a 400 in plain text on the bare socket, then the connection ends.
    void refusePlain()
    {
        logWithoutRequest(400, u"plain http on the https port"_s);
        auto response = std::make_shared<LibraryResponse>(http::status::bad_request, 11);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = "This server only speaks https.\n";
        response->keep_alive(false);
        response->prepare_payload();
        lowest().expires_after(std::chrono::seconds(options().readTimeoutSeconds));
        http::async_write(lowest(), *response, [self = shared_from_this(), response](ErrorCode error, size_t) {
            if (error) {
                return self->close();
            }
            self->finishTcp();
        });
    }

    void logWithoutRequest(int status, const QString &note)
    {
        if (!m_front.m_log) {
            return;
        }
        LogEntry entry;
        entry.remoteAddress = m_remote;
        entry.method = u"-"_s;
        entry.path = u"-"_s;
        entry.status = status;
        entry.note = note;
        m_front.m_log(entry);
    }

    void readHeader()
    {
        m_parser.emplace();
        m_parser->header_limit(std::uint32_t(std::max(1024, options().maxHeaderBytes)));
        m_parser->body_limit(std::uint64_t(std::max<qsizetype>(0, options().maxBodyBytes)));
        // Waiting for a new request is idling; once its first bytes are here the read time-out applies.
        m_idle = m_buffer.size() == 0;
        lowest().expires_after(
            std::chrono::seconds(m_idle ? options().keepAliveTimeoutSeconds : options().readTimeoutSeconds));
        withStream([this](auto &stream) {
            http::async_read_header(stream, m_buffer, *m_parser,
                                    [self = shared_from_this()](ErrorCode error, size_t) { self->onHeader(error); });
        });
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
        lowest().expires_after(std::chrono::seconds(options().readTimeoutSeconds));
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            // The client waits for this before it sends the body (libcurl does for bodies over 1 KiB).
            static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            withStream([this](auto &stream) {
                asio::async_write(stream, asio::buffer(proceed.data(), proceed.size()),
                                  [self = shared_from_this()](ErrorCode error, size_t) {
                                      if (error) {
                                          return self->close();
                                      }
                                      self->readBody();
                                  });
            });
            return;
        }
        readBody();
    }

    void readBody()
    {
        withStream([this](auto &stream) {
            http::async_read(stream, m_buffer, *m_parser, [self = shared_from_this()](ErrorCode error, size_t) {
                if (error) {
                    return self->failed(error);
                }
                self->dispatch();
            });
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
            HttpRequest converted =
                toHttpRequest(*request, self->m_remote, std::holds_alternative<TlsStream>(self->m_stream));
            converted.localAddress = self->m_local;
            converted.remoteAddress = front.clientAddress(converted);
            HttpResponse response = front.dispatch(converted);
            LogEntry entry;
            entry.remoteAddress = converted.remoteAddress;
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
        lowest().expires_after(std::chrono::seconds(options().readTimeoutSeconds));
        withStream([this, &response, keepAlive](auto &stream) {
            http::async_write(stream, *response,
                              [self = shared_from_this(), response, keepAlive](ErrorCode error, size_t) {
                                  if (error) {
                                      return self->close();
                                  }
                                  if (!keepAlive) {
                                      return self->finish();
                                  }
                                  self->readHeader();
                              });
        });
    }

    /// Ends the connection after the last answer. Closing with unread input would reset it and could lose
    /// that answer (a 413 while the client still sends its body), so the input is read and dropped for a
    /// short while after our side is shut.
    void finish()
    {
        if (auto *tls = std::get_if<TlsStream>(&m_stream)) {
            // TLS says goodbye first; whether or not the client answers, the socket then ends as below.
            lowest().expires_after(std::chrono::seconds(2));
            tls->async_shutdown([self = shared_from_this()](ErrorCode) { self->finishTcp(); });
            return;
        }
        finishTcp();
    }

    void finishTcp()
    {
        ErrorCode ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain()
    {
        lowest().async_read_some(asio::buffer(m_discard), [self = shared_from_this()](ErrorCode error, size_t) {
            if (error) {
                return self->close();
            }
            self->drain();
        });
    }

    HttpFront &m_front;
    Stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    QString m_remote;
    QString m_local;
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
        std::make_shared<Session>(front, std::move(socket), tls ? &*tls : nullptr)->start();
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

namespace {

/// The first error OpenSSL queued, as text; the queue is cleared.
QString openSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return u"unknown error"_s;
    }
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return QString::fromUtf8(text.data());
}

void requireReadable(const QString &what, const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        throw std::runtime_error(u"the TLS %1 %2 does not exist"_s.arg(what, path).toStdString());
    }
    if (!file.isFile() || !file.isReadable()) {
        throw std::runtime_error(u"the TLS %1 %2 is not a readable file"_s.arg(what, path).toStdString());
    }
}

} // namespace

void HttpFront::useTls(const QString &certificateFile, const QString &keyFile)
{
    requireReadable(u"certificate"_s, certificateFile);
    requireReadable(u"key"_s, keyFile);
    asio::ssl::context context(asio::ssl::context::tls_server);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                        asio::ssl::context::single_dh_use);
    SSL_CTX *native = context.native_handle();
    ERR_clear_error();
    const QByteArray certificatePath = QFile::encodeName(certificateFile);
    if (SSL_CTX_use_certificate_chain_file(native, certificatePath.constData()) != 1) {
        throw std::runtime_error(
            u"cannot use the TLS certificate %1: %2"_s.arg(certificateFile, openSslError()).toStdString());
    }
    const QByteArray keyPath = QFile::encodeName(keyFile);
    const auto mismatch = [&] {
        ERR_clear_error();
        return std::runtime_error(
            u"the TLS key %1 does not belong to the certificate %2"_s.arg(keyFile, certificateFile).toStdString());
    };
    if (SSL_CTX_use_PrivateKey_file(native, keyPath.constData(), SSL_FILETYPE_PEM) != 1) {
        // OpenSSL compares the key with the certificate as it loads it.
        const unsigned long code = ERR_peek_last_error();
        if (ERR_GET_LIB(code) == ERR_LIB_X509 && ERR_GET_REASON(code) == X509_R_KEY_VALUES_MISMATCH) {
            throw mismatch();
        }
        throw std::runtime_error(u"cannot use the TLS key %1: %2"_s.arg(keyFile, openSslError()).toStdString());
    }
    if (SSL_CTX_check_private_key(native) != 1) {
        throw mismatch();
    }
    m_impl->tls.emplace(std::move(context));
}

namespace {
/// An IP address in its usual form; empty when `text` is none.
QString normalAddress(const QString &text)
{
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(text.trimmed().toStdString(), error);
    return error ? QString() : QString::fromStdString(address.to_string());
}
} // namespace

void HttpFront::trustProxies(const QStringList &addresses)
{
    for (const QString &address : addresses) {
        if (const QString normal = normalAddress(address); !normal.isEmpty()) {
            m_trustedProxies.insert(normal);
        }
    }
}

QString HttpFront::clientAddress(const HttpRequest &request) const
{
    if (m_trustedProxies.isEmpty() || !m_trustedProxies.contains(normalAddress(request.remoteAddress))) {
        return request.remoteAddress;
    }
    // Each proxy appends the address it was reached from: the last entry is the one our proxy vouches for.
    const QString client = normalAddress(request.header(u"x-forwarded-for"_s).section(u',', -1));
    return client.isEmpty() ? request.remoteAddress : client;
}

bool HttpFront::usesTls() const
{
    return m_impl->tls.has_value();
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
        response = errorResponse(404);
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
    // The front's own answers keep to the pages' rules: never framed, never sniffed as anything but text.
    response.headers.append({u"Content-Security-Policy"_s, u"frame-ancestors 'none'"_s});
    response.headers.append({u"X-Frame-Options"_s, u"DENY"_s});
    response.headers.append({u"X-Content-Type-Options"_s, u"nosniff"_s});
    return response;
}

QString HttpFront::escapeForLog(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        switch (code) {
        case U'\\':
            escaped += u"\\\\"_s;
            continue;
        case U'\r':
            escaped += u"\\r"_s;
            continue;
        case U'\n':
            escaped += u"\\n"_s;
            continue;
        case U'\t':
            escaped += u"\\t"_s;
            continue;
        default:
            break;
        }
        // C0, DEL and C1 controls, line and paragraph separators, and the invisible formatting characters
        // (direction overrides, zero-width marks, tags) that could make a line read as something else.
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control) {
            escaped += u"\\x"_s + QString::number(uint(code), 16).rightJustified(2, u'0').toUpper();
        } else if (category == QChar::Other_Format || category == QChar::Separator_Line ||
                   category == QChar::Separator_Paragraph) {
            escaped += (code > 0xFFFF ? u"\\U"_s : u"\\u"_s) +
                       QString::number(uint(code), 16).rightJustified(code > 0xFFFF ? 8 : 4, u'0').toUpper();
        } else {
            escaped += QChar::fromUcs4(code);
        }
    }
    return escaped;
}

QString HttpFront::formatLogLine(const LogEntry &entry)
{
    // Everything but the time, the status and the duration may come from the client.
    QString line = u"%1 %2 %3 %4 %5 %6 %7ms"_s.arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                                   escapeForLog(entry.remoteAddress), escapeForLog(entry.method),
                                                   escapeForLog(entry.path),
                                                   entry.operation.isEmpty() ? u"-"_s : escapeForLog(entry.operation),
                                                   QString::number(entry.status), QString::number(entry.elapsedMs));
    if (!entry.note.isEmpty()) {
        line += u" ("_s + escapeForLog(entry.note) + u')';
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
