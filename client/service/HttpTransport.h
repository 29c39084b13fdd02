#pragma once

#include <QString>

#include <string>

namespace NS_service {

struct HttpReply
{
    long status = 0;
    std::string body;
};

/// One blocking HTTP POST over libcurl with connect and total time-outs. Proxies come from the
/// environment (http_proxy, no_proxy) as curl reads them.
class HttpTransport
{
public:
    HttpTransport(int connectTimeoutMs, int totalTimeoutMs);

    /// Sends the body and returns the status and body of the answer, whatever the status.
    /// Throws TransportError when no answer could be had (resolution, refusal, reset, time-out).
    HttpReply post(const QString &url, const std::string &contentType, const std::string &body) const;

private:
    int m_connectTimeoutMs;
    int m_totalTimeoutMs;
};

} // namespace NS_service
