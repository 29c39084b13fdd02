#pragma once

#include "IRequestHandler.h"
#include "ServiceSoap.h"

#include <QString>

#include <functional>
#include <memory>

namespace sim {

/// The SOAP endpoint: POST /webservice/service.asmx runs one operation, GET ...?WSDL describes them.
/// Every operation of the table is dispatched by the local name of the body's element; the service that
/// runs it is made per request for the header the caller sent.
class SoapHandler : public IRequestHandler
{
public:
    /// Makes the service for a request's header; may throw ServiceFault (an unknown caller: code Sender).
    using ServiceFactory = std::function<std::unique_ptr<NS_service::ServiceSoap>(const NS_service::MyHeader &)>;

    /// `serviceAddress` is the endpoint the WSDL names.
    SoapHandler(ServiceFactory factory, const QString &serviceAddress);

    bool handle(const HttpRequest &request, HttpResponse &response) override;

    static QString endpointPath() { return QStringLiteral("/webservice/service.asmx"); }

private:
    void answerPost(const HttpRequest &request, HttpResponse &response) const;

    ServiceFactory m_factory;
    QString m_namespaceUri;
    std::string m_wsdl;
};

} // namespace sim
