/*
 * Checks the market clock, which converts any moment to China time at a fixed offset of eight
 * hours and derives the trading flags, the trading date and the neighbouring trading days from it.
 * A clock is in exchange, always-open or fixed mode: parse reads the mode from text, text writes
 * it back, and setFixed pins a moment. The control cases walk through a weekday's session
 * boundaries, weekends, and inputs given in other offsets.
 */
#include "MarketClock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using sim::MarketClock;

namespace {

// Builds a moment at the clock's own China offset, so the test times read as exchange-local times.
QDateTime china(QDate day, QTime time)
{
    return QDateTime(day, time, Qt::OffsetFromUTC, MarketClock::ChinaOffsetSeconds);
}

const QDate Friday(2026, 12, 11);
const QDate Saturday(2026, 12, 12);

} // namespace

TEST(MarketClockControl, FlagsFollowTheTradingDay)
{
    struct Case
    {
        QTime time;
        MarketClock::Control expected; // BuySell, preBuySell, Manage, JiaoYiRi, In930_1500
    };
    // Boundaries are half-open: 09:29:59.999 is still closed and 09:30 opens, while 11:30 and
    // 15:00 close. From 15:00 to 16:59 only Manage and JiaoYiRi are set, and from 17:00 preBuySell
    // is set again.
    const Case cases[] = {
        {QTime(0, 0), {0, 1, 0, 1, 0}},
        {QTime(9, 29, 59, 999), {0, 1, 0, 1, 0}},
        {QTime(9, 30), {1, 1, 0, 1, 1}},
        {QTime(11, 29), {1, 1, 0, 1, 1}},
        {QTime(11, 29, 59, 999), {1, 1, 0, 1, 1}},
        {QTime(11, 30), {0, 1, 0, 1, 0}},
        {QTime(12, 59), {0, 1, 0, 1, 0}},
        {QTime(13, 0), {1, 1, 0, 1, 1}},
        {QTime(14, 59), {1, 1, 0, 1, 1}},
        {QTime(15, 0), {0, 0, 1, 1, 0}},
        {QTime(16, 59), {0, 0, 1, 1, 0}},
        {QTime(17, 0), {0, 1, 0, 1, 0}},
        {QTime(23, 59, 59), {0, 1, 0, 1, 0}},
    };
    MarketClock clock;
    for (const Case &c : cases) {
        // One clock is reused, and each setFixed replaces the previous moment.
        clock.setFixed(china(Friday, c.time));
        EXPECT_EQ(clock.control(), c.expected) << c.time.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(MarketClockControl, WeekendsAndAlwaysOpen)
{
    // At any hour on Saturday or Sunday only preBuySell is set, even at 16:00, where a weekday
    // would set Manage.
    const MarketClock::Control weekend{0, 1, 0, 0, 0};
    for (const QDateTime &moment :
         {china(Saturday, QTime(10, 0)), china(Saturday, QTime(16, 0)), china(Saturday.addDays(1), QTime(14, 0))}) {
        EXPECT_EQ(MarketClock::controlAt(moment), weekend) << moment.toString(Qt::ISODate).toStdString();
    }
    // Always-open gives the same flags as a minute inside a weekday session.
    MarketClock open(MarketClock::Mode::AlwaysOpen);
    EXPECT_EQ(open.control(), (MarketClock::Control{1, 1, 0, 1, 1}));
}

TEST(MarketClockControl, UsesChinaTimeWhateverTheInputOffset)
{
    // 01:30 UTC is 09:30 in China; 07:00 UTC on Friday is 15:00 there.
    EXPECT_EQ(MarketClock::controlAt(QDateTime(Friday, QTime(1, 30), Qt::UTC)).BuySell, 1);
    EXPECT_EQ(MarketClock::controlAt(QDateTime(Friday, QTime(7, 0), Qt::UTC)).Manage, 1);
    // Friday 17:30 UTC is already Saturday in China.
    EXPECT_EQ(MarketClock::controlAt(QDateTime(Friday, QTime(17, 30), Qt::UTC)).JiaoYiRi, 0);
}

TEST(MarketClockParse, AcceptsTheThreeModes)
{
    // 02:00 UTC is 10:00 in China, the moment that every fixed text below names in a different
    // form.
    const QDateTime tenInChina = QDateTime(Friday, QTime(2, 0), Qt::UTC);
    struct Case
    {
        QString text;
        MarketClock::Mode mode;
        QDateTime fixed; // checked for the fixed mode only
    };
    // Mode names ignore case and surrounding blanks. A fixed time with no offset is China time; Z
    // and offsets with or without a colon are converted; milliseconds survive; a bare date means
    // China midnight.
    const Case cases[] = {
        {u"exchange"_s, MarketClock::Mode::Exchange, {}},
        {u" Always-Open "_s, MarketClock::Mode::AlwaysOpen, {}},
        {u"fixed:2026-12-11T10:00:00+08:00"_s, MarketClock::Mode::Fixed, tenInChina},
        {u"fixed:2026-12-11T10:00:00"_s, MarketClock::Mode::Fixed, tenInChina}, // no offset: China time
        {u"fixed:2026-12-11T02:00:00Z"_s, MarketClock::Mode::Fixed, tenInChina},
        {u"fixed:2026-12-11T11:00:00+0900"_s, MarketClock::Mode::Fixed, tenInChina},
        {u"FIXED:2026-12-11T10:00:00.250"_s, MarketClock::Mode::Fixed, tenInChina.addMSecs(250)},
        {u"fixed:2026-12-11"_s, MarketClock::Mode::Fixed, china(Friday, QTime(0, 0))},
    };
    for (const Case &c : cases) {
        const std::optional<MarketClock> clock = MarketClock::parse(c.text);
        ASSERT_TRUE(clock) << c.text.toStdString();
        EXPECT_EQ(clock->mode(), c.mode) << c.text.toStdString();
        if (c.mode == MarketClock::Mode::Fixed) {
            EXPECT_EQ(clock->now(), c.fixed) << c.text.toStdString();
            // Whatever offset the text gave, now returns UTC, and text gives a form that parses
            // back to the same moment.
            EXPECT_EQ(clock->now().timeSpec(), Qt::UTC);
            // The text form reads back to the same moment.
            const std::optional<MarketClock> again = MarketClock::parse(clock->text());
            ASSERT_TRUE(again) << clock->text().toStdString();
            EXPECT_EQ(again->now(), clock->now());
        }
    }
}

TEST(MarketClockParse, RejectsEverythingElse)
{
    // Near-miss names, a missing colon or value, out-of-range months and hours, trailing text, an
    // impossible day of the month and unusual characters are all refused.
    for (const QString &text : {u""_s, u"   "_s, u"exchanges"_s, u"always open"_s, u"fixed"_s, u"fixed:"_s,
                                u"fixed:tomorrow"_s, u"fixed 2026-12-11T10:00:00"_s, u"fixed:2026-13-01T10:00:00"_s,
                                u"fixed:2026-12-11T25:00:00"_s, u"fixed:2026-12-11T10:00:00+08:00junk"_s,
                                u"fixed:2026-02-30"_s, u"fixed:\u00A0\u0000"_s, u"定:2026-12-11T10:00:00"_s}) {
        EXPECT_FALSE(MarketClock::parse(text)) << text.toStdString();
    }
}

TEST(MarketClock, FixedTimeGivesChinaTimeAndTradingDate)
{
    MarketClock clock;
    EXPECT_EQ(clock.mode(), MarketClock::Mode::Exchange);
    // 17:30 UTC on the day before is 01:30 on Friday in China, so the trading date is Friday: it
    // follows the China calendar, not UTC.
    clock.setFixed(QDateTime(Friday.addDays(-1), QTime(17, 30), Qt::UTC)); // Friday 01:30 in China
    EXPECT_EQ(clock.mode(), MarketClock::Mode::Fixed);
    EXPECT_EQ(clock.now(), QDateTime(Friday.addDays(-1), QTime(17, 30), Qt::UTC));
    EXPECT_EQ(clock.chinaNow().offsetFromUtc(), 8 * 3600);
    EXPECT_EQ(clock.chinaNow().time(), QTime(1, 30));
    EXPECT_EQ(clock.tradingDate(), Friday);

    clock.setFixed(QDateTime()); // ignored
    EXPECT_EQ(clock.tradingDate(), Friday);

    // The copy keeps its own fixed moment, so moving the original afterwards does not change it.
    const MarketClock copy = clock;
    clock.setFixed(china(Saturday, QTime(9, 0)));
    EXPECT_EQ(copy.tradingDate(), Friday);
    // On a Saturday the trading date is the Saturday itself, not the Friday before it.
    EXPECT_EQ(clock.tradingDate(), Saturday);
}

TEST(MarketClock, TradingDaysAreWeekdays)
{
    const QDate monday(2026, 12, 14);
    EXPECT_TRUE(MarketClock::isTradingDay(Friday));
    EXPECT_FALSE(MarketClock::isTradingDay(Saturday));
    EXPECT_FALSE(MarketClock::isTradingDay(QDate()));

    struct Case
    {
        QDate day, previous, next;
    };
    // Previous and next skip only weekends: from Saturday or Sunday they land on Friday and
    // Monday, and in the year-boundary case the neighbours are the adjacent days.
    const Case cases[] = {
        {monday, Friday, monday.addDays(1)},
        {Saturday, Friday, monday},
        {Saturday.addDays(1), Friday, monday},
        {Friday, Friday.addDays(-1), monday},
        {QDate(2026, 1, 1), QDate(2025, 12, 31), QDate(2026, 1, 2)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MarketClock::previousTradingDay(c.day), c.previous) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(MarketClock::nextTradingDay(c.day), c.next) << c.day.toString(Qt::ISODate).toStdString();
    }
    // An invalid date gives an invalid date back in both directions.
    EXPECT_FALSE(MarketClock::previousTradingDay(QDate()).isValid());
    EXPECT_FALSE(MarketClock::nextTradingDay(QDate()).isValid());
}
