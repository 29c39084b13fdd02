/*
 * Fetches a stock's quote and turns the result into an ok flag and a status text, then applies the
 * chosen market-state checks. lookUp makes the call and maps each kind of failure to its text.
 * applyChecks reads only the held quote's levels, so it can also run on its own against an earlier
 * outcome.
 */
#include "QuoteLookup.h"

#include "ServiceSettings.h"
#include "TFrameBase.h"

using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;

namespace QuoteLookup {

namespace {

QString noQuoteText()
{
    return u"个股没有实时数据或代码错误"_s;
}

QString doneText()
{
    return u"获取个股实时行情完成。"_s;
}

} // namespace

Outcome lookUp(NS_service::ServiceSoap &service, const QString &label, std::optional<STRUCTExV3> &held,
               MarketChecks checks)
{
    Outcome outcome;
    try {
        // The assignment happens only after the call returns, so a thrown TransportError leaves
        // the previous quote in `held`.
        held = service.getHangQing_v3(label);
        outcome.ok = held.has_value();
        outcome.text = outcome.ok ? doneText() : noQuoteText();
    } catch (const NS_service::TransportError &) {
        outcome.text = NS_service::networkFailureText();
    } catch (const NS_service::ServiceFault &) {
        outcome.text = noQuoteText();
    }
    return applyChecks(outcome, held, checks);
}

Outcome applyChecks(const Outcome &lookup, const std::optional<STRUCTExV3> &held, MarketChecks checks)
{
    Outcome outcome = lookup;
    const auto refuse = [&outcome](const QString &text) {
        outcome.ok = false;
        outcome.text = text;
    };
    // HeldSuspended ignores `ok` and judges any held quote, so a failed lookup that still holds an
    // old quote can be refused as suspended.
    if (checks == MarketChecks::HeldSuspended) {
        if (held && TFrameBase::AllLevelsEmpty(*held)) {
            refuse(u"停牌不可交易"_s);
        }
        return outcome;
    }
    // All other check kinds run only on a successful lookup that holds a quote.
    if (!outcome.ok || !held || checks == MarketChecks::None) {
        return outcome;
    }
    if (TFrameBase::AllLevelsEmpty(*held)) {
        refuse(u"停牌不可交易"_s);
    } else if (checks == MarketChecks::SuspendedOrLimitUp && TFrameBase::AskLevelsEmpty(*held)) {
        refuse(u"涨停不可交易"_s);
    } else if (checks == MarketChecks::SuspendedOrLimitDown) {
        if (TFrameBase::BidLevelsEmpty(*held)) {
            refuse(u"跌停不可交易"_s);
        } else {
            // A quote that passes the limit-down check always ends with the done text, even when
            // the outcome passed in carried another text.
            outcome.text = doneText();
        }
    }
    return outcome;
}

} // namespace QuoteLookup
