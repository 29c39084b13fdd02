#pragma once

#include "AppContext.h"
#include "ServiceSettings.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

/// The login state a window works with, pointed at `address` (settings in a temporary folder).
class ClientContext
{
public:
    explicit ClientContext(const QString &address)
        : settings(dir.filePath(QStringLiteral("gp.ini")), dir.filePath(QStringLiteral("simtrader"))),
          operatorInfo(address), context{settings, operatorInfo, config, QStringLiteral("simtrader")}
    {
        NS_service::ServiceSettings::setDefaultAddress(address);
    }

    /// A loopback address on which nothing listens: every call fails with a transport error.
    static QString closedAddress()
    {
        // Bind a free port and release it again; nothing listens there afterwards.
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(probe);
        const int port = ntohs(address.sin_port);
        return QStringLiteral("http://127.0.0.1:%1/webservice/service.asmx").arg(port);
    }

    QTemporaryDir dir;
    Option::SettingInfo settings;
    Option::OperatorInfo operatorInfo;
    Option::Config config;
    Option::AppContext context;
};
