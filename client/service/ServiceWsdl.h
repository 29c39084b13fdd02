#pragma once

#include <QByteArray>
#include <QString>

namespace NS_service {

/// The WSDL 1.1 document of the service (SOAP 1.2 binding), generated from the operation table and the
/// records' visit functions. `address` is the endpoint written into the service element.
QByteArray serviceWsdl(const QString &address);

} // namespace NS_service
