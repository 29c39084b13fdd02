#pragma once

#include "HttpTransport.h"
#include "ServiceSoap.h"

namespace NS_service {

/// ServiceSoap over HTTP: each call writes the request envelope with the proxy's header, posts it and
/// reads the answer.
class ServiceSoapProxy : public ServiceSoap
{
public:
    ServiceSoapProxy(QString address, MyHeader header, QString namespaceUri, HttpTransport transport);

    const QString &address() const { return m_address; }
    const MyHeader &header() const { return m_header; }

#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    ResultType<result_> name_(NS_FOR_EACH_COMMA(NS_PARAM_DECL, __VA_ARGS__)) override;
#include "ServiceOperations.def"
#undef SERVICE_OPERATION

    /// The Content-Type of a request: media type, charset and the operation's SOAP action.
    static std::string contentType(const QString &namespaceUri, const char *operationName);

private:
    template <class Request> ResultType<typename Request::Result> call(const Request &request);
    /// A non-2xx answer: a SOAP fault in it is a ServiceFault, anything else a TransportError.
    [[noreturn]] void failHttp(HttpReply &reply) const;

    QString m_address;
    MyHeader m_header;
    QString m_namespaceUri;
    HttpTransport m_transport;
};

} // namespace NS_service
