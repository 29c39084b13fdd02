// Rankings from the accounts' own trading: the close snapshots every account, so the evening's day ranking
// already orders the day's traders by their return, and the next day's periods start from that snapshot.
#include "MoneyFixture.h"
#include "RankingCache.h"
#include "TradeTotals.h"

using namespace Qt::StringLiterals;

namespace {

NS_service::JiaoYiLiuShuiInfo_pandian20090606 totals(const QString &code)
{
    NS_service::JiaoYiLiuShuiInfo_pandian20090606 row;
    row.code = code;
    for (NS_service::TXSDecimal *amount :
         {&row.mr_maidan_je, &row.mr_shishi_je, &row.mc_maidan_je, &row.mc_shishi_je, &row.mc_yingkui_je}) {
        *amount = NS_service::TXSDecimal(u"0.00"_s);
    }
    return row;
}

TEST(TradeTotalsRankTest, EachOfTheNineMeasuresOrdersTheStocks)
{
    // A sold 300 shares in one pre-order for 3000.00. B sold 100 in a real-time sale and a target sale for
    // 5000.00 and bought 100 for 100.00. C bought 500 in three orders for 400.00.
    auto a = totals(u"600001"_s);
    a.mc_maidan_sl = 300;
    a.mc_maidan_count = 1;
    a.mc_maidan_je = NS_service::TXSDecimal(u"3000.00"_s);
    auto b = totals(u"600002"_s);
    b.mc_shishi_sl = 60;
    b.mc_yingkui_sl = 40;
    b.mc_shishi_count = b.mc_yingkui_count = 1;
    b.mc_shishi_je = NS_service::TXSDecimal(u"3000.00"_s);
    b.mc_yingkui_je = NS_service::TXSDecimal(u"2000.00"_s);
    b.mr_shishi_sl = 100;
    b.mr_shishi_count = 1;
    b.mr_shishi_je = NS_service::TXSDecimal(u"100.00"_s);
    auto c = totals(u"600003"_s);
    c.mr_maidan_sl = 200;
    c.mr_shishi_sl = 300;
    c.mr_maidan_count = 1;
    c.mr_shishi_count = 2;
    c.mr_maidan_je = NS_service::TXSDecimal(u"150.00"_s);
    c.mr_shishi_je = NS_service::TXSDecimal(u"250.00"_s);

    const QString expected[sim::TradeTotals::MeasureCount] = {
        u"ABC"_s, // sold shares 300, 100, 0
        u"BAC"_s, // sold amount 5000, 3000, 0
        u"BAC"_s, // sells 2, 1, 0
        u"CBA"_s, // bought shares 500, 100, 0
        u"CBA"_s, // bought amount 400, 100, 0
        u"CBA"_s, // buys 3, 1, 0
        u"CAB"_s, // traded shares 500, 300, 200
        u"BAC"_s, // traded amount 5100, 3000, 400
        u"BCA"_s, // trades 3, 3 (the lower code first), 1
    };
    for (int measure = 0; measure < sim::TradeTotals::MeasureCount; ++measure) {
        NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 rows{c, a, b};
        sim::TradeTotals::rank(rows, measure, 3);
        QString order;
        for (const auto &row : rows) {
            order += QChar(u'A' + (row.code->right(1).toInt() - 1));
        }
        EXPECT_EQ(order, expected[measure]) << "measure " << measure;
    }
    NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 top{a, b, c};
    sim::TradeTotals::rank(top, 8, 2);
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top.at(1).code, u"600003"_s);
}

class Rankings : public AliceTrades
{
protected:
    void price(qint64 lastFen)
    {
        sim::Market::Override pinned;
        pinned.lastFen = lastFen;
        m_market->setOverride(stock, pinned);
    }

    /// The free-account ranking of `type`, as (account id, today's gain) for the two accounts, best first.
    QList<std::pair<QString, QString>> ranking(int type, const QStringList &accounts)
    {
        QList<std::pair<QString, QString>> rows;
        for (const auto &row : as(u"alice"_s)->Group_query_GroupData_Account4BCB(u"免费账户"_s, type)) {
            if (accounts.contains(row.id.value_or(QString()))) {
                rows.append({*row.id, row.jinrishouyi.text()});
            }
        }
        return rows;
    }
    QString lastSettled()
    {
        return m_db->read([](sim::Transaction &tx) {
            sim::Statement row = tx.prepare("SELECT value FROM meta WHERE key = 'last_settled_day'");
            return row.step() ? row.text(0) : QString();
        });
    }
};

TEST_F(Rankings, TheEveningsDayRankingOrdersTheDaysTradersByReturn)
{
    // Alice buys 1000 shares, Bob 500, both at 10.00 on a Wednesday morning.
    const QString alice = idText(account);
    const QString bob = idText(trader(u"bob"_s));
    ASSERT_TRUE(buyNow(*as(u"alice"_s), alice.toLongLong(), u"1000"_s));
    ASSERT_TRUE(buyNow(*as(u"bob"_s), bob.toLongLong(), u"500"_s));

    // The stock closes 5% up: 500.00 on Alice's shares, 250.00 on Bob's, each less the same rate of fees.
    price(1050);
    at(2026, 2, 25, 15, 30);
    pass(); // the market loop's pass after the close takes the day's snapshot
    EXPECT_EQ(lastSettled(), u"2026-02-25"_s);
    const auto evening = ranking(0, {alice, bob});
    ASSERT_EQ(evening.size(), 2);
    EXPECT_EQ(evening.at(0).first, alice);
    EXPECT_EQ(evening.at(1).first, bob);
    EXPECT_GT(evening.at(0).second.toDouble(), evening.at(1).second.toDouble());
    EXPECT_GT(evening.at(1).second.toDouble(), 0);
    EXPECT_LT(evening.at(0).second.toDouble(), 500);

    // Thursday, the price unchanged: the day starts from Wednesday's close, the week still holds the gains.
    at(2026, 2, 26, 10);
    pass();
    for (const auto &row : ranking(0, {alice, bob})) {
        EXPECT_EQ(row.second.toDouble(), 0) << row.first.toStdString();
    }
    const auto week = ranking(1, {alice, bob});
    ASSERT_EQ(week.size(), 2);
    EXPECT_EQ(week.at(0).first, alice);

    // Thursday's close 10% under Wednesday's: the smaller holding now ranks first for the day and the week.
    price(945);
    at(2026, 2, 26, 15, 30);
    pass();
    EXPECT_EQ(lastSettled(), u"2026-02-26"_s);
    for (const int type : {0, 1}) {
        const auto falling = ranking(type, {alice, bob});
        ASSERT_EQ(falling.size(), 2);
        EXPECT_EQ(falling.at(0).first, bob) << "type " << type;
    }
}

// A ranking asked for again within the time it is kept is the one made first, even after a trade; another
// name or period, or the same after the time, is made anew. Keeping nothing (tests, the default) always makes.
TEST(RankingCacheTest, AKeptRankingIsSharedUntilItIsOld)
{
    sim::RankingCache cache;
    qint64 now = 1'000;
    cache.setClock([&now] { return now; });
    int made = 0;
    const auto make = [&made] {
        NS_service::AccountInfoDetail row;
        row.id = QString::number(++made);
        return sim::RankingCache::Ranking{row};
    };
    const auto first = [&](const QString &name, int period) { return *cache.get(name, period, make).at(0).id; };

    EXPECT_EQ(first(u"免费账户"_s, 0), u"1"_s);
    EXPECT_EQ(first(u"免费账户"_s, 0), u"2"_s); // nothing kept yet
    cache.setKeep(std::chrono::seconds(3));
    EXPECT_EQ(first(u"免费账户"_s, 0), u"3"_s);
    now += 2'999;
    EXPECT_EQ(first(u"免费账户"_s, 0), u"3"_s);
    EXPECT_EQ(first(u"免费账户"_s, 1), u"4"_s);
    EXPECT_EQ(first(u"VIP账户"_s, 0), u"5"_s);
    now += 1;
    EXPECT_EQ(first(u"免费账户"_s, 0), u"6"_s);
    EXPECT_EQ(first(u"VIP账户"_s, 0), u"5"_s);
    EXPECT_EQ(made, 6);
}

} // namespace
