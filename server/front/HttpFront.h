#pragma once

#include "IRequestHandler.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace sim {

/// The server's HTTP listener: a thread pool over one socket, handing each request to the handlers in
/// order (404 when none takes it) and logging one line per request.
class HttpFront
{
public:
    struct Options
    {
        /// Each open connection holds a worker while it is kept alive, so this is the number of clients
        /// served at once; further connections wait for a free worker.
        int threads = 64;
        int keepAliveMaxCount = 10000;
        int keepAliveTimeoutSeconds = 10;
        int readTimeoutSeconds = 10;
        /// Larger bodies are refused with 413 before a handler sees them.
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

    static QString formatLogLine(const LogEntry &entry);
    static void logToStderr(const LogEntry &entry);

private:
    void install();
    void dispatch(const HttpRequest &request, HttpResponse &response) const;

    Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::vector<std::unique_ptr<IRequestHandler>> m_handlers;
    LogSink m_log;
    QString m_host;
    int m_port = 0;
    std::thread m_thread;
    std::future<void> m_finished;
    std::atomic<int> m_active = 0; ///< requests between routing and their log line
};

} // namespace sim
