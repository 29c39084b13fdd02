// End-of-day settlement across weekends, after days with the service stopped, and on an always-open clock:
// day orders expire giving back exactly what they froze, the day's purchases become sellable, one snapshot
// per settled trading day.
#include "MarketLoop.h"
#include "MoneyFixture.h"

using namespace Qt::StringLiterals;

namespace {

class Settlement : public MoneyFixture
{
protected:
    void SetUp() override
    {
        MoneyFixture::SetUp();
        account = trader(u"alice"_s);
        alice = as(u"alice"_s);
        settledShares(account, 1000, 9000'00);
    }

    /// A moment of an always-open clock, which keeps trading open at any hour and on any day.
    void alwaysOpenAt(int year, int month, int day, int hour, int minute = 0)
    {
        *m_clock = sim::MarketClock(sim::MarketClock::Mode::AlwaysOpen, china(year, month, day, hour, minute));
    }

    /// What an order call sees now: sellable shares (asking settles the days that have closed).
    int sellableNow() { return sellable(*alice, account); }

    QString lastSettled()
    {
        return m_db->read([](sim::Transaction &tx) {
            sim::Statement row = tx.prepare("SELECT value FROM meta WHERE key = 'last_settled_day'");
            return row.step() ? row.text(0) : QString();
        });
    }
    QStringList snapshotDays()
    {
        return m_db->read([&](sim::Transaction &tx) {
            sim::Statement rows = tx.prepare("SELECT day FROM snapshots WHERE account_id = ? ORDER BY day");
            rows.bindAll(account);
            QStringList days;
            while (rows.step()) {
                days.append(rows.text(0));
            }
            return days;
        });
    }
    qint64 expiries()
    {
        return scalar("SELECT COUNT(*) FROM trades WHERE account_id = ? AND result = '过期撤单'", account);
    }

    /// A waiting buy pre-order and a waiting pre-sell of 200 settled shares, at today's limits (the market
    /// loop is not running, so neither fills).
    void placeDayOrders()
    {
        const auto today = *m_market->quote(stock, m_clock->now());
        ASSERT_TRUE(buyPre(*alice, account, sim::Formatting::fenText(today.limitDownFen), u"100"_s));
        ASSERT_TRUE(sellPre(*alice, account, sim::Formatting::fenText(today.limitUpFen), u"200"_s));
        ASSERT_GT(frozenFen(account), 0);
        ASSERT_EQ(frozenShares(account), 200);
    }
    /// Nothing is frozen or waiting and the cash is what it was before the orders were placed.
    void expectAllReleased(qint64 cashBefore)
    {
        EXPECT_EQ(waitingOrders(account), 0);
        EXPECT_EQ(frozenFen(account), 0);
        EXPECT_EQ(frozenShares(account), 0);
        EXPECT_EQ(cashFen(account), cashBefore);
    }

    qint64 account = 0;
    std::unique_ptr<NS_service::ServiceSoap> alice;
};

} // namespace

TEST_F(Settlement, FridaysCloseCarriesOverTheWeekendToMonday)
{
    at(2026, 2, 27, 10); // Friday
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"500"_s));
    EXPECT_EQ(sellableNow(), 1000);
    const qint64 cash = cashFen(account);
    book(Book::Calm);
    placeDayOrders();
    EXPECT_EQ(lastSettled(), u"2026-02-26"_s);

    at(2026, 2, 27, 15, 30); // after the close: Friday is settled
    EXPECT_EQ(sellableNow(), 1500);
    expectAllReleased(cash);
    EXPECT_EQ(expiries(), 2);
    EXPECT_EQ(lastSettled(), u"2026-02-27"_s);
    const QString price = sim::Formatting::fenText(m_market->quote(stock, m_clock->now())->limitDownFen);
    EXPECT_FALSE(buyPre(*alice, account, price, u"100"_s)); // no orders during the end-of-day work

    // An order placed on Friday evening is one for Monday: the weekend keeps it waiting and settles nothing.
    at(2026, 2, 27, 17, 30);
    ASSERT_TRUE(buyPre(*alice, account, price, u"100"_s));
    for (const QDateTime &weekend : {china(2026, 2, 28, 10), china(2026, 3, 1, 10)}) {
        m_clock->setFixed(weekend);
        EXPECT_FALSE(buyNow(*alice, account, u"100"_s)) << "no trading on " << weekend.toString().toStdString();
        EXPECT_EQ(sellableNow(), 1500);
        EXPECT_EQ(waitingOrders(account), 1);
    }
    at(2026, 3, 2, 9); // Monday, before the open
    EXPECT_EQ(sellableNow(), 1500);
    EXPECT_EQ(waitingOrders(account), 1);
    EXPECT_EQ(lastSettled(), u"2026-02-27"_s);

    at(2026, 3, 2, 15, 30);
    EXPECT_EQ(sellableNow(), 1500);
    expectAllReleased(cash);
    EXPECT_EQ(expiries(), 3);
    EXPECT_EQ(snapshotDays(), (QStringList{u"2026-02-26"_s, u"2026-02-27"_s, u"2026-03-02"_s}));
}

TEST_F(Settlement, AfterDaysDownEveryMissedTradingDayIsSettledOnce)
{
    at(2026, 3, 3, 10); // Tuesday
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"500"_s));
    const qint64 cash = cashFen(account);
    book(Book::Calm);
    placeDayOrders();

    // Stopped on Tuesday morning, started again on the Thursday of the next week.
    at(2026, 3, 12, 10);
    EXPECT_EQ(sellableNow(), 1500);
    expectAllReleased(cash);
    EXPECT_EQ(expiries(), 2);
    EXPECT_EQ(lastSettled(), u"2026-03-11"_s);
    EXPECT_EQ(snapshotDays(), (QStringList{u"2026-03-02"_s, u"2026-03-03"_s, u"2026-03-04"_s, u"2026-03-05"_s,
                                           u"2026-03-06"_s, u"2026-03-09"_s, u"2026-03-10"_s, u"2026-03-11"_s}));
    const qint64 logRows = scalar("SELECT COUNT(*) FROM trades WHERE account_id = ?", account);

    // Down for a whole summer: the catching up ends, with yesterday settled and nothing left to expire.
    at(2026, 9, 1, 10);
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"100"_s));
    EXPECT_EQ(lastSettled(), u"2026-08-31"_s);
    EXPECT_EQ(sellableNow(), 1500);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM trades WHERE account_id = ?", account), logRows + 1);
    EXPECT_TRUE(snapshotDays().contains(u"2026-08-31"_s));
}

TEST_F(Settlement, AnAlwaysOpenDayEndsAtMidnight)
{
    alwaysOpenAt(2026, 3, 3, 20); // Tuesday evening, trading open
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"500"_s));
    const qint64 cash = cashFen(account);
    book(Book::Calm);
    placeDayOrders();

    alwaysOpenAt(2026, 3, 3, 23, 59);
    EXPECT_EQ(sellableNow(), 800); // 200 are held by the pre-sell
    EXPECT_EQ(waitingOrders(account), 2);

    // Past midnight Tuesday is over: its purchase is sellable and its day orders have expired.
    alwaysOpenAt(2026, 3, 4, 0, 1);
    EXPECT_EQ(sellableNow(), 1500);
    expectAllReleased(cash);
    EXPECT_EQ(lastSettled(), u"2026-03-03"_s);

    // Orders of the weekend count for Monday's session, as the exchange's would.
    alwaysOpenAt(2026, 3, 7, 10); // Saturday
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"100"_s));
    const qint64 saturdayCash = cashFen(account);
    book(Book::Calm);
    placeDayOrders();
    alwaysOpenAt(2026, 3, 9, 23, 59); // Monday night
    EXPECT_EQ(sellableNow(), 1300);
    EXPECT_EQ(waitingOrders(account), 2);
    alwaysOpenAt(2026, 3, 10, 0, 1);
    EXPECT_EQ(sellableNow(), 1600);
    expectAllReleased(saturdayCash);
    EXPECT_EQ(lastSettled(), u"2026-03-09"_s);
    EXPECT_FALSE(snapshotDays().contains(u"2026-03-07"_s));
}
