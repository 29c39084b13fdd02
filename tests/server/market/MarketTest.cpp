/*
 * Tests the simulated market, which takes a seed and a universe of stocks loaded from a CSV file
 * and gives quotes, daily bars and minute points for any moment, the same each time for the same
 * seed. Each stock's closes follow a daily walk that meets the file's closing price on an anchor
 * day and runs both forwards and backwards from it. Within a day, prices move in quarter-second
 * steps and rest at lunch and after the close. problemsOf gathers every rule a single quote must
 * keep, and the sweeps apply it over days, times and sampled stocks. The suite shares one market
 * built once; tests that need their own market, overrides or threads build it themselves.
 */
#include "Market.h"
#include "MarketClock.h"
#include "PriceLimits.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <thread>

using namespace Qt::StringLiterals;
using sim::DailyBar;
using sim::IntradayPoint;
using sim::Market;
using sim::MarketClock;
using sim::PriceLimits;
using sim::Quote;
using sim::Universe;

namespace {

// Builds a moment at the clock's China offset, so test times read as exchange-local times.
QDateTime china(QDate day, QTime time)
{
    return QDateTime(day, time, Qt::OffsetFromUTC, MarketClock::ChinaOffsetSeconds);
}

const QDate Friday(2026, 12, 11);
// The Monday of the same week as Friday.
const QDate Monday(2026, 12, 7);
const QDate LongBefore(2025, 11, 4); // before the anchor: the walk runs backwards there

// True when all N entries are zero, which is the shape of an empty book side and of a suspended
// stock's book.
template <size_t N> bool allZero(const std::array<qint64, N> &values)
{
    return std::all_of(values.begin(), values.end(), [](qint64 v) { return v == 0; });
}

// One side of the book: filled levels first, then empty ones; prices strictly ordered and inside the band;
// volumes whole lots exactly where there is a price.
bool sideIsWellFormed(const std::array<qint64, 5> &prices, const std::array<qint64, 5> &volumes, bool descending,
                      const PriceLimits &band)
{
    // Set at the first empty level, so a priced level after it is a gap. For bids, prices {1000,
    // 999, 0, 0, 0} with volumes {300, 100, 0, 0, 0} pass, while {1000, 0, 999, 0, 0} fails when
    // 999 comes after the gap.
    bool ended = false;
    for (size_t i = 0; i < 5; ++i) {
        if (prices[i] == 0) {
            ended = true;
            if (volumes[i] != 0) {
                return false;
            }
            continue;
        }
        // A priced level needs a price inside the band and a positive volume in whole lots of 100,
        // so a volume of 250 fails.
        if (ended || !band.contains(prices[i]) || volumes[i] <= 0 || volumes[i] % 100 != 0) {
            return false;
        }
        // Bids must fall and asks must rise strictly from level to level; two equal prices fail on
        // either side.
        if (i > 0 && (descending ? prices[i] >= prices[i - 1] : prices[i] <= prices[i - 1])) {
            return false;
        }
    }
    return true;
}

// Everything a client may rely on in one quote; the empty list when all holds.
QStringList problemsOf(const Quote &q, int percent)
{
    QStringList problems;
    const auto check = [&problems](bool ok, const QString &what) {
        if (!ok) {
            problems << what;
        }
    };
    // The band is recomputed from the quote's own previous close and the stock's percent, so the
    // quote's limit prices are checked against an independent figure.
    const PriceLimits band = PriceLimits::of(q.prevCloseFen, percent);
    check(q.prevCloseFen > 0, u"previous close"_s);
    check(q.limitUpFen == band.upFen && q.limitDownFen == band.downFen, u"limit prices"_s);
    check(q.volume >= 0 && q.volume % 100 == 0, u"volume in lots"_s);
    check(q.market == u"SH"_s || q.market == u"SZ"_s || q.market == u"BJ"_s, u"market"_s);
    // A suspended quote stays at the previous close with an empty book and no trading. The check
    // returns early because the session checks below do not apply to it.
    if (q.suspended) {
        check(q.lastFen == q.prevCloseFen, u"suspended last"_s);
        check(allZero(q.bidPriceFen) && allZero(q.askPriceFen) && allZero(q.bidVolume) && allZero(q.askVolume),
              u"suspended book"_s);
        check(q.volume == 0 && q.openFen == 0 && !q.limitUp && !q.limitDown, u"suspended trading"_s);
        return problems;
    }
    check(band.contains(q.lastFen), u"last in band"_s);
    check(q.limitUp == (q.lastFen == band.upFen) && q.limitDown == (q.lastFen == band.downFen), u"limit flags"_s);
    // openFen 0 marks the pre-open state: nothing has traded yet and the last price is still the
    // previous close.
    if (q.openFen == 0) {
        check(q.highFen == 0 && q.lowFen == 0 && q.volume == 0 && q.amountFen == 0, u"nothing before the open"_s);
        check(q.lastFen == q.prevCloseFen, u"pre-open last"_s);
    } else {
        check(q.lowFen <= q.openFen && q.openFen <= q.highFen, u"open within high/low"_s);
        check(q.lowFen <= q.lastFen && q.lastFen <= q.highFen, u"last within high/low"_s);
        check(band.contains(q.lowFen) && band.contains(q.highFen), u"high/low in band"_s);
        if (q.volume > 0) {
            // The amount is the sum of price x volume, so it sits between volume x low and volume x high.
            check(q.amountFen >= q.volume * q.lowFen && q.amountFen <= q.volume * q.highFen, u"amount"_s);
        }
    }
    check(sideIsWellFormed(q.bidPriceFen, q.bidVolume, true, band), u"bids"_s);
    check(sideIsWellFormed(q.askPriceFen, q.askVolume, false, band), u"asks"_s);
    // At limit-up there are no asks and the best bid sits on the up price; limit-down mirrors
    // this. Otherwise ask1 is the last price or one fen above it, so a last price of 1000 allows
    // ask1 of 1000 or 1001, and a positive bid1 lies below ask1.
    if (q.limitUp) {
        check(allZero(q.askPriceFen) && q.bidPriceFen[0] == band.upFen, u"limit-up book"_s);
    } else if (q.limitDown) {
        check(allZero(q.bidPriceFen) && q.askPriceFen[0] == band.downFen, u"limit-down book"_s);
    } else {
        check(q.askPriceFen[0] == q.lastFen || q.askPriceFen[0] == q.lastFen + 1, u"ask1 at last"_s);
        check(q.bidPriceFen[0] > 0 && q.bidPriceFen[0] < q.askPriceFen[0], u"bid1 below ask1"_s);
    }
    return problems;
}

class MarketTest : public ::testing::Test
{
protected:
    // The CSV is loaded and the seed-7 market built once for the whole suite. The pointers are
    // deleted after the last test, the market before the universe it was built from.
    static void SetUpTestSuite()
    {
        s_universe = new Universe(Universe::load(QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv")));
        s_market = new Market(*s_universe, 7);
    }
    static void TearDownTestSuite()
    {
        delete s_market;
        delete s_universe;
    }

    // find is dereferenced unchecked, so only codes known to be in the universe may be passed
    // here.
    static int percentOf(const QString &code) { return sim::limitPercent(*s_universe->find(code)); }

    // Every n-th stock code: enough variety (cheap, dear, 5% and 10% names) at a fraction of the cost.
    static QStringList sampleCodes(int every)
    {
        QStringList codes;
        // Sampling starts at the first stock, so every 37 takes indices 0, 37, 74 and so on.
        for (size_t i = 0; i < s_universe->stocks().size(); i += size_t(every)) {
            codes << s_universe->stocks()[i].code;
        }
        return codes;
    }

    static Quote quoteOf(const QString &code, const QDateTime &at)
    {
        // EXPECT is used rather than ASSERT because ASSERT cannot return from a function that
        // returns a value. A missing quote is reported, and a default Quote lets the caller go on.
        const std::optional<Quote> quote = s_market->quote(code, at);
        EXPECT_TRUE(quote) << code.toStdString();
        return quote.value_or(Quote{});
    }

    static inline Universe *s_universe = nullptr;
    static inline Market *s_market = nullptr;
};

} // namespace

TEST_F(MarketTest, SameSeedSameQuotesOtherSeedOthers)
{
    const Market twin(*s_universe, 7);
    const Market other(*s_universe, 8);
    // One moment inside a session and one before the anchor, so both directions of the walk are
    // compared.
    for (const QDateTime &at : {china(Friday, QTime(10, 17, 33, 500)), china(LongBefore, QTime(14, 2))}) {
        const std::vector<Quote> ours = s_market->quotes(at);
        ASSERT_EQ(ours.size(), s_universe->stocks().size());
        EXPECT_TRUE(ours == twin.quotes(at));
        const std::vector<Quote> theirs = other.quotes(at);
        ASSERT_EQ(theirs.size(), ours.size());
        int differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            differing += ours[i].lastFen != theirs[i].lastFen;
        }
        // More than 90% of last prices must differ under another seed, which rules out a seed that
        // changes only a few stocks.
        EXPECT_GT(differing, int(ours.size()) * 9 / 10);
    }
}

TEST_F(MarketTest, PricesMoveInQuarterSecondStepsAndRestOutsideSessions)
{
    const auto lasts = [](const QDateTime &at) {
        std::vector<qint64> values;
        for (const Quote &q : s_market->quotes(at)) {
            values.push_back(q.lastFen);
        }
        return values;
    };
    const QDateTime ten = china(Friday, QTime(10, 0));
    // 10:00:00.000 and 10:00:00.249 lie in one quarter-second step, so every quote is the same and
    // carries the step's start time. At +250 ms a new step begins, and more than a quarter of the
    // stocks must have moved.
    EXPECT_TRUE(s_market->quotes(ten) == s_market->quotes(ten.addMSecs(249)));
    EXPECT_EQ(quoteOf(u"000001"_s, ten.addMSecs(249)).time, ten);
    const std::vector<qint64> now = lasts(ten);
    const std::vector<qint64> later = lasts(ten.addMSecs(250));
    int moved = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        moved += now[i] != later[i];
    }
    EXPECT_GT(moved, int(now.size()) / 4) << "prices should move a few times a second";

    // Lunch holds the 11:30 prices, which the afternoon starts from.
    EXPECT_EQ(lasts(china(Friday, QTime(12, 0))), lasts(china(Friday, QTime(13, 0))));
    // During lunch the quote's time stays at 11:30.
    EXPECT_EQ(quoteOf(u"000001"_s, china(Friday, QTime(12, 0))).time, china(Friday, QTime(11, 30)));
    // After the close, through the night and over the weekend: Friday's close.
    const std::vector<Quote> close = s_market->quotes(china(Friday, QTime(15, 0)));
    EXPECT_TRUE(close == s_market->quotes(china(Friday, QTime(23, 0))));
    EXPECT_TRUE(close == s_market->quotes(china(Friday.addDays(2), QTime(10, 0))));
    // After the close the quote's time stays at 15:00.
    EXPECT_EQ(close.front().time, china(Friday, QTime(15, 0)));
}

TEST_F(MarketTest, QuotesKeepTheirInvariants)
{
    const QTime times[] = {
        QTime(9, 0),  QTime(9, 30), QTime(9, 30, 0, 750),  QTime(10, 17, 33, 500), QTime(11, 29, 59, 999),
        QTime(12, 0), QTime(13, 0), QTime(14, 31, 7, 250), QTime(14, 59, 59, 900), QTime(15, 0),
        QTime(20, 0)};
    // At most ten problem lines are kept so the failure output stays readable, while the counters
    // still see every quote.
    QStringList problems;
    int limitUp = 0, limitDown = 0, suspended = 0;
    // A Friday, a Monday and a day before the anchor, each at times running from pre-open through
    // the session edges, lunch and the last step to the evening.
    for (const QDate day : {Friday, Monday, LongBefore}) {
        for (const QTime &time : times) {
            const QDateTime at = china(day, time);
            for (const Quote &q : s_market->quotes(at)) {
                limitUp += q.limitUp;
                limitDown += q.limitDown;
                suspended += q.suspended;
                const QStringList found = problemsOf(q, percentOf(q.code));
                if (!found.isEmpty() && problems.size() < 10) {
                    problems << q.code + u" at "_s + at.toString(Qt::ISODateWithMs) + u": "_s + found.join(u", "_s);
                }
            }
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // The sweep must have met every book shape.
    EXPECT_GT(limitUp, 0);
    EXPECT_GT(limitDown, 0);
    EXPECT_GT(suspended, 0);
}

TEST_F(MarketTest, PreviousCloseRollsDaily)
{
    const QStringList codes = sampleCodes(37);
    // Across the anchor, so both directions of the walk meet here.
    QDate day(2026, 2, 10);
    // The day steps by trading days, so the 16 days cross weekends. Monday's previous day is the
    // Friday, whose 15:00 last price must equal Monday's 08:00 previous close, and the 08:00 quote
    // is dated at that close.
    for (int i = 0; i < 16; ++i, day = MarketClock::nextTradingDay(day)) {
        const QDate previous = MarketClock::previousTradingDay(day);
        for (const QString &code : codes) {
            const Quote before = quoteOf(code, china(day, QTime(8, 0)));
            const Quote closed = quoteOf(code, china(previous, QTime(15, 0)));
            ASSERT_EQ(before.prevCloseFen, closed.lastFen)
                << code.toStdString() << " on " << day.toString().toStdString();
            EXPECT_EQ(before.time, china(previous, QTime(15, 0)));
        }
    }
}

TEST_F(MarketTest, AnchorDayClosesAtTheFilePrice)
{
    // 15:30 on the anchor day is after the close. Quotes come in universe order, so the index
    // pairs each quote with its file row.
    const std::vector<Quote> quotes = s_market->quotes(china(Market::anchorDate(), QTime(15, 30)));
    ASSERT_EQ(quotes.size(), s_universe->stocks().size());
    for (size_t i = 0; i < quotes.size(); ++i) {
        ASSERT_EQ(quotes[i].lastFen, s_universe->stocks()[i].lastCloseFen) << quotes[i].code.toStdString();
    }
}

TEST_F(MarketTest, TheDayOnlyMovesForward)
{
    // Walking through a day: totals grow, the range widens, and a limit once reached holds.
    int sealed = 0;
    for (const QString &code : sampleCodes(11)) {
        Quote previous = quoteOf(code, china(Friday, QTime(9, 0)));
        bool atLimit = false;
        // The 397.25 s stride is 1589 quarter-second steps but not a whole number of seconds, so
        // the roughly 50 samples from 09:30 to 15:00, lunch included, land at varied seconds of
        // the minute.
        for (QDateTime at = china(Friday, QTime(9, 30)); at <= china(Friday, QTime(15, 0)); at = at.addMSecs(397'250)) {
            const Quote q = quoteOf(code, at);
            ASSERT_GE(q.volume, previous.volume) << code.toStdString() << at.toString().toStdString();
            ASSERT_GE(q.amountFen, previous.amountFen) << code.toStdString() << at.toString().toStdString();
            // The 09:00 start has openFen 0, so open, high and low are compared only once a sample
            // has opened.
            if (previous.openFen != 0) {
                ASSERT_EQ(q.openFen, previous.openFen);
                ASSERT_GE(q.highFen, previous.highFen);
                ASSERT_LE(q.lowFen, previous.lowFen);
            }
            // Once a sample is at a limit, every later sample must be at a limit too; the check
            // accepts either side.
            if (atLimit) {
                ASSERT_TRUE(q.limitUp || q.limitDown) << code.toStdString() << at.toString().toStdString();
            }
            atLimit = q.limitUp || q.limitDown;
            sealed += atLimit;
            previous = q;
        }
    }
    EXPECT_GT(sealed, 0);
}

TEST_F(MarketTest, LimitsAndSuspensionsHaveRealisticShares)
{
    double limitShare = 0;
    int days = 0;
    int suspended = 0;
    QStringList firstDaySuspended, secondDaySuspended;
    // Fifteen trading days at the close. Each day's share of stocks at a limit must lie between
    // 0.2% and 8% and the mean between 0.7% and 3%, and suspensions must average 0.05% to 0.5% of
    // the stocks per day.
    for (QDate day = QDate(2026, 9, 1); days < 15; day = MarketClock::nextTradingDay(day), ++days) {
        int atLimit = 0;
        const std::vector<Quote> quotes = s_market->quotes(china(day, QTime(15, 0)));
        for (const Quote &q : quotes) {
            atLimit += q.limitUp || q.limitDown;
            suspended += q.suspended;
            // Day 0 fills the first list and every later day fills the second. Only the comparison
            // at days == 1 reads the lists, and at that point the second list holds one day.
            if (q.suspended) {
                (days == 0 ? firstDaySuspended : secondDaySuspended) << q.code;
            }
        }
        const double share = double(atLimit) / double(quotes.size());
        EXPECT_GT(share, 0.002) << day.toString().toStdString();
        EXPECT_LT(share, 0.08) << day.toString().toStdString();
        limitShare += share;
        if (days == 1) {
            EXPECT_NE(firstDaySuspended, secondDaySuspended) << "suspensions should change from day to day";
        }
    }
    EXPECT_GT(limitShare / days, 0.007);
    EXPECT_LT(limitShare / days, 0.03);
    const double suspendedShare = double(suspended) / days / double(s_universe->stocks().size());
    EXPECT_GT(suspendedShare, 0.0005);
    EXPECT_LT(suspendedShare, 0.005);
}

TEST_F(MarketTest, DailyBarsAreTheClosingQuotes)
{
    for (const QString &code : sampleCodes(97)) {
        // Ending on a Saturday gives bars up to Friday: twelve consecutive trading days, oldest
        // first.
        const std::vector<DailyBar> bars = s_market->dailyBars(code, Friday.addDays(1), 12); // Saturday: up to Friday
        ASSERT_EQ(bars.size(), 12u);
        EXPECT_EQ(bars.back().date, Friday);
        for (size_t i = 0; i < bars.size(); ++i) {
            const DailyBar &bar = bars[i];
            ASSERT_TRUE(MarketClock::isTradingDay(bar.date));
            if (i > 0) {
                ASSERT_EQ(bar.date, MarketClock::nextTradingDay(bars[i - 1].date));
            }
            const Quote q = quoteOf(code, china(bar.date, QTime(15, 0)));
            // A suspended day's bar is flat at the last price with no volume or amount. Otherwise
            // it holds the closing quote's open, high, low, last and totals.
            const DailyBar fromQuote =
                q.suspended ? DailyBar{bar.date, q.lastFen, q.lastFen, q.lastFen, q.lastFen, 0, 0}
                            : DailyBar{bar.date, q.openFen, q.highFen, q.lowFen, q.lastFen, q.volume, q.amountFen};
            ASSERT_EQ(bar, fromQuote) << code.toStdString() << " " << bar.date.toString().toStdString();
        }
    }
}

TEST_F(MarketTest, HistoryStaysInsideEachDaysBand)
{
    // A long stretch on both sides of the anchor: every close lies in the band of the one before, and every
    // bar is internally consistent.
    int suspendedDays = 0;
    for (const QString &code : sampleCodes(53)) {
        const int percent = percentOf(code);
        // 200 trading days ending 100 calendar days after the anchor reach well before it, so both
        // sides of the walk are covered.
        const std::vector<DailyBar> bars = s_market->dailyBars(code, Market::anchorDate().addDays(100), 200);
        ASSERT_EQ(bars.size(), 200u);
        for (size_t i = 1; i < bars.size(); ++i) {
            const DailyBar &bar = bars[i];
            // Each bar's close, high and low must fit the band built from the previous bar's
            // close.
            const PriceLimits band = PriceLimits::of(bars[i - 1].closeFen, percent);
            ASSERT_TRUE(band.contains(bar.closeFen) && band.contains(bar.highFen) && band.contains(bar.lowFen))
                << code.toStdString() << " " << bar.date.toString().toStdString();
            ASSERT_TRUE(bar.lowFen <= std::min(bar.openFen, bar.closeFen) &&
                        std::max(bar.openFen, bar.closeFen) <= bar.highFen);
            ASSERT_EQ(bar.volume % 100, 0);
            // Zero volume marks a suspended day, whose bar is flat at the previous close.
            if (bar.volume == 0) {
                ++suspendedDays;
                EXPECT_EQ(bar.closeFen, bars[i - 1].closeFen);
                EXPECT_EQ(bar.highFen, bar.lowFen);
            }
        }
    }
    EXPECT_GT(suspendedDays, 0);
}

TEST_F(MarketTest, DailyBarsAsOfAMomentEndWithTheRunningDay)
{
    const QString code = u"600519"_s;
    const QDateTime morning = china(Friday, QTime(10, 30));
    const Quote now = quoteOf(code, morning);
    // With a moment given, the bars end on the moment's day even though the end date is 30 days
    // later. The last bar is built from the live 10:30 quote, and the bar before it closes at that
    // quote's previous close.
    std::vector<DailyBar> bars = s_market->dailyBars(code, Friday.addDays(30), 5, morning);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars.back(),
              (DailyBar{Friday, now.openFen, now.highFen, now.lowFen, now.lastFen, now.volume, now.amountFen}));
    EXPECT_EQ(bars[3].closeFen, now.prevCloseFen);

    // Before the open today has no bar yet; history before today is complete.
    bars = s_market->dailyBars(code, Friday, 5, china(Friday, QTime(9, 0)));
    ASSERT_EQ(bars.size(), 5u);
    // The last of the five is Thursday's, the same bar that a plain query ending on Thursday
    // gives.
    EXPECT_EQ(bars.back(), s_market->dailyBars(code, Friday.addDays(-1), 1).back());
}

TEST_F(MarketTest, IntradayHasOnePointPerMinuteSoFar)
{
    const QString code = u"000001"_s;
    struct Case
    {
        QDateTime at;
        size_t points;
        QTime lastTime;
    };
    // One point per minute that has begun: 09:30 gives 1 and 10:30:10 gives 61 (09:30 to 10:30).
    // Lunch holds 120 points ending at 11:29, 13:00 adds its own, and from 14:59 on the count
    // stays at 240 through the close and into the next day.
    const Case cases[] = {
        {china(Friday, QTime(9, 29)), 0, {}},
        {china(Friday, QTime(9, 30)), 1, QTime(9, 30)},
        {china(Friday, QTime(10, 30, 10)), 61, QTime(10, 30)},
        {china(Friday, QTime(12, 0)), 120, QTime(11, 29)},
        {china(Friday, QTime(13, 0)), 121, QTime(13, 0)},
        {china(Friday, QTime(14, 59, 59, 999)), 240, QTime(14, 59)},
        {china(Friday, QTime(15, 0)), 240, QTime(14, 59)},
        {china(Friday.addDays(1), QTime(10, 0)), 240, QTime(14, 59)},
    };
    for (const Case &c : cases) {
        const std::vector<IntradayPoint> points = s_market->intraday(code, c.at);
        const std::string where = c.at.toString(Qt::ISODateWithMs).toStdString();
        ASSERT_EQ(points.size(), c.points) << where;
        if (points.empty()) {
            continue;
        }
        EXPECT_EQ(points.back().time.time(), c.lastTime) << where;
        const Quote q = quoteOf(code, c.at);
        // The last point follows the quote at that moment, with the same price and the same
        // running volume and amount.
        EXPECT_EQ(points.back().priceFen, q.lastFen) << where;
        EXPECT_EQ(points.back().volume, q.volume) << where;
        EXPECT_EQ(points.back().amountFen, q.amountFen) << where;
        for (size_t i = 1; i < points.size(); ++i) {
            ASSERT_GT(points[i].time, points[i - 1].time);
            ASSERT_GE(points[i].volume, points[i - 1].volume);
        }
    }
    // A finished minute's point is the price as the next minute begins.
    const std::vector<IntradayPoint> points = s_market->intraday(code, china(Friday, QTime(14, 0)));
    // At 14:00 there are 181 points. Index 119 is the 11:29 minute, whose price must equal the
    // 13:00 quote, which is the price held through lunch.
    for (const int minute : {0, 45, 119}) {
        const QDateTime next = points[size_t(minute) + 1].time;
        EXPECT_EQ(points[size_t(minute)].priceFen, quoteOf(code, next).lastFen) << minute;
    }
}

TEST_F(MarketTest, BadInputGivesNothingAndNeverCrashes)
{
    const QDateTime at = china(Friday, QTime(10, 0));
    // An unknown or empty code, an invalid moment, and moments far outside the walk's range all
    // give no quote.
    EXPECT_FALSE(s_market->quote(u"999999"_s, at));
    EXPECT_FALSE(s_market->quote(QString(), at));
    EXPECT_FALSE(s_market->quote(u"000001"_s, QDateTime()));
    EXPECT_FALSE(s_market->quote(u"000001"_s, china(QDate(2200, 1, 5), QTime(10, 0))));
    EXPECT_FALSE(s_market->quote(u"000001"_s, china(QDate(1900, 1, 5), QTime(10, 0))));
    EXPECT_TRUE(s_market->quotes(QDateTime()).empty());
    EXPECT_TRUE(s_market->intraday(u"999999"_s, at).empty());
    EXPECT_TRUE(s_market->intraday(u"000001"_s, QDateTime()).empty());
    EXPECT_TRUE(s_market->dailyBars(u"999999"_s, Friday, 5).empty());
    EXPECT_TRUE(s_market->dailyBars(u"000001"_s, QDate(), 5).empty());
    EXPECT_TRUE(s_market->dailyBars(u"000001"_s, Friday, 0).empty());
    EXPECT_TRUE(s_market->dailyBars(u"000001"_s, Friday, -3).empty());
    // A far-future end date gives either nothing or bars that end before it.
    EXPECT_TRUE(s_market->dailyBars(u"000001"_s, QDate(2300, 1, 1), 5).empty() ||
                s_market->dailyBars(u"000001"_s, QDate(2300, 1, 1), 5).back().date < QDate(2300, 1, 1));
    // A huge count stops at the oldest supported day.
    const std::vector<DailyBar> all = s_market->dailyBars(u"000001"_s, Market::anchorDate(), INT_MAX);
    // MaxDays + 1 bars: the anchor's own bar plus MaxDays behind it.
    EXPECT_EQ(all.size(), size_t(sim::DailyWalk::MaxDays + 1));

    // An empty universe gives empty results rather than failing.
    const Market empty(Universe(), 1);
    EXPECT_TRUE(empty.quotes(at).empty());
    EXPECT_FALSE(empty.quote(u"000001"_s, at));
}

TEST(MarketOverride, PinsAndReleasesQuotes)
{
    const Universe universe = Universe::load(QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv"));
    Market market(universe, 7);
    const QString code = u"000001"_s;
    const QDateTime at = china(Friday, QTime(10, 30));
    const Quote natural = *market.quote(code, at);
    // The band is taken from the natural quote's own limit prices, up price first.
    const PriceLimits band{natural.limitUpFen, natural.limitDownFen};

    struct Case
    {
        const char *what;
        Market::Override pin;
        qint64 last;
        bool suspended, limitUp, limitDown;
    };
    // Suspension wins over both a price and a limit flag. A pinned price outside the band is
    // clamped to the nearer limit and sets that limit's flag, so up + 500 gives the up price and
    // limit-up, and 1 fen gives the down price and limit-down.
    const Case cases[] = {
        {"limit up", {std::nullopt, false, true, false}, band.upFen, false, true, false},
        {"limit down", {std::nullopt, false, false, true}, band.downFen, false, false, true},
        {"suspended", {std::nullopt, true, false, false}, natural.prevCloseFen, true, false, false},
        {"suspension wins", {band.upFen, true, true, false}, natural.prevCloseFen, true, false, false},
        {"last inside the band",
         {natural.prevCloseFen + 3, false, false, false},
         natural.prevCloseFen + 3,
         false,
         false,
         false},
        {"last above the band", {band.upFen + 500, false, false, false}, band.upFen, false, true, false},
        {"last below the band", {1, false, false, false}, band.downFen, false, false, true},
    };
    for (const Case &c : cases) {
        market.setOverride(code, c.pin);
        const Quote q = *market.quote(code, at);
        EXPECT_EQ(q.lastFen, c.last) << c.what;
        EXPECT_EQ(q.suspended, c.suspended) << c.what;
        EXPECT_EQ(q.limitUp, c.limitUp) << c.what;
        EXPECT_EQ(q.limitDown, c.limitDown) << c.what;
        EXPECT_EQ(q.prevCloseFen, natural.prevCloseFen) << c.what;
        const QStringList problems = problemsOf(q, sim::limitPercent(*universe.find(code)));
        EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join(u", "_s).toStdString();
        // Unless the stock is suspended, an override leaves the traded volume as it was and the
        // latest intraday point shows the pinned price; a suspended stock has no intraday points.
        if (!c.suspended) {
            EXPECT_EQ(q.volume, natural.volume) << c.what;
            EXPECT_EQ(market.intraday(code, at).back().priceFen, c.last) << c.what;
        } else {
            EXPECT_TRUE(market.intraday(code, at).empty()) << c.what;
        }
        // Other stocks are untouched.
        EXPECT_EQ(*market.quote(u"600519"_s, at), *Market(universe, 7).quote(u"600519"_s, at)) << c.what;
    }

    // Before the open a pinned price shows, but nothing has traded.
    market.setOverride(code, {natural.prevCloseFen + 5});
    // Only the price is pinned here; the flags keep their defaults.
    const Quote early = *market.quote(code, china(Friday, QTime(9, 0)));
    EXPECT_EQ(early.lastFen, natural.prevCloseFen + 5);
    EXPECT_EQ(early.openFen, 0);
    EXPECT_EQ(early.volume, 0);

    market.clearOverride(code);
    // Clearing the override gives back exactly the natural quote, so the override left nothing
    // behind.
    EXPECT_EQ(*market.quote(code, at), natural);

    // An override for an unknown code is dropped, and the code still has no quote.
    market.setOverride(u"999999"_s, {std::nullopt, true}); // ignored
    EXPECT_FALSE(market.quote(u"999999"_s, at));
    market.setOverride(code, {std::nullopt, true});
    market.clearOverrides();
    EXPECT_EQ(*market.quote(code, at), natural);
}

TEST(MarketThreads, ConcurrentFirstUseGivesTheSameAnswers)
{
    // Each thread is first to ask for its own days, so the cached walk grows from several threads at once.
    const Universe universe = Universe::load(QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv"));
    const QDateTime moments[] = {china(QDate(2026, 6, 3), QTime(10, 0)), china(QDate(2027, 1, 6), QTime(14, 0)),
                                 china(QDate(2025, 9, 9), QTime(9, 45)), china(QDate(2026, 12, 11), QTime(13, 30))};
    // A new market whose walk no thread has used yet; the moments lie on both sides of the anchor.
    const Market shared(universe, 99);
    std::vector<std::vector<Quote>> concurrent(std::size(moments));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(moments); ++i) {
        // Each thread writes only its own slot, so the result vector needs no lock, and all
        // threads are joined before the results are read.
        threads.emplace_back([&, i] { concurrent[i] = shared.quotes(moments[i]); });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    // Compared with a market of the same seed that is used from one thread only.
    const Market alone(universe, 99);
    for (size_t i = 0; i < std::size(moments); ++i) {
        EXPECT_TRUE(concurrent[i] == alone.quotes(moments[i])) << i;
    }
}
