#pragma once

#include "IRequestHandler.h"
#include "ServiceSoap.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace sim {

/// What the service for one request is made from: the header the caller sent, the address the request came
/// from and the operation it asks for.
struct SoapCall
{
    const NS_service::MyHeader &header;
    QString remoteAddress;
    std::string_view operation;
};

/// The SOAP endpoint: POST /webservice/service.asmx runs one operation, GET ...?WSDL describes them.
/// Every operation of the table is dispatched by the local name of the body's element; the service that
/// runs it is made per request for the caller. A POST must carry a SOAP media type (SOAP 1.2's or 1.1's),
/// else it gets 415. Faults never show what went wrong inside (SQL, file paths): that goes to the log.
class SoapHandler : public IRequestHandler
{
public:
    /// Makes the service for a call; may throw ServiceFault (an unknown caller: code Sender).
    using ServiceFactory = std::function<std::unique_ptr<NS_service::ServiceSoap>(const SoapCall &)>;
    /// A factory that looks at the header alone.
    using HeaderFactory = std::function<std::unique_ptr<NS_service::ServiceSoap>(const NS_service::MyHeader &)>;

    /// The endpoint the WSDL names, asked for each request of the WSDL: a service reached by several
    /// addresses names the one the caller used.
    using AddressSource = std::function<QString()>;

    /// `serviceAddress` is the endpoint the WSDL names.
    SoapHandler(ServiceFactory factory, AddressSource serviceAddress);
    SoapHandler(ServiceFactory factory, const QString &serviceAddress);
    SoapHandler(HeaderFactory factory, const QString &serviceAddress);

    bool handle(const HttpRequest &request, HttpResponse &response) override;

    static QString endpointPath() { return QStringLiteral("/webservice/service.asmx"); }

private:
    void answerPost(const HttpRequest &request, HttpResponse &response) const;

    /// The WSDL for `address`, made once per address in a row.
    std::string wsdlFor(const QString &address);

    ServiceFactory m_factory;
    AddressSource m_serviceAddress;
    QString m_namespaceUri;
    std::mutex m_wsdlMutex;
    QString m_wsdlAddress;
    std::string m_wsdl;
};

} // namespace sim
