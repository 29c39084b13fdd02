// Trading totals per stock from the transaction log.
#include "GroupRegistry.h"
#include "MembersFixture.h"
#include "TradeTotals.h"

using namespace Qt::StringLiterals;
using sim::TradeTotals;

namespace {

// The kind alone does not decide the side: the same pre-order buy kind gives Buy with nature 买入
// but None with nature 委托, so each row pairs both strings with the expected result.
TEST(TradeTotalsTest, ClassifiesLogRowsByKindAndNature)
{
    const struct
    {
        QString kind, nature;
        TradeTotals::Side side;
        TradeTotals::Way way;
    } cases[] = {
        {u"实时买入"_s, u"买入"_s, TradeTotals::Side::Buy, TradeTotals::Way::RealTime},
        {u"埋单买入"_s, u"买入"_s, TradeTotals::Side::Buy, TradeTotals::Way::PreOrder},
        {u"平仓"_s, u"买入"_s, TradeTotals::Side::Buy, TradeTotals::Way::RealTime},
        {u"实时卖出"_s, u"卖出"_s, TradeTotals::Side::Sell, TradeTotals::Way::RealTime},
        {u"埋单卖出"_s, u"卖出"_s, TradeTotals::Side::Sell, TradeTotals::Way::PreOrder},
        {u"止盈卖出"_s, u"卖出"_s, TradeTotals::Side::Sell, TradeTotals::Way::Target},
        {u"止损卖出"_s, u"卖出"_s, TradeTotals::Side::Sell, TradeTotals::Way::Target},
        {u"卖空"_s, u"卖出"_s, TradeTotals::Side::Sell, TradeTotals::Way::RealTime},
        {u"埋单买入"_s, u"委托"_s, TradeTotals::Side::None, TradeTotals::Way::RealTime},
        {u"撤单"_s, u"埋单卖出"_s, TradeTotals::Side::None, TradeTotals::Way::RealTime},
        {u"充值"_s, u"资金"_s, TradeTotals::Side::None, TradeTotals::Way::RealTime},
    };
    for (const auto &c : cases) {
        const TradeTotals::Kind kind = TradeTotals::classify(c.kind, c.nature);
        EXPECT_EQ(kind.side, c.side) << c.kind.toStdString();
        // The way is asserted only for rows that have a side, so the RealTime listed for the None
        // rows is never checked.
        if (c.side != TradeTotals::Side::None) {
            EXPECT_EQ(kind.way, c.way) << c.kind.toStdString();
        }
    }
}

// Adds two users, the first with a password and the true flag, then writes seven log rows; m_a and
// m_b are each user's first account and stay fixed for every test in this fixture.
class StatisticsTest : public MembersFixture
{
protected:
    void SetUp() override
    {
        MembersFixture::SetUp();
        addUser(u"会员"_s, u"secret"_s, true);
        addUser(u"散户"_s);
        m_a = accountsOf(u"会员"_s).front();
        m_b = accountsOf(u"散户"_s).front();
        // 2026-12-08: 600000 trades 1200 shares in four fills, 000001 trades 1000 shares in one.
        trade(m_a, u"实时买入"_s, u"买入"_s, u"600000"_s, 500, 5000'00, china(2026, 12, 8, 9, 40));
        trade(m_b, u"埋单买入"_s, u"买入"_s, u"600000"_s, 300, 2940'00, china(2026, 12, 8, 10));
        trade(m_a, u"止损卖出"_s, u"卖出"_s, u"600000"_s, 200, 1900'00, china(2026, 12, 8, 13));
        // At 23:59 China time this fill still falls on the 8th, so that day's 600000 fills total
        // 500+300+200+200 = 1200 shares and 5000.00+2940.00+1900.00+2020.00 = 11860.00.
        trade(m_b, u"实时卖出"_s, u"卖出"_s, u"600000"_s, 200, 2020'00, china(2026, 12, 8, 23, 59));
        trade(m_b, u"埋单买入"_s, u"委托"_s, u"600000"_s, 900, 9000'00, china(2026, 12, 8, 14)); // a placement
        trade(m_a, u"实时买入"_s, u"买入"_s, u"000001"_s, 1000, 12000'00, china(2026, 12, 8, 11));
        // Just after midnight China time: the 9th, although still the 8th in UTC.
        trade(m_a, u"实时买入"_s, u"买入"_s, u"600000"_s, 100, 1000'00, china(2026, 12, 9, 0, 10));
    }
    qint64 m_a = 0, m_b = 0;
};

TEST_F(StatisticsTest, DayRankingSumsFillsPerStock)
{
    auto member = as(u"会员"_s);
    const auto byShares = member->GuPiaoPanDian_DayPH20090606(u"2026/12/8"_s, 6, 20);
    // Only two stocks have fills on the 8th; the placement row and the fill just after midnight
    // add no row and no shares.
    ASSERT_EQ(byShares.size(), 2);
    const auto &first = byShares[0];
    EXPECT_EQ(first.code, u"600000"_s);
    EXPECT_EQ(first.date0, u"2026-12-08"_s);
    EXPECT_EQ(first.mr_shishi_sl, 500);
    EXPECT_EQ(first.mr_shishi_je.text(), u"5000.00"_s);
    EXPECT_EQ(first.mr_maidan_sl, 300);
    EXPECT_EQ(first.mr_maidan_count, 1);
    // The stop-loss sell is counted in the mc_yingkui fields, matching the Target way the
    // classifier gives it.
    EXPECT_EQ(first.mc_yingkui_sl, 200);
    EXPECT_EQ(first.mc_yingkui_je.text(), u"1900.00"_s);
    EXPECT_EQ(first.mc_shishi_sl, 200);
    EXPECT_EQ(first.mc_maidan_sl, 0);
    EXPECT_EQ(byShares[1].code, u"000001"_s);

    // By traded amount the single large fill of 000001 comes first; top keeps the best only.
    const auto byAmount = member->GuPiaoPanDian_DayPH20090606(u"2026-12-08"_s, 7, 1);
    // 000001's single 12000.00 fill beats 600000's 11860.00, and a top of 1 keeps just that row.
    ASSERT_EQ(byAmount.size(), 1);
    EXPECT_EQ(byAmount[0].code, u"000001"_s);
    // A day without trades answers an empty list, not a fault.
    EXPECT_TRUE(member->GuPiaoPanDian_DayPH20090606(u"2026/12/7"_s, 0, 20).isEmpty());
}

TEST_F(StatisticsTest, OneStockDayByDay)
{
    // The code is passed with surrounding spaces and still matches; over the 1st to the 9th, rows
    // come only for the two days with fills.
    const auto days = as(u"会员"_s)->GuPiaoPanDian_queryOne20090606(u"2026/12/1"_s, u"2026/12/9"_s, u" 600000 "_s);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].date0, u"2026-12-08"_s);
    // The 8th's four fills are spread over the four count fields, and the placement row is not
    // counted in any of them.
    EXPECT_EQ(days[0].mr_shishi_count + days[0].mr_maidan_count + days[0].mc_shishi_count + days[0].mc_yingkui_count,
              4);
    EXPECT_EQ(days[1].date0, u"2026-12-09"_s);
    EXPECT_EQ(days[1].mr_shishi_sl, 100);
}

TEST_F(StatisticsTest, GroupVariantsCountApprovedMembersOnly)
{
    // The first user is verified and made the group's teacher; only m_a applies and is approved,
    // so m_b's fills must be left out.
    const qint64 teacher = sim::UserRegistry::verify(*m_world, u"会员"_s, u"secret"_s).value();
    const qint64 group =
        sim::GroupRegistry::create(*m_world, teacher, u"组"_s, QDate(2026, 12, 1), QDate(2026, 12, 31));
    auto member = as(u"会员"_s);
    member->Group_ShenQing(QString::number(group), idText(m_a));
    member->Group_PiZhun(QString::number(group), idText(m_a), u"组"_s);
    const auto rows = member->GuPiaoPanDian_DayPH20090606_forGroup(u"2026/12/8"_s, 6, 20, int(group));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mr_maidan_sl, 0); // the pre-order buy was the other account's
    // 500 shares of 600000 plus 1000 of 000001 bought at the market by m_a on the 8th.
    EXPECT_EQ(rows[0].mr_shishi_sl + rows[1].mr_shishi_sl, 1500);
}

TEST_F(StatisticsTest, RefusesNonMembersAndBadArguments)
{
    auto member = as(u"会员"_s);
    // Every call must raise a sender fault: a user without the flag, a date in another format, 9
    // as the second argument, a top of 0, a blank code, and the group query with the zero
    // arguments shown.
    const std::function<void()> refused[] = {
        [&] { as(u"散户"_s)->GuPiaoPanDian_DayPH20090606(u"2026/12/8"_s, 6, 20); },
        [&] { member->GuPiaoPanDian_DayPH20090606(u"8.12.2026"_s, 6, 20); },
        [&] { member->GuPiaoPanDian_DayPH20090606(u"2026/12/8"_s, 9, 20); },
        [&] { member->GuPiaoPanDian_DayPH20090606(u"2026/12/8"_s, 0, 0); },
        [&] { member->GuPiaoPanDian_queryOne20090606(u"2026/12/1"_s, u"2026/12/9"_s, u" "_s); },
        [&] { member->GuPiaoPanDian_queryPH20090606_forGroup(u"2026/12/1"_s, u"2026/12/9"_s, 0, 5, 0); },
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        // The index is streamed so a failure names the refused call.
        EXPECT_EQ(faultOf(refused[i]), u"soap:Sender"_s) << "case " << i;
    }
}

} // namespace
