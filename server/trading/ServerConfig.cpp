#include "ServerConfig.h"

using namespace Qt::StringLiterals;

namespace sim {

QList<NS_service::ServerInfo> ServerConfig::serverList() const
{
    if (!servers.isEmpty()) {
        return servers;
    }
    NS_service::ServerInfo main;
    main.name = u"明沼主站"_s;
    main.url = serviceAddress();
    return {main};
}

NS_service::JiaoYiShiJianInfo ServerConfig::feeInfo() const
{
    NS_service::JiaoYiShiJianInfo info;
    info.buy_shouxufei = NS_service::TXSDecimal(buyCommission);
    info.sell_shouxufei = NS_service::TXSDecimal(sellCommission);
    info.buy_shui = NS_service::TXSDecimal(buyTax);
    info.sell_shui = NS_service::TXSDecimal(sellTax);
    info.jijin_shouxufei = NS_service::TXSDecimal(fundCommission);
    info.quanzheng_shouxufei = NS_service::TXSDecimal(warrantCommission);
    info.guohufei = NS_service::TXSDecimal(transferFee);
    return info;
}

} // namespace sim
