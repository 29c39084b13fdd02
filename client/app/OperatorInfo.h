#pragma once

#include "ServiceRecords.h"
#include "ServiceSettings.h"

#include <QList>
#include <QString>

#include <optional>

namespace Option {

/// Who is logged in and what the service told the client about them: accounts, servers, group,
/// membership level, contest, heart-beat and fee settings. One exists per run, owned by the entry point.
class OperatorInfo
{
public:
    QString loginName;
    QString password;
    std::optional<NS_service::GroupInfo> adminGroup = NS_service::GroupInfo{};
    NS_service::GroupInfo_201104 adminGroup201104;
    qint32 huiyuanDengji = 0;
    qint32 dasai = 0;
    QString dasaiInfo;
    QList<NS_service::AccountInfo> accounts;
    NS_service::AccountInfo currentAccount;
    QList<NS_service::ServerInfo> servers;
    NS_service::ServerInfo currentServer;
    QString savedServerName;
    NS_service::HeartInfo heartInfo;
    NS_service::JiaoYiShiJianInfo feeInfo;

    /// The main server's display name.
    static QString mainServerName();

    /// currentServer is the main server at defaultAddress.
    explicit OperatorInfo(const QString &defaultAddress = NS_service::ServiceSettings::values().defaultAddress);

    /// Makes server current; every later service call without an explicit address goes to it.
    /// A server without an address is refused (false, nothing changed).
    bool setCurrentServer(const NS_service::ServerInfo &server);
    /// Makes accounts[index] current; false (and nothing changed) when index is out of range.
    bool setCurrentAccountIndex(qsizetype index);
    /// The position of currentAccount in accounts, or -1.
    qsizetype currentAccountIndex() const;
};

} // namespace Option
