// What the market loop does with waiting sell pre-orders and stop targets, how T+1 bounds both, and the
// log of a date range that shows what it did. Default rates: 0.3‰ commission on both sides, 0.5‰ stamp tax
// on sales, no transfer fee; every figure is worked out by hand in the comments.
#include "MoneyFixture.h"

using namespace Qt::StringLiterals;
using Row = NS_service::JiaoYiLiuShuiInfo4BCB;

namespace {

class MarketLoopFills : public AliceTrades
{
protected:
    QString logged(int newest, std::optional<QString> Row::*field)
    {
        return (alice->JiaoYiLiuShui_query_DataSet4BCB(idText(account), false).at(newest).*field).value_or(QString());
    }
    qint32 holdingId() { return alice->ChiGu_getChiGuInfoLst_forSell(idText(account)).at(0).SourceID; }
};

} // namespace

TEST_F(MarketLoopFills, ASellPreOrderWaitsForABidAtItsPriceAndSellsAtTheBid)
{
    settledShares(account, 1000, 9000'00);
    ASSERT_TRUE(sellPre(*alice, account, u"10.50"_s, u"600"_s));
    EXPECT_EQ(frozenShares(account), 600);
    EXPECT_EQ(sellable(*alice, account), 400);
    EXPECT_FALSE(sellNow(*alice, account, u"401"_s)); // the frozen shares are not for sale twice

    EXPECT_EQ(pass(), 0); // the bid is at most 10.00
    EXPECT_EQ(waitingOrders(account), 1);

    // The bid reaches 11.00: 600 × 11.00 = 6600.00, less 0.8‰ (5.28), brings 6594.72.
    book(Book::LimitUp);
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(cashFen(account), 100'000'00 + 6594'72);
    EXPECT_EQ(held(account), 400);
    EXPECT_EQ(frozenShares(account), 0);
    EXPECT_EQ(waitingOrders(account), 0);
    EXPECT_EQ(sellable(*alice, account), 400);
    EXPECT_EQ(logged(0, &Row::jiaoleibie), u"埋单卖出"_s);
    EXPECT_EQ(logged(0, &Row::maichujia), u"11.00"_s);
    EXPECT_EQ(logged(0, &Row::preselljia), u"10.50"_s);
    EXPECT_EQ(logged(0, &Row::kouchufeiyong), u"5.28"_s);
    EXPECT_EQ(logged(0, &Row::hejijine), u"6594.72"_s);
    // Six tenths of the 9000.00 cost left with the shares: 6594.72 − 5400.00.
    EXPECT_EQ(logged(0, &Row::jiaoyiyinkui), u"1194.72"_s);

    EXPECT_EQ(pass(), 0); // filled once
    EXPECT_EQ(cashFen(account), 100'000'00 + 6594'72);
}

TEST_F(MarketLoopFills, APreSellCoversOnlySharesBoughtBeforeToday)
{
    // Today's purchase alone cannot be pre-sold, and a refusal freezes nothing.
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"500"_s)); // 4500.00 + 1.35
    book(Book::Calm);
    EXPECT_FALSE(sellPre(*alice, account, u"10.50"_s, u"100"_s));
    EXPECT_EQ(frozenShares(account), 0);
    EXPECT_EQ(waitingOrders(account), 0);
    EXPECT_EQ(alice->JiaoYiLiuShui_query_DataSet4BCB(idText(account), false).size(), 1);

    // With 300 more from an earlier day, those 300 and no more can be pre-sold.
    m_db->write([&](sim::Transaction &tx) {
        tx.prepare("UPDATE holdings SET quantity = quantity + 300, cost = cost + 270000 WHERE account_id = ?")
            .bindAll(account)
            .run();
    });
    EXPECT_FALSE(sellPre(*alice, account, u"10.50"_s, u"301"_s));
    ASSERT_TRUE(sellPre(*alice, account, u"10.50"_s, u"300"_s));
    EXPECT_EQ(sellable(*alice, account), 0);
    EXPECT_FALSE(sellNow(*alice, account, u"1"_s));

    // Filled, it sells the 300 and leaves today's 500 unsellable: 3300.00 − 2.64 comes in.
    book(Book::LimitUp);
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(held(account), 500);
    EXPECT_EQ(boughtToday(account), 500);
    EXPECT_EQ(sellable(*alice, account), 0);
    EXPECT_EQ(cashFen(account), 100'000'00 - 4501'35 + 3297'36);

    at(2026, 2, 26, 10);
    EXPECT_EQ(sellable(*alice, account), 500);
}

TEST_F(MarketLoopFills, AStopProfitSellsTheSettledSharesLeftBesideAPreSell)
{
    settledShares(account, 1000, 9000'00);
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"500"_s)); // bought today: 4500.00 + 1.35, not sellable
    book(Book::Calm);
    ASSERT_TRUE(
        alice->ChiGu_setYingKuiJG(NS_service::TXSDecimal(u"10.80"_s), NS_service::TXSDecimal(u"9.20"_s), holdingId()));
    ASSERT_TRUE(sellPre(*alice, account, u"10.90"_s, u"400"_s));
    EXPECT_EQ(pass(), 0); // the bid is between the targets

    // The bid of 11.00 fills the pre-sell (400) and reaches the stop-profit, which sells the other 600
    // settled shares: 11000.00 less 0.8‰ of each sale (3.52 + 5.28) brings 10991.20.
    book(Book::LimitUp);
    EXPECT_EQ(pass(), 2);
    EXPECT_EQ(held(account), 500);
    EXPECT_EQ(boughtToday(account), 500);
    EXPECT_EQ(cashFen(account), 100'000'00 - 4501'35 + 10991'20);
    EXPECT_EQ(logged(0, &Row::jiaoleibie), u"止盈卖出"_s);
    EXPECT_EQ(logged(0, &Row::fashengshuliang), u"600"_s);
    EXPECT_EQ(logged(0, &Row::maichujia), u"11.00"_s);
    EXPECT_EQ(logged(1, &Row::jiaoleibie), u"埋单卖出"_s);
    EXPECT_EQ(logged(1, &Row::fashengshuliang), u"400"_s);

    EXPECT_EQ(pass(), 0); // today's shares wait for tomorrow
    EXPECT_EQ(held(account), 500);
}

TEST_F(MarketLoopFills, AStopLossSellsAtTheFirstBidThatFallsToItAndTheLogNamesTheSale)
{
    settledShares(account, 1000, 10000'00); // 10.00 a share
    // Targets as the targets pane sends them, with three decimals: the take-profit rounds up to 10.81 and
    // the stop-loss down to 9.50, the bids in whole fen at which each is reached.
    ASSERT_TRUE(alice->ChiGu_setYingKuiJG(NS_service::TXSDecimal(u"10.801"_s), NS_service::TXSDecimal(u"9.505"_s),
                                          holdingId()));
    const auto targets = alice->ChiGu_getChiGuInfoLst_forYingKui(idText(account));
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].zhiyingJG.text(), u"10.81"_s);
    EXPECT_EQ(targets[0].zhisunJG.text(), u"9.50"_s);

    // The market steps down; the bid is the last price or a fen below it.
    const auto stepTo = [&](qint64 lastFen) {
        sim::Market::Override pinned;
        pinned.lastFen = lastFen;
        m_market->setOverride(stock, pinned);
        return m_market->quote(stock, m_clock->now())->bidPriceFen[0];
    };
    for (qint64 last : {1000, 980, 960, 952}) { // bids of 9.51 and above
        stepTo(last);
        EXPECT_EQ(pass(), 0) << last;
    }
    EXPECT_EQ(held(account), 1000);
    const qint64 bid = stepTo(950);
    ASSERT_TRUE(bid == 950 || bid == 949) << bid;
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(held(account), 0);
    EXPECT_EQ(pass(), 0); // sold once

    // 1000 × 9.50 = 9500.00 less 0.8‰ (7.60), or 1000 × 9.49 = 9490.00 less 7.59 (7.592 rounded).
    const qint64 proceeds = bid == 950 ? 9492'40 : 9482'41;
    EXPECT_EQ(cashFen(account), 100'000'00 + proceeds);
    const auto log = alice->JiaoYiLiuShui_query_DataSetWithDate4BCB(idText(account), u"2026/2/25"_s, u"2026/2/25"_s);
    ASSERT_EQ(log.size(), 1);
    const Row expected{
        u"止损卖出"_s,
        u"卖出"_s,
        stock,
        stockName,
        u"1000"_s,
        u"0.00"_s,
        sim::Formatting::fenText(bid),
        u"0.00"_s,
        u"9.50"_s, // the target the sale followed
        sim::Formatting::fenText(bid * 1000),
        sim::Formatting::fenText(bid * 1000 - proceeds),
        sim::Formatting::fenText(proceeds),
        u"0.00"_s,
        sim::Formatting::fenText(proceeds - 10000'00),
        u"2026-02-25 10:00:00"_s,
        u"成交"_s,
        u"免费账户"_s,
        u"普通账户"_s,
    };
    EXPECT_EQ(log[0], expected);
}

TEST_F(MarketLoopFills, TheLogBetweenTwoDatesTakesWholeChinaDaysNewestFirst)
{
    trade(account, u"实时买入"_s, u"买入"_s, u"600000"_s, 100, 1000'00, china(2026, 2, 9, 23, 59));
    trade(account, u"实时买入"_s, u"买入"_s, u"600001"_s, 100, 1000'00, china(2026, 2, 10, 0, 0));
    trade(account, u"止盈卖出"_s, u"卖出"_s, u"600002"_s, 100, 1000'00, china(2026, 2, 20, 14, 30));
    trade(account, u"实时卖出"_s, u"卖出"_s, u"600003"_s, 100, 1000'00, china(2026, 2, 21, 0, 0));
    const struct
    {
        const char *name;
        QString from, to;
        QStringList codes;
    } cases[] = {
        {"one day", u"2026/2/10"_s, u"2026/2/10"_s, {u"600001"_s}},
        {"both ends whole days", u"2026/2/10"_s, u"2026/2/20"_s, {u"600002"_s, u"600001"_s}},
        {"dashes and a time of day",
         u"2026-02-09 15:00:00"_s,
         u"2026-2-21"_s,
         {u"600003"_s, u"600002"_s, u"600001"_s, u"600000"_s}},
        {"end before start", u"2026/2/20"_s, u"2026/2/10"_s, {}},
        {"no trades", u"2026/2/11"_s, u"2026/2/19"_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList codes;
        for (const Row &row : alice->JiaoYiLiuShui_query_DataSetWithDate4BCB(idText(account), c.from, c.to)) {
            codes << row.label.value_or(QString());
        }
        EXPECT_EQ(codes, c.codes);
    }
    EXPECT_EQ(faultOf([&] { alice->JiaoYiLiuShui_query_DataSetWithDate4BCB(idText(account), u"2026/2/31"_s, u"x"_s); }),
              u"soap:Sender"_s);
}
