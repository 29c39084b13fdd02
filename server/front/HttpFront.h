#pragma once

#include "IRequestHandler.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace sim {

/// The server's HTTP listener, or HTTPS after useTls(). Event loops (one thread per core) read and write the
/// connections, so an idle or slow client costs a socket and a buffer but no worker; complete requests go to a pool of
/// workers that hands each to the handlers in order (404 when none takes it) and logs one line per request.
class HttpFront
{
public:
    struct Options
    {
        /// Workers running handlers at once; 0 means two per core.
        int threads = 0;
        /// Requests served on one connection before it is closed.
        int keepAliveMaxCount = 10000;
        /// How long a connection may sit idle between requests.
        int keepAliveTimeoutSeconds = 10;
        /// How long a started request may take to arrive, and an answer to be taken by the client.
        int readTimeoutSeconds = 10;
        /// The request line and headers together; more is refused with 431.
        int maxHeaderBytes = 32 * 1024;
        /// More header fields than this are refused with 431.
        int maxHeaderCount = 100;
        /// Larger bodies, chunked or not, are refused with 413 before a handler sees them.
        qsizetype maxBodyBytes = 1024 * 1024;
    };

    struct LogEntry
    {
        QString remoteAddress;
        QString method;
        QString path;
        QString operation; ///< the SOAP operation, empty for other requests
        int status = 0;
        qint64 elapsedMs = 0;
        QString note; ///< e.g. a fault's reason
    };
    using LogSink = std::function<void(const LogEntry &)>;

    HttpFront();
    explicit HttpFront(Options options);
    /// Stops the server (waiting as long as it takes).
    ~HttpFront();
    HttpFront(const HttpFront &) = delete;
    HttpFront &operator=(const HttpFront &) = delete;

    /// Handlers are tried in the order they were added; add them all before start().
    void addHandler(std::unique_ptr<IRequestHandler> handler);
    /// Where log lines go; an empty sink silences the log. The default writes to stderr.
    void setLogSink(LogSink sink);
    /// Serves https instead of http: `certificateFile` holds the certificate (chain) and `keyFile` its private
    /// key, both PEM. Call before start(). Throws std::runtime_error naming the file that is missing or
    /// unreadable, or saying that the key does not belong to the certificate.
    void useTls(const QString &certificateFile, const QString &keyFile);
    bool usesTls() const;
    /// Requests that come from one of `addresses` (a reverse proxy in front of several servers) are taken to
    /// be from the address the proxy appended last to X-Forwarded-For: sessions and the login throttle then
    /// see each student's own machine, not the proxy. Call before start().
    void trustProxies(const QStringList &addresses);
    /// The address a request comes from: its peer, or the one a trusted proxy names.
    QString clientAddress(const HttpRequest &request) const;

    /// Binds the socket; port 0 picks a free port. Returns the bound port; throws std::runtime_error when
    /// the address cannot be bound.
    int listen(const QString &host, int port);
    /// Starts serving on the pool's threads; returns once the server accepts connections.
    void start();
    /// Stops accepting, lets running requests finish, closes idle connections and joins the threads.
    /// Returns false when that took longer than `timeout`; the destructor then waits for the rest.
    bool stop(std::chrono::milliseconds timeout = std::chrono::seconds(15));

    int port() const { return m_port; }
    QString host() const { return m_host; }
    bool isRunning() const;

    /// Time, client, method, path, operation, status, duration and note on one line, each text escaped.
    static QString formatLogLine(const LogEntry &entry);
    /// `text` with backslashes, control characters, line and paragraph separators and invisible formatting
    /// characters written as escapes (\\, \r, \n, \t, \xHH, \uHHHH, \UHHHHHHHH), so a request cannot add or disguise
    /// log lines.
    static QString escapeForLog(QStringView text);
    static void logToStderr(const LogEntry &entry);

    /// The front's own answer to a request a handler does not see (413, 431, 400): a short text.
    static HttpResponse errorResponse(int status);
    static const char *reasonPhrase(int status);

private:
    class Impl;
    class Session;
    friend class Session;

    /// Runs the handlers for one request, catching what they throw; called on a worker.
    HttpResponse dispatch(const HttpRequest &request) const;

    Options m_options;
    std::vector<std::unique_ptr<IRequestHandler>> m_handlers;
    LogSink m_log;
    QSet<QString> m_trustedProxies;
    QString m_host;
    int m_port = 0;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sim
