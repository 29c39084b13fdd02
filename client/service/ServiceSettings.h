#pragma once

#include <QString>

namespace NS_service {

/// The binding's configuration: one process-wide set of values, given by the client's configuration
/// at start-up (and the default address whenever the chosen server changes).
class ServiceSettings
{
public:
    struct Values
    {
        /// Qualifies operations, parameters, records and the header; the SOAP action is this followed by
        /// the operation name.
        QString namespaceUri = QStringLiteral("http://brightfen.com/webservice/");
        /// The address used when a caller passes an empty one.
        QString defaultAddress = QStringLiteral("http://127.0.0.1:8780/webservice/service.asmx");
        /// The fixed header user name.
        QString headerUserName = QStringLiteral("vevidera");
        /// Shown after the network-failure text.
        QString supportTelephone = QStringLiteral("400-600-8780");
        /// Time-outs of one call; a silent server never freezes a window for longer.
        int connectTimeoutMs = 10000;
        int totalTimeoutMs = 30000;
        /// PEM file of the authorities an https server's certificate may chain to; empty means the system's.
        QString tlsCaFile;
    };

    static Values values();
    static void setValues(const Values &values);
    static void setDefaultAddress(const QString &address);
};

/// "网络故障，请联系客服：" followed by the support telephone number: what every window shows for a
/// TransportError.
QString networkFailureText();

} // namespace NS_service
