// What the market loop does with waiting sell pre-orders and stop targets, and how T+1 bounds both.
// Default rates: 0.3‰ commission on both sides, 0.5‰ stamp tax on sales, no transfer fee; every figure is
// worked out by hand in the comments.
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
