#pragma once

#include "ServiceSettings.h"

#include <QString>

namespace Option {

/// The client's deployment values: where the service and the web pages are. The defaults point at a
/// simulation server on this machine; simtrader.conf beside the program overrides them:
///
///     [service]
///     address=http://host:8780/webservice/service.asmx
///     namespaceUri=...
///     headerUserName=...
///     supportTelephone=...
///     connectTimeoutSeconds=10
///     totalTimeoutSeconds=30
///     [pages]
///     quotes=...
///     register=...
///     home=...
struct Config
{
    QString serviceAddress = QStringLiteral("http://127.0.0.1:8780/webservice/service.asmx");
    QString namespaceUri = NS_service::ServiceSettings::Values{}.namespaceUri;
    QString headerUserName = QStringLiteral("vevidera");
    QString supportTelephone = NS_service::ServiceSettings::Values{}.supportTelephone;
    int connectTimeoutSeconds = 10;
    int totalTimeoutSeconds = 30;

    QString quotesPageBase = QStringLiteral("http://127.0.0.1:8780/quote/");
    QString registerPage = QStringLiteral("http://127.0.0.1:8780/dnt/register.aspx");
    QString homePage = QStringLiteral("http://127.0.0.1:8780/");

    static QString fileName() { return QStringLiteral("simtrader.conf"); }

    /// Overrides the values the file sets. Empty texts and time-outs that are no positive whole number
    /// of seconds are ignored. False when the file is missing or unreadable (nothing changed then).
    bool load(const QString &path);
    /// The service part as the binding takes it.
    NS_service::ServiceSettings::Values serviceValues() const;
    /// Hands the service part to the binding.
    void apply() const;
};

} // namespace Option
