#include "ServerConfig.h"

#include "Fees.h"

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

QString ServerConfig::feeProblem() const
{
    constexpr qint64 whole = 1'000'000'000; // a rate of 1 in Fees::nanoRate's units
    const struct
    {
        const char *name;
        const QString &rate;
    } rates[] = {{"buy_shouxufei", buyCommission},
                 {"sell_shouxufei", sellCommission},
                 {"buy_shui", buyTax},
                 {"sell_shui", sellTax},
                 {"jijin_shouxufei", fundCommission},
                 {"quanzheng_shouxufei", warrantCommission},
                 {"guohufei", transferFee}};
    for (const auto &[name, rate] : rates) {
        const std::optional<qint64> nano = Fees::nanoRate(rate);
        if (!nano || *nano >= whole) {
            return u"the fee rate %1 is \"%2\"; write it as a decimal fraction below 1 with at most nine "
                   "decimals, such as 0.0003"_s.arg(QLatin1StringView(name), rate);
        }
    }
    const qint64 buySide = *Fees::nanoRate(buyCommission) + *Fees::nanoRate(buyTax) + *Fees::nanoRate(transferFee);
    const qint64 sellSide = *Fees::nanoRate(sellCommission) + *Fees::nanoRate(sellTax) + *Fees::nanoRate(transferFee);
    if (buySide >= whole || sellSide >= whole) {
        return u"the %1 fee rates (commission, stamp tax and transfer fee) add up to 1 or more"_s.arg(
            buySide >= whole ? u"buy"_s : u"sell"_s);
    }
    return {};
}

} // namespace sim
