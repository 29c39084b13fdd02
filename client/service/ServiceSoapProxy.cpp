/*
 * Implements every service operation by packing its arguments into that operation's request struct
 * and handing it to one generic call. That call writes the SOAP envelope with the proxy's header,
 * posts it over the proxy's own transport and decodes the response. failHttp turns a non-2xx
 * answer into an exception. GetServiceSoap builds a proxy from a snapshot of the settings, so
 * later changes to the settings do not reach proxies that already exist.
 */
#include "ServiceSoapProxy.h"

#include "HeaderPassword.h"
#include "ServiceSettings.h"
#include "SoapEnvelope.h"

using namespace Qt::StringLiterals;

namespace NS_service {

ServiceSoapProxy::ServiceSoapProxy(QString address, MyHeader header, QString namespaceUri, HttpTransport transport)
    : m_address(std::move(address)), m_header(std::move(header)), m_namespaceUri(std::move(namespaceUri)),
      m_transport(transport)
{}

std::string ServiceSoapProxy::contentType(const QString &namespaceUri, const char *operationName)
{
    return "application/soap+xml; charset=\"utf-8\";action=\"" + namespaceUri.toStdString() + operationName + "\"";
}

template <class Request> ResultType<typename Request::Result> ServiceSoapProxy::call(const Request &request)
{
    const std::string body = soap::writeRequest(request, m_header, m_namespaceUri);
    HttpReply reply = m_transport.post(m_address, contentType(m_namespaceUri, Request::operationName), body);
    // Only 2xx answers are decoded as responses; redirects and every other status go to failHttp,
    // which never returns.
    if (reply.status < 200 || reply.status > 299) {
        failHttp(reply);
    }
    return soap::readResponse<Request>(std::move(reply.body));
}

void ServiceSoapProxy::failHttp(HttpReply &reply) const
{
    soap::Envelope envelope;
    QString reason;
    QString code;
    bool fault = false;
    // A ServiceFault thrown while parsing the body or reading a fault from it is swallowed, so an
    // unreadable error body still ends in a TransportError carrying the HTTP status.
    try {
        soap::parseEnvelope(std::move(reply.body), envelope);
        fault = soap::readFault(envelope, reason, code);
    } catch (const ServiceFault &) {
        fault = false;
    }
    if (fault) {
        throw ServiceFault(reason, code);
    }
    throw TransportError(u"%1: HTTP status %2"_s.arg(m_address).arg(reply.status));
}

#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    ResultType<result_> ServiceSoapProxy::name_(NS_FOR_EACH_COMMA(NS_PARAM_DECL, __VA_ARGS__))                         \
    {                                                                                                                  \
        return call(Op::name_{NS_FOR_EACH_COMMA(NS_PARAM_ARG, __VA_ARGS__)});                                          \
    }
#include "ServiceOperations.def"
#undef SERVICE_OPERATION

std::unique_ptr<ServiceSoap> GetServiceSoap(const QString &userName, const QString &address)
{
    // A copy, so the values stay consistent for this proxy even if another thread changes the
    // settings meanwhile.
    const ServiceSettings::Values settings = ServiceSettings::values();
    MyHeader header;
    header.Username = settings.headerUserName;
    // The password is derived from today's date, so a proxy built one day keeps that day's header
    // for as long as it lives.
    header.Password = headerPassword(userName, QDate::currentDate());
    return std::make_unique<ServiceSoapProxy>(
        address.isEmpty() ? settings.defaultAddress : address, header, settings.namespaceUri,
        HttpTransport(settings.connectTimeoutMs, settings.totalTimeoutMs, settings.tlsCaFile));
}

} // namespace NS_service
