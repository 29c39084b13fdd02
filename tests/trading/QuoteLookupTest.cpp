// The quote step of the order panes against a real service, and the market-state checks per pane.
#include "QuoteLookup.h"
#include "ClientContext.h"
#include "ServiceSettings.h"
#include "SimServerFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;
using NS_service::TXSDecimal;
using QuoteLookup::MarketChecks;

namespace {

// Tests QuoteLookup in two halves. lookUp runs against a SimServerFixture and fills, keeps or
// clears the held quote as it reports its outcome. applyChecks receives a made-up outcome and held
// quote, with no service involved, and decides per pane which market states refuse a trade. The
// constants are the outcome texts, and they are compared verbatim.
const QString Done = u"获取个股实时行情完成。"_s;
const QString NoQuote = u"个股没有实时数据或代码错误"_s;
const QString Suspended = u"停牌不可交易"_s;
const QString LimitUp = u"涨停不可交易"_s;
const QString LimitDown = u"跌停不可交易"_s;

// Only the first ask and bid levels are set; the other four are zero. A zero ask with a nonzero
// bid is the limit-up shape, a zero bid with a nonzero ask the limit-down shape, and both zero the
// suspended shape in the cases below.
STRUCTExV3 quoteWith(const QString &ask1, const QString &bid1)
{
    STRUCTExV3 quote;
    quote.m_szLabel = u"600000"_s;
    quote.m_fSellPrice = QList<TXSDecimal>{TXSDecimal(ask1), TXSDecimal(u"0"_s), TXSDecimal(u"0"_s), TXSDecimal(u"0"_s),
                                           TXSDecimal(u"0"_s)};
    quote.m_fBuyPrice = QList<TXSDecimal>{TXSDecimal(bid1), TXSDecimal(u"0"_s), TXSDecimal(u"0"_s), TXSDecimal(u"0"_s),
                                          TXSDecimal(u"0"_s)};
    return quote;
}

} // namespace

TEST(QuoteLookupTest, FetchesReplacesAndKeepsTheHeldQuoteOnTransportFailure)
{
    SimServerFixture server;
    auto service = NS_service::GetServiceSoap(QString(), server.url());
    // Starts empty; lookUp writes into it by reference.
    std::optional<STRUCTExV3> held;

    QuoteLookup::Outcome outcome = QuoteLookup::lookUp(*service, u"600000"_s, held, MarketChecks::None);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, Done);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->m_szLabel.value_or(QString()), u"600000"_s);

    // A service pointed at an address where nothing listens, so the call fails in transport; the
    // held quote from the earlier success must survive that.
    auto offline = NS_service::GetServiceSoap(QString(), ClientContext::closedAddress());
    outcome = QuoteLookup::lookUp(*offline, u"000001"_s, held, MarketChecks::SuspendedOrLimitUp);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, NS_service::networkFailureText());
    ASSERT_TRUE(held) << "the earlier quote stays";
    EXPECT_EQ(held->m_szLabel.value_or(QString()), u"600000"_s);

    // The server answers but has no data for this code, which clears the held quote, unlike the
    // transport failure above.
    outcome = QuoteLookup::lookUp(*service, u"999999"_s, held, MarketChecks::SuspendedOrLimitUp);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, NoQuote);
    EXPECT_FALSE(held);
}

TEST(QuoteLookupTest, MarketChecksPerPane)
{
    const std::optional<STRUCTExV3> normal = quoteWith(u"10.01"_s, u"10.00"_s);
    const std::optional<STRUCTExV3> suspended = quoteWith(u"0"_s, u"0"_s);
    const std::optional<STRUCTExV3> limitUp = quoteWith(u"0"_s, u"11.00"_s);
    const std::optional<STRUCTExV3> limitDown = quoteWith(u"9.00"_s, u"0"_s);
    const QuoteLookup::Outcome found{true, Done};
    const QuoteLookup::Outcome network{false, NS_service::networkFailureText()};
    const QuoteLookup::Outcome missing{false, NoQuote};

    struct Case
    {
        const char *name;
        MarketChecks checks;
        QuoteLookup::Outcome lookup;
        std::optional<STRUCTExV3> held;
        bool ok;
        QString text;
    };
    // The market checks run only after a found lookup, with one exception: HeldSuspended reads the
    // held quote even after a failure and reports it as suspended. Buy panes refuse limit-up but
    // accept limit-down, sell panes the reverse, and the pre-buy pane only refuses suspension.
    const QList<Case> cases{
        {"buy normal", MarketChecks::SuspendedOrLimitUp, found, normal, true, Done},
        {"buy suspended", MarketChecks::SuspendedOrLimitUp, found, suspended, false, Suspended},
        {"buy limit-up", MarketChecks::SuspendedOrLimitUp, found, limitUp, false, LimitUp},
        {"buy limit-down", MarketChecks::SuspendedOrLimitUp, found, limitDown, true, Done},
        {"pre-buy limit-up", MarketChecks::Suspended, found, limitUp, true, Done},
        {"pre-buy suspended", MarketChecks::Suspended, found, suspended, false, Suspended},
        {"sell suspended", MarketChecks::SuspendedOrLimitDown, found, suspended, false, Suspended},
        {"sell limit-down", MarketChecks::SuspendedOrLimitDown, found, limitDown, false, LimitDown},
        {"sell limit-up", MarketChecks::SuspendedOrLimitDown, found, limitUp, true, Done},
        {"checks skip a failed lookup", MarketChecks::SuspendedOrLimitUp, network, suspended, false,
         NS_service::networkFailureText()},
        {"short: held suspended after failure", MarketChecks::HeldSuspended, network, suspended, false, Suspended},
        {"short: held normal after failure", MarketChecks::HeldSuspended, network, normal, false,
         NS_service::networkFailureText()},
        {"short: nothing held", MarketChecks::HeldSuspended, missing, std::nullopt, false, NoQuote},
        {"short: limit-down is tradable", MarketChecks::HeldSuspended, found, limitDown, true, Done},
        {"short: suspended", MarketChecks::HeldSuspended, found, suspended, false, Suspended},
        {"no checks", MarketChecks::None, found, suspended, true, Done},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Pure decision: it combines the given outcome, the held quote and the pane's checks.
        const QuoteLookup::Outcome outcome = QuoteLookup::applyChecks(c.lookup, c.held, c.checks);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.text, c.text);
    }
}
