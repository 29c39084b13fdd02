#pragma once

#include "ServiceRecords.h"

#include <QString>

namespace sim {

/// What a deployment chooses: addresses the service hands out, the starting cash of new accounts, the
/// fee rates and the client version it offers.
struct ServerConfig
{
    /// Base address of this server as clients reach it, without a trailing slash.
    QString publicBase = QStringLiteral("http://127.0.0.1:8780");
    /// Set when no public address was given and the listener is not loopback only: the addresses handed out
    /// then follow the host each request came in on, with the scheme of publicBase.
    bool baseFromRequest = false;
    /// The trading servers offered at login; empty means this server alone, named "明沼主站".
    QList<NS_service::ServerInfo> servers;
    QString clientVersion = QStringLiteral("3.2.0");
    /// The folder of the client plug-ins offered (see PluginCatalog); empty offers none.
    QString pluginDir;
    /// The folder GetFileData serves from. Empty: "files" beside the SQLite database (none for PostgreSQL).
    QString filesDir;
    /// Starting cash in fen of the free, VIP and contest accounts.
    qint64 freeCashFen = 100'000'00;
    qint64 vipCashFen = 1'000'000'00;
    qint64 contestCashFen = 500'000'00;
    /// Fee rates as decimal text, the same texts clients compute with. A buy costs
    /// amount × (1 + buy_shouxufei + buy_shui); a sale brings amount × (1 − sell_shouxufei − sell_shui);
    /// the transfer fee, when set, is charged on both sides.
    QString buyCommission = QStringLiteral("0.0003");
    QString sellCommission = QStringLiteral("0.0003");
    QString buyTax = QStringLiteral("0");
    QString sellTax = QStringLiteral("0.0005");
    QString fundCommission = QStringLiteral("0.0003");
    QString warrantCommission = QStringLiteral("0.0003");
    QString transferFee = QStringLiteral("0");

    /// Empty when every fee rate is a plain decimal fraction below 1 and each side's rates add up to less
    /// than 1; otherwise a message naming the first rate at fault as the fee record does (buy_shouxufei ...)
    /// and its text. The server refuses to start with such rates rather than charge them as 0.
    QString feeProblem() const;

    /// While one lives, baseAddress() on this thread answers for the request it was made from: its Host
    /// header when that is a plain host[:port], else the local address the connection arrived at.
    class RequestScope
    {
    public:
        RequestScope(const ServerConfig &config, const QString &hostHeader, const QString &localAddress);
        ~RequestScope();
        RequestScope(const RequestScope &) = delete;
        RequestScope &operator=(const RequestScope &) = delete;

    private:
        friend struct ServerConfig;
        QString m_host;
        QString m_local;
        const RequestScope *m_previous;
    };

    /// The base address to hand out now: publicBase, or the current request's when baseFromRequest.
    QString baseAddress() const;
    /// True for "host", "host:port", "192.0.2.5:8780" and "[2001:db8::1]:8780"; nothing else.
    static bool isPlainHost(const QString &hostAndPort);

    QString serviceAddress() const { return baseAddress() + QStringLiteral("/webservice/service.asmx"); }
    QList<NS_service::ServerInfo> serverList() const;
    NS_service::JiaoYiShiJianInfo feeInfo() const;
};

} // namespace sim
