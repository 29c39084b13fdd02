// Quotes, fee rates and the trading-time flags.
#include "Formatting.h"
#include "QuoteRecords.h"
#include "SimService.h"
#include "TradingEngine.h"

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace sim {

// Each call builds a fresh TradingEngine over the shared world. An unknown label gives an empty
// optional, not a fault.
std::optional<STRUCTExV3> SimService::getHangQing_v3(const String &label)
{
    const std::optional<Quote> quote = TradingEngine(m_world).quote(label);
    if (!quote) {
        return std::nullopt;
    }
    return QuoteRecords::toRecord(*quote);
}

String SimService::getHangQing_s(const String &label)
{
    const std::optional<Quote> quote = TradingEngine(m_world).quote(label);
    // An unknown label comes back as an empty string, not as a fault.
    return quote ? QuoteRecords::toText(*quote) : QString();
}

String SimService::iPhone_getHangQing_s(const String &label)
{
    return getHangQing_s(label);
}

std::optional<STRUCTExV3> SimService::to_v3(const String &s)
{
    // Only the given text is parsed here; no market lookup is made.
    return QuoteRecords::fromText(s);
}

String SimService::getHangQing_CurJG(const String &label)
{
    const std::optional<Quote> quote = TradingEngine(m_world).quote(label);
    // Prices are kept as integer fen and turned into text only here at the edge.
    return quote ? Formatting::fenText(quote->lastFen) : QString();
}

String SimService::getHangQingDB_NewerChengJiaoJG(const String &label)
{
    // The price stored at the last close: the base of today's price band.
    const std::optional<Quote> quote = TradingEngine(m_world).quote(label);
    return quote ? Formatting::fenText(quote->prevCloseFen) : QString();
}

std::optional<JiaoYiShiJianInfo> SimService::getJiaoYiShiJianInfo()
{
    return m_world.config.feeInfo();
}

// Copies the clock's control flags one by one into the wire record. It returns a value on every
// call, never nullopt.
std::optional<JiaoYiShiJianControlInfo> SimService::getJiaoYiShiJianControlInfo()
{
    const MarketClock::Control control = m_world.clock.control();
    JiaoYiShiJianControlInfo info;
    info.BuySell = control.BuySell;
    info.preBuySell = control.preBuySell;
    info.Manage = control.Manage;
    info.JiaoYiRi = control.JiaoYiRi;
    info.In930_1500 = control.In930_1500;
    return info;
}

} // namespace sim
