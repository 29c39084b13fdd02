#pragma once

#include "ServiceSettings.h"

#include <QString>
#include <QStringList>

namespace Option {

/// The client's deployment values: where the service and the web pages are. The defaults point at a
/// simulation server on this machine; simtrader.conf files override them, read in this order so that the
/// most specific wins key by key: /etc/simtrader.conf (one file for every user of the machine, say a
/// class's server), then the user's <configuration folder>/simtrader/simtrader.conf, then the one beside
/// the program:
///
///     [service]
///     address=http://host:8780/webservice/service.asmx
///     namespaceUri=...
///     headerUserName=...
///     supportTelephone=...
///     connectTimeoutSeconds=10
///     totalTimeoutSeconds=30
///     tlsCaFile=...       (PEM certificates an https service's own certificate chains to, for a class
///                          server; relative to this file's folder; default: the system's trust store)
///     supportExtension=...
///     contestContact=...
///     [pages]
///     quotes=...          (the stock's code is appended)
///     quoteView=...       (the page the quote viewer shows)
///     register=...
///     home=...
///     webSite=...         (teaching and commentary pages are its paths)
///     passwordRecovery=...
///     software=...
///     chat=...
///     broker=...
///     vip=...
///     payment=...
///     groupApplication=...
struct Config
{
    QString serviceAddress = QStringLiteral("http://127.0.0.1:8780/webservice/service.asmx");
    QString namespaceUri = NS_service::ServiceSettings::Values{}.namespaceUri;
    QString headerUserName = QStringLiteral("vevidera");
    QString supportTelephone = NS_service::ServiceSettings::Values{}.supportTelephone;
    int connectTimeoutSeconds = 10;
    int totalTimeoutSeconds = 30;
    /// Absolute path, or empty for the system's trust store.
    QString tlsCaFile;

    QString quotesPageBase = QStringLiteral("http://127.0.0.1:8780/quote/");
    QString quoteViewPage = QStringLiteral("http://127.0.0.1:8780/quote/");
    QString registerPage = QStringLiteral("http://127.0.0.1:8780/dnt/register.aspx");
    QString homePage = QStringLiteral("http://127.0.0.1:8780/");
    QString webSite = QStringLiteral("http://127.0.0.1:8780");
    QString passwordRecoveryPage = QStringLiteral("http://127.0.0.1:8780/ret/pwdz.aspx");
    QString softwarePage = QStringLiteral("http://127.0.0.1:8780/gagd/soft/url.html");
    QString chatPage = QStringLiteral("http://127.0.0.1:8780/chat/login");
    QString brokerPage = QStringLiteral("http://127.0.0.1:8780/");
    QString vipPage = QStringLiteral("http://127.0.0.1:8780/vip");
    QString paymentPage = QStringLiteral("http://127.0.0.1:8780/pay/recharge");
    QString groupApplicationPage = QStringLiteral("http://127.0.0.1:8780/group/create");
    QString supportExtension = QStringLiteral("801");
    QString contestContact = QStringLiteral("800088780");

    static QString fileName() { return QStringLiteral("simtrader.conf"); }
    static QString systemFilePath() { return QStringLiteral("/etc/simtrader.conf"); }
    /// The files loadAll reads for a program in programFolder, the most general first.
    static QStringList layeredPaths(const QString &programFolder, const QString &systemPath = systemFilePath());

    /// Overrides the values the file sets. Empty texts and time-outs that are no positive whole number
    /// of seconds are ignored. False when the file is missing or unreadable (nothing changed then).
    bool load(const QString &path);
    /// Loads each file in turn, the most general first; the files that were read. Then the pages no file
    /// set follow the service: one address in /etc/simtrader.conf points a class at its server.
    QStringList loadAll(const QStringList &paths);
    /// Moves the pages still at their defaults to the service address's scheme, host and port.
    void pagesFollowService();
    /// The service part as the binding takes it.
    NS_service::ServiceSettings::Values serviceValues() const;
    /// Hands the service part to the binding.
    void apply() const;
};

} // namespace Option
