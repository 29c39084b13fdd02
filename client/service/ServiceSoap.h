#pragma once

#include "ServiceErrors.h"
#include "ServiceOperations.h"

#include <QString>

#include <memory>

namespace NS_service {

/// The trading web service. Every method is one operation of the service; a call blocks until the answer
/// has arrived and throws TransportError or ServiceFault when it fails. Nothing else escapes.
/// The client's proxy implements it over HTTP; the simulation server implements it for real.
class ServiceSoap
{
public:
    virtual ~ServiceSoap() = default;

#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    virtual ResultType<result_> name_(NS_FOR_EACH_COMMA(NS_PARAM_DECL, __VA_ARGS__)) = 0;
#include "ServiceOperations.def"
#undef SERVICE_OPERATION
};

/// Calls the operation of a request struct on a service, spreading its members as the arguments.
#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    inline ResultType<result_> invoke(ServiceSoap &service, [[maybe_unused]] const Op::name_ &request)                 \
    {                                                                                                                  \
        return service.name_(NS_FOR_EACH_COMMA(NS_PARAM_FROM, __VA_ARGS__));                                           \
    }
#include "ServiceOperations.def"
#undef SERVICE_OPERATION

/// A fresh proxy for the service. `userName` seeds the header password (the logged-in name, empty before
/// login). `address` empty means the current default address (ServiceSettings::defaultAddress), which the
/// client keeps equal to the chosen server's address. Each proxy owns its own transport.
std::unique_ptr<ServiceSoap> GetServiceSoap(const QString &userName, const QString &address = QString());

} // namespace NS_service
