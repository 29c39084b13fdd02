/*
 * Sends one blocking POST per call through a fresh libcurl easy handle. The body arrives through a
 * write callback, and the status is read once the transfer ends. The constructor runs curl's
 * global set-up, once per process, before any handle is made. Each post builds its header list,
 * sets every option, performs the transfer, and frees the handle and list through CurlDeleter
 * whether it returns or throws. A failure becomes a TransportError; a certificate failure is also
 * logged under lcTransport with its reason.
 */
#include "HttpTransport.h"

#include "ServiceErrors.h"

#include <QFile>
#include <QLoggingCategory>

#include <curl/curl.h>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace NS_service {

namespace {

Q_LOGGING_CATEGORY(lcTransport, "simtrader.transport")

/// The failures that mean the server's certificate (or our trust in it) is the problem.
bool isCertificateProblem(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
        return true;
    default:
        return false;
    }
}

void initialiseCurl()
{
    static std::once_flag once;
    // std::call_once runs the global init exactly once, even when transports are built on several
    // threads at the same time; curl_global_init has to precede curl_easy_init.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    // Reporting fewer bytes than were passed would make curl stop the transfer with a write error,
    // so the whole chunk is always reported as taken.
    return size * count;
}

// The two overloads let one deleter type serve both the handle and the header list.
struct CurlDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

HttpTransport::HttpTransport(int connectTimeoutMs, int totalTimeoutMs, QString caFile)
    : m_connectTimeoutMs(connectTimeoutMs), m_totalTimeoutMs(totalTimeoutMs), m_caFile(std::move(caFile))
{
    initialiseCurl();
}

HttpReply HttpTransport::post(const QString &url, const std::string &contentType, const std::string &body) const
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw TransportError(u"cannot create an HTTP session"_s);
    }
    std::unique_ptr<curl_slist, CurlDeleter> headers;
    auto addHeader = [&](const std::string &line) {
        curl_slist *list = curl_slist_append(headers.get(), line.c_str());
        if (list) {
            // On success curl_slist_append returns the head of the same list with the line added,
            // so the old owner is released, not freed, before taking the head. On failure it
            // returns null and the list built so far stays owned.
            headers.release();
            headers.reset(list);
        }
    };
    addHeader("Content-Type: " + contentType);
    addHeader("Expect:"); // no 100-continue round trip before the body

    HttpReply reply;
    // Zero-filled so that, after a failed transfer, the check below can tell whether curl wrote a
    // message into it.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // curl reads the body from the caller's buffer during the transfer rather than copying it;
    // body outlives curl_easy_perform here.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(m_totalTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L); // time-outs without signals: safe off the main thread
    // An empty string asks for every encoding curl supports and has curl decode the answer before
    // appendBody sees it.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
    // A server list may name any address; only web addresses are called.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    const QByteArray caFile = QFile::encodeName(m_caFile);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    }

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        const QString detail =
            errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(code));
        if (isCertificateProblem(code)) {
            // The user sees the usual network-failure text; why the certificate was refused goes here.
            qCWarning(lcTransport).noquote()
                << "https to" << url << "failed:" << detail
                << (m_caFile.isEmpty() ? u"(system trust store)"_s : u"(CA file %1)"_s.arg(m_caFile));
        }
        throw TransportError(u"%1: %2"_s.arg(url, detail));
    }
    // Any HTTP status, 4xx and 5xx included, comes back in the reply; only a failed transfer
    // throws.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

} // namespace NS_service
