/*
 * Holds the session's login state, and each setter checks its input before changing anything.
 * setCurrentServer also moves the service binding's default address, so the current server and the
 * address later calls use stay the same.
 */
#include "OperatorInfo.h"

using namespace Qt::StringLiterals;

namespace Option {

QString OperatorInfo::mainServerName()
{
    return u"明沼主站"_s;
}

OperatorInfo::OperatorInfo(const QString &defaultAddress)
{
    // The address is not checked here, unlike in setCurrentServer.
    currentServer.name = mainServerName();
    currentServer.url = defaultAddress;
}

bool OperatorInfo::setCurrentServer(const NS_service::ServerInfo &server)
{
    // An empty default address would send every call nowhere.
    const QString url = server.url.value_or(QString()).trimmed();
    if (url.isEmpty()) {
        return false;
    }
    // currentServer keeps the address as given, while the binding gets the trimmed one.
    currentServer = server;
    NS_service::ServiceSettings::setDefaultAddress(url);
    return true;
}

bool OperatorInfo::setCurrentAccountIndex(qsizetype index)
{
    if (index < 0 || index >= accounts.size()) {
        return false;
    }
    currentAccount = accounts.at(index);
    return true;
}

qsizetype OperatorInfo::currentAccountIndex() const
{
    // indexOf compares by value, so the first equal entry is found; -1 when no entry equals
    // currentAccount.
    return accounts.indexOf(currentAccount);
}

} // namespace Option
