// Trading rules against a real database and market: fills, fees, lots, T+1, frozen funds, pre-orders,
// shorts, stop targets, refusals and concurrency.
#include "EngineFixture.h"
#include "Fees.h"
#include "Formatting.h"
#include "MarketLoop.h"
#include "ServiceErrors.h"
#include "TradingEngine.h"

#include <QTimeZone>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using NS_service::ServiceFault;

namespace {

// Every order and quote in this file uses this one code, so the pinned price set in the fixture
// decides all fills.
const QString stock = u"600000"_s;

// Registers three users, the second with the true flag, pins the stock at its previous close, and
// keeps alice's service and the text of her first account id for the tests.
class Trading : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        addUser(u"alice"_s);
        addUser(u"vip"_s, u"secret"_s, true);
        addUser(u"bob"_s);
        pin(1.0);
        alice = as(u"alice"_s);
        aliceAccount =
            QString::number(alice->checkLoginNew201003(u"alice"_s, u"secret"_s)->acountList->at(0).accountID);
    }

    // Reads the cash balance as decimal text and parses it into fen, so 100000.00 comes back as
    // 100'000'00.
    qint64 cashFen(NS_service::ServiceSoap &service, const QString &account)
    {
        return *sim::Formatting::parseFen(service.getAccountValueByFieldName(account, u"现金余额"_s, u"decimal"_s));
    }
    NS_service::STRUCTExV3 quote() { return *alice->getHangQing_v3(stock); }
    // Index 0 of the sell side is the best ask; market buys are expected to fill at this price.
    qint64 ask1() { return *sim::Formatting::parseFen(quote().m_fSellPrice->at(0).text()); }
    qint64 bid1() { return *sim::Formatting::parseFen(quote().m_fBuyPrice->at(0).text()); }
    // The buy rate pair has a zero second part, while sells add 0.0005, the same rate the control
    // info reports as sell_shui; both go through Fees::of so expectations match the engine's
    // rounding.
    qint64 buyFees(qint64 amount) { return sim::Fees::of(amount, {u"0.0003"_s, u"0"_s}); }
    qint64 sellFees(qint64 amount) { return sim::Fees::of(amount, {u"0.0003"_s, u"0.0005"_s}); }
    /// Pins the stock's last price at a factor of today's previous close, so the book is known and inside
    /// the band whatever the seed made of the day.
    void pin(double factor)
    {
        const qint64 prevClose = m_market->quote(stock, m_clock->now())->prevCloseFen;
        // Only the last price is forced; the three false flags keep the stock trading, where the
        // refusal cases set the second flag for a suspension and the third for limit up.
        m_market->setOverride(stock, {qint64(double(prevClose) * factor), false, false, false});
    }
    void moveTo(int day, int hour, int minute = 0)
    {
        // Fixes the clock in UTC+8 in December 2026; day 9 at 10:00 is a trading session, day 12
        // is a weekend.
        m_clock->setFixed(QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone(8 * 3600)));
    }
    int sellable()
    {
        const auto holdings = alice->ChiGu_getChiGuInfoLst_forSell(aliceAccount);
        // With no holding left the sellable count is 0 rather than an index error.
        return holdings.isEmpty() ? 0 : holdings[0].num_CanSell;
    }

    std::unique_ptr<NS_service::ServiceSoap> alice;
    QString aliceAccount;
};

bool buy(NS_service::ServiceSoap &s, const QString &account, const QString &quantity)
{
    // The price text is not the fill price: a market buy fills at ask 1 whatever is passed here.
    return s.DOBuyNow_vip(stock, u"浦发银行"_s, u"10.00"_s, quantity, account, u"alice"_s, u"0"_s, u"实时买入"_s,
                          u"0"_s, u"0"_s);
}

bool sell(NS_service::ServiceSoap &s, const QString &account, const QString &quantity)
{
    return s.DOSellNow(stock, u"浦发银行"_s, u"10.00"_s, quantity, account, u"alice"_s, u"实时卖出"_s, u"0"_s, u"0"_s);
}

} // namespace

TEST_F(Trading, MarketBuyFillsAtAskOneWithFeesAndSellWaitsForTheNextDay)
{
    const qint64 before = cashFen(*alice, aliceAccount);
    EXPECT_EQ(before, 100'000'00);
    const qint64 ask = ask1();
    ASSERT_TRUE(buy(*alice, aliceAccount, u"300"_s));
    // For 300 shares at ask 1 the cash falls by 300 × ask plus the buy fees on that amount.
    EXPECT_EQ(cashFen(*alice, aliceAccount), before - 300 * ask - buyFees(300 * ask));

    const auto holdings = alice->ChiGU_query_DataSet4BCB(aliceAccount);
    ASSERT_EQ(holdings.size(), 1);
    EXPECT_EQ(holdings[0].shengyushuliang, u"300"_s);
    EXPECT_EQ(holdings[0].kemaishuliang, u"0"_s);

    // T+1: nothing can be sold today.
    EXPECT_EQ(sellable(), 0);
    EXPECT_FALSE(sell(*alice, aliceAccount, u"100"_s));

    // Moving to the next trading day releases the shares bought on the 9th under T+1.
    moveTo(10, 10);
    EXPECT_EQ(sellable(), 300);
    pin(1.05);
    const qint64 afterBuy = cashFen(*alice, aliceAccount);
    const qint64 bid = bid1();
    // A sell of 150 succeeds although a buy of 150 is refused, because only buys require lots of
    // 100.
    ASSERT_TRUE(sell(*alice, aliceAccount, u"150"_s)); // odd lots may be sold
    EXPECT_EQ(cashFen(*alice, aliceAccount), afterBuy + 150 * bid - sellFees(150 * bid));
    EXPECT_EQ(sellable(), 150);

    const auto log = alice->JiaoYiLiuShui_query_DataSet4BCB(aliceAccount, false);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].jiaoleibie, u"实时卖出"_s); // newest first
    EXPECT_EQ(log[1].jiaoleibie, u"实时买入"_s);
    EXPECT_EQ(log[1].mairujia, sim::Formatting::fenText(ask));
}

TEST_F(Trading, RefusedOrdersAnswerFalseAndChangeNothing)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString quantity;
    };
    // Each case is an order that must be refused while leaving cash, holdings and the log
    // untouched.
    const Case cases[] = {
        {"not a lot of 100", [] {}, u"150"_s},
        {"zero", [] {}, u"0"_s},
        {"not a number", [] {}, u"abc"_s},
        {"more than the cash", [] {}, u"100000"_s},
        {"suspended",
         [this] {
             m_market->setOverride(stock, {std::nullopt, true, false, false});
         },
         u"100"_s},
        {"limit up",
         [this] {
             m_market->setOverride(stock, {std::nullopt, false, true, false});
         },
         u"100"_s},
        {"lunch break", [this] { moveTo(9, 12); }, u"100"_s},
        {"weekend", [this] { moveTo(12, 10); }, u"100"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The clock and price are reset on every pass, because the previous case's arrange may
        // have left a suspension, limit-up state or closed-market time behind.
        moveTo(9, 10);
        pin(1.0);
        c.arrange();
        const qint64 before = cashFen(*alice, aliceAccount);
        EXPECT_FALSE(buy(*alice, aliceAccount, c.quantity));
        EXPECT_EQ(cashFen(*alice, aliceAccount), before);
        EXPECT_TRUE(alice->ChiGU_query_DataSet4BCB(aliceAccount).isEmpty());
        EXPECT_TRUE(alice->JiaoYiLiuShui_query_DataSet4BCB(aliceAccount, false).isEmpty());
    }
}

TEST_F(Trading, AnotherUsersAccountIsAFault)
{
    auto bob = as(u"bob"_s);
    // Using someone else's account raises a fault rather than answering false, as do an empty
    // user, a non-numeric account and an unknown one; alice's cash stays unchanged.
    EXPECT_THROW(buy(*bob, aliceAccount, u"100"_s), ServiceFault);
    EXPECT_THROW(bob->getAccountValueByFieldName(aliceAccount, u"现金余额"_s, u"decimal"_s), ServiceFault);
    EXPECT_THROW(bob->MaiDan_getlist(aliceAccount), ServiceFault);
    EXPECT_THROW(as(QString())->MaiDan_getlist(aliceAccount), ServiceFault);
    EXPECT_THROW(alice->MaiDan_getlist(u"x1"_s), ServiceFault);
    EXPECT_THROW(alice->MaiDan_getlist(u"99999"_s), ServiceFault);
    EXPECT_EQ(cashFen(*alice, aliceAccount), 100'000'00);
}

TEST_F(Trading, PreOrderBuyFreezesFillsAtTheMarketAndReleasesTheRest)
{
    const qint64 ask = ask1();
    // Below the market: it waits, with its funds frozen.
    ASSERT_TRUE(alice->DOBuyPre(stock, u"浦发银行"_s, sim::Formatting::fenText(ask - 20), u"200"_s, aliceAccount,
                                u"alice"_s, u"0"_s));
    // Placing the pre-order freezes its whole amount plus buy fees at the order price, taken from
    // cash at once.
    const qint64 frozenLow = 200 * (ask - 20) + buyFees(200 * (ask - 20));
    EXPECT_EQ(cashFen(*alice, aliceAccount), 100'000'00 - frozenLow);
    auto waiting = alice->MaiDan_getlist(aliceAccount);
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].leibie, u"埋买"_s);
    EXPECT_EQ(waiting[0].guPiaoCount, 200);
    EXPECT_EQ(waiting[0].dongJieZiJin.text(), sim::Formatting::fenText(frozenLow));
    // The market pass fills nothing, since ask 1 is above the order price.
    EXPECT_EQ(sim::MarketLoop(*m_world).runOnce(), 0);
    EXPECT_TRUE(alice->MaiDan_IsWaitForDone(QString::number(waiting[0].SourceID)));

    // Above the market: it fills at ask 1 on the next pass, and the excess comes back.
    ASSERT_TRUE(alice->DOBuyPre(stock, u"浦发银行"_s, sim::Formatting::fenText(ask + 30), u"100"_s, aliceAccount,
                                u"alice"_s, u"0"_s));
    // The second order, above the market, fills at ask 1, so only 100 × ask plus fees stays spent
    // and the extra frozen by the higher price comes back.
    EXPECT_EQ(sim::MarketLoop(*m_world).runOnce(), 1);
    EXPECT_EQ(cashFen(*alice, aliceAccount), 100'000'00 - frozenLow - 100 * ask - buyFees(100 * ask));
    EXPECT_EQ(alice->MaiDan_getlist(aliceAccount).size(), 1);

    // Cancelling the waiting one gives its funds back; it cannot be cancelled twice.
    const QString id = QString::number(waiting[0].SourceID);
    EXPECT_TRUE(alice->DOCheDan(stock, u"浦发银行"_s, waiting[0].dongJieZiJin.text(), u"200"_s, aliceAccount, id,
                                u"埋买"_s, u"用户撤单"_s));
    EXPECT_FALSE(alice->MaiDan_IsWaitForDone(id));
    EXPECT_FALSE(alice->DOCheDan(stock, u"浦发银行"_s, waiting[0].dongJieZiJin.text(), u"200"_s, aliceAccount, id,
                                 u"埋买"_s, u"用户撤单"_s));
    // After the cancel only the filled order's cost remains: the waiting order's frozen funds are
    // fully returned, and the second cancel changes nothing.
    EXPECT_EQ(cashFen(*alice, aliceAccount), 100'000'00 - 100 * ask - buyFees(100 * ask));
}

TEST_F(Trading, PreOrdersOutsideTheBandOrWithoutCashAreRefused)
{
    const auto q = quote();
    const qint64 prevClose = *sim::Formatting::parseFen(q.m_fLastClose.text());
    for (const QString &price :
         {sim::Formatting::fenText(prevClose * 12 / 10), u"0"_s, u"-1"_s, u"abc"_s, u"10.001"_s}) {
        EXPECT_FALSE(alice->DOBuyPre(stock, u""_s, price, u"100"_s, aliceAccount, u"alice"_s, u"0"_s))
            << price.toStdString();
    }
    EXPECT_FALSE(alice->DOBuyPre(stock, u""_s, u"10.00"_s, u"100000"_s, aliceAccount, u"alice"_s, u"0"_s));
    EXPECT_EQ(cashFen(*alice, aliceAccount), 100'000'00);
}

TEST_F(Trading, PreOrderSellFreezesSharesAndExpiresAtTheClose)
{
    ASSERT_TRUE(buy(*alice, aliceAccount, u"300"_s));
    moveTo(10, 10);
    const qint64 bid = bid1();
    ASSERT_TRUE(
        alice->DOSellPre(stock, u""_s, sim::Formatting::fenText(bid + 50), u"200"_s, aliceAccount, u"alice"_s, u"0"_s));
    // Of the 300 shares, the 200 held by the pre-order are frozen, leaving 100 to sell.
    EXPECT_EQ(sellable(), 100);
    EXPECT_FALSE(sell(*alice, aliceAccount, u"200"_s)); // frozen by the pre-order
    EXPECT_EQ(alice->MaiDan_getlist(aliceAccount).at(0).leibie, u"埋卖"_s);

    // The day ends unfilled: the order expires and the shares are free again.
    moveTo(11, 10);
    // On the next day the unfilled order is removed by the pass, which reports no fill, and its
    // shares become sellable again.
    EXPECT_EQ(sim::MarketLoop(*m_world).runOnce(), 0);
    EXPECT_TRUE(alice->MaiDan_getlist(aliceAccount).isEmpty());
    EXPECT_EQ(sellable(), 300);
    EXPECT_EQ(alice->JiaoYiLiuShui_query_DataSet4BCB(aliceAccount, true).at(0).jieguo, u"过期撤单"_s);
}

TEST_F(Trading, ShortSaleAndCloseOnAVipAccount)
{
    auto vip = as(u"vip"_s);
    const auto accounts = vip->checkLoginNew201003(u"vip"_s, u"secret"_s)->acountList.value();
    // The first of the two accounts refuses shorts; the second accepts them.
    ASSERT_EQ(accounts.size(), 2);
    const QString free = QString::number(accounts[0].accountID);
    const QString member = QString::number(accounts[1].accountID);
    const QString price = sim::Formatting::fenText(bid1());
    auto shortSell = [&](const QString &account) {
        return vip->DOmaikong(stock, u""_s, price, u"1000"_s, account, u"vip"_s, u"1"_s);
    };
    EXPECT_FALSE(shortSell(free)); // shorts are for the VIP account
    const qint64 before = cashFen(*vip, member);
    const qint64 bid = bid1();
    ASSERT_TRUE(shortSell(member));
    // An open short makes both checks answer -1 for this stock, and a second short on it is
    // refused.
    EXPECT_EQ(vip->MaiKong_Check(member, stock), -1);
    EXPECT_EQ(vip->Buy_Check(member, stock), -1);
    EXPECT_FALSE(shortSell(member)); // one open position per stock
    const auto positions = vip->MaiKong_getList(member);
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0].guPiaoCount, 1000);
    const qint64 amount = 1000 * bid;
    // Opening the short takes the sale amount plus sell fees from cash.
    EXPECT_EQ(cashFen(*vip, member), before - amount - sellFees(amount));

    // The price falls; buying back earns the difference less both sides' fees.
    pin(0.95);
    const qint64 ask = ask1();
    ASSERT_TRUE(vip->DOmaikong_pingcang(stock, u""_s, sim::Formatting::fenText(ask), 1000, member.toInt(), u"vip"_s, 1,
                                        positions[0].SourceID, u"用户平仓"_s));
    const qint64 buyBack = 1000 * ask + buyFees(1000 * ask);
    // Closing credits twice the sale amount minus the buy-back cost: the amount held at opening
    // comes back together with the sale proceeds, e.g. 1000 × bid − fees − (1000 × ask + fees) net
    // of the start.
    EXPECT_EQ(cashFen(*vip, member), before + (amount - sellFees(amount)) - buyBack);
    EXPECT_TRUE(vip->MaiKong_getList(member).isEmpty());
    EXPECT_EQ(vip->MaiKong_Check(member, stock), 1);
}

TEST_F(Trading, StopLossSellsWhenTheBidFallsToIt)
{
    ASSERT_TRUE(buy(*alice, aliceAccount, u"500"_s));
    moveTo(10, 10);
    pin(1.0);
    const qint64 prevClose = m_market->quote(stock, m_clock->now())->prevCloseFen;
    const auto targets = alice->ChiGu_getChiGuInfoLst_forYingKui(aliceAccount);
    ASSERT_EQ(targets.size(), 1);
    ASSERT_TRUE(targets[0].sellInfo.has_value());
    // Targets are set at 108% and 97% of the previous close, so at a pin of 1.0 neither is
    // reached.
    const QString profitAt = sim::Formatting::fenText(prevClose * 108 / 100);
    const QString lossAt = sim::Formatting::fenText(prevClose * 97 / 100);
    ASSERT_TRUE(alice->ChiGu_setYingKuiJG(NS_service::TXSDecimal(profitAt), NS_service::TXSDecimal(lossAt),
                                          targets[0].sellInfo->SourceID));
    EXPECT_EQ(alice->ChiGu_getChiGuInfoLst_forYingKui(aliceAccount).at(0).zhisunJG.text(), lossAt);
    // Someone else's holding cannot be given targets.
    EXPECT_THROW(as(u"bob"_s)->ChiGu_setYingKuiJG(NS_service::TXSDecimal(u"1"_s), NS_service::TXSDecimal(u"1"_s),
                                                  targets[0].sellInfo->SourceID),
                 ServiceFault);
    EXPECT_EQ(sim::MarketLoop(*m_world).runOnce(), 0);
    pin(0.95);
    // At 95% of the previous close the bid is below the 97% stop, so this pass sells all 500
    // shares.
    EXPECT_EQ(sim::MarketLoop(*m_world).runOnce(), 1);
    EXPECT_TRUE(alice->ChiGU_query_DataSet4BCB(aliceAccount).isEmpty());
    EXPECT_EQ(alice->JiaoYiLiuShui_query_DataSet4BCB(aliceAccount, true).at(0).jiaoleibie, u"止损卖出"_s);
}

TEST_F(Trading, ConcurrentOrdersNeverOverdrawOrOversell)
{
    // Each buy costs a little over a third of the cash: exactly two of many simultaneous ones can fill.
    const qint64 lot = 100 * ask1();
    // Integer division gives the fewest lots costing more than a third: with ask 10.00 a lot is
    // 100000 fen, (3333333 + 100000) / 100000 = 34 lots, 3400000 fen each, so two fit in 10000000
    // fen but three do not.
    const qint64 lots = (100'000'00 / 3 + lot) / lot; // the fewest lots costing more than a third
    const QString quantity = QString::number(lots * 100);
    std::atomic<int> filled = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Each thread opens its own service, so the 40 attempts race through separate sessions
            // against the same account.
            auto service = as(u"alice"_s);
            for (int i = 0; i < 5; ++i) {
                filled += buy(*service, aliceAccount, quantity) ? 1 : 0;
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(filled.load(), 2);
    EXPECT_GE(cashFen(*alice, aliceAccount), 0);

    moveTo(10, 10);
    pin(1.0);
    const qint64 held = 2 * lots * 100;
    // With 34 lots held = 6800 and portion = 1699: four sales take 6796, and a fifth would need
    // 8495; portion is an odd lot, which sells allow.
    const qint64 portion = held / 4 - 1; // four sales fit, a fifth never does
    std::atomic<int> sold = 0;
    threads.clear();
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            auto service = as(u"alice"_s);
            for (int i = 0; i < 5; ++i) {
                sold += sell(*service, aliceAccount, QString::number(portion)) ? 1 : 0;
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(sold.load(), 4);
    EXPECT_EQ(sellable(), held - 4 * portion);
}

TEST_F(Trading, QuotesAndControlFlags)
{
    const auto q = quote();
    EXPECT_EQ(q.m_szLabel, stock);
    // The quote carries five levels on each side.
    EXPECT_EQ(q.m_fBuyPrice->size(), 5);
    EXPECT_TRUE(q.m_time.text().endsWith(u"+08:00"_s)) << q.m_time.text().toStdString();
    // Converting the string quote gives the same structure as the v3 call; an unknown code and a
    // malformed string both give no value.
    EXPECT_EQ(alice->to_v3(alice->getHangQing_s(stock)), q);
    EXPECT_FALSE(alice->getHangQing_v3(u"999999"_s).has_value());
    EXPECT_FALSE(alice->to_v3(u"not,a,quote"_s).has_value());
    EXPECT_EQ(alice->getHangQing_CurJG(stock), q.m_fNewPrice.text());
    EXPECT_EQ(alice->getHangQingDB_NewerChengJiaoJG(stock), q.m_fLastClose.text());

    const auto open = alice->getJiaoYiShiJianControlInfo();
    // At 10:00 on a trading day immediate and pre-order trading are open; at 15:30 both are closed
    // and only Manage is set.
    EXPECT_EQ(open->BuySell, 1);
    EXPECT_EQ(open->preBuySell, 1);
    moveTo(9, 15, 30);
    const auto manage = alice->getJiaoYiShiJianControlInfo();
    EXPECT_EQ(manage->BuySell, 0);
    EXPECT_EQ(manage->Manage, 1);
    EXPECT_EQ(manage->preBuySell, 0);
    EXPECT_EQ(alice->getJiaoYiShiJianInfo()->sell_shui.text(), u"0.0005"_s);
}
