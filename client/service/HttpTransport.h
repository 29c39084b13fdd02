#pragma once

#include <QString>

#include <string>

namespace NS_service {

struct HttpReply
{
    long status = 0;
    std::string body;
};

/// One blocking HTTP or HTTPS POST over libcurl with connect and total time-outs. Proxies come from the
/// environment (http_proxy, https_proxy, no_proxy) as curl reads them. An https server's certificate must
/// chain to `caFile` (PEM) when one is given, else to the system's trust store, and name the address's host.
class HttpTransport
{
public:
    HttpTransport(int connectTimeoutMs, int totalTimeoutMs, QString caFile = QString());

    /// Sends the body and returns the status and body of the answer, whatever the status.
    /// Throws TransportError when no answer could be had (resolution, refusal, reset, time-out, an
    /// address that is not http or https, a certificate that is not trusted); certificate failures are
    /// also logged with their reason.
    HttpReply post(const QString &url, const std::string &contentType, const std::string &body) const;

private:
    int m_connectTimeoutMs;
    int m_totalTimeoutMs;
    QString m_caFile;
};

} // namespace NS_service
