// The quotes pages and their JSON, through handle() with crafted requests, checked against the fixture's
// market at its fixed clock.
#include "QuotePages.h"
#include "EngineFixture.h"
#include "Formatting.h"
#include "SessionTime.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class QuotePagesTest : public EngineFixture
{
protected:
    // Unless m_kept is set, each request goes to a new QuotePages built with m_webDir as it
    // stands. A test can therefore change m_webDir or the clock between calls, and only tests that
    // set m_kept see state carried from one request to the next.
    Page get(const QString &path, const QMap<QString, QString> &query = {}, const QString &method = u"GET"_s)
    {
        sim::QuotePages fresh(*m_world, m_webDir);
        return serve(m_kept ? *m_kept : fresh, method, path, query);
    }

    QJsonObject json(const QString &path, const QMap<QString, QString> &query = {})
    {
        // Records a failure on any status other than 200 or a non-JSON content type. A body that
        // fails to parse gives an empty object, so every later lookup reads as undefined, i.e. 0,
        // false or "".
        const Page page = get(path, query);
        EXPECT_EQ(page.status, 200) << path.toStdString();
        EXPECT_TRUE(page.contentType.startsWith(u"application/json"_s));
        return QJsonDocument::fromJson(page.body.toUtf8()).object();
    }

    sim::Quote quoteOf(const QString &code) const
    {
        const std::optional<sim::Quote> quote = m_market->quote(code, m_clock->now());
        EXPECT_TRUE(quote.has_value()) << code.toStdString();
        return quote.value_or(sim::Quote{});
    }

    // Reads an integer field of a JSON object; a missing key reads as 0.
    static qint64 fen(const QJsonValue &value, const QString &key) { return value.toObject().value(key).toInteger(); }

    /// The composite index over the whole market at `at`, recomputed from its quotes.
    qint64 compositeAt(const QDateTime &at) const
    {
        // Recomputes the indices directly from the market's quotes at `at`; front() is the
        // composite index, the first of the three the overview lists. This gives an independent
        // value to compare the series against.
        return sim::QuotePages::indices(m_market->quotes(at), *m_universe).front().value;
    }

    /// The overview's intraday series as {time, value} pairs.
    QList<std::pair<QString, qint64>> series(const QJsonObject &intraday) const
    {
        QList<std::pair<QString, qint64>> points;
        // Keeps the order of the JSON array, so index i is the i-th session minute counted from
        // 09:30.
        for (const QJsonValue &point : intraday.value(u"points"_s).toArray()) {
            points.append({point.toObject().value(u"time"_s).toString(), fen(point, u"value"_s)});
        }
        return points;
    }

    QString m_webDir = u"/nonexistent/web"_s;
    /// Set: every request goes to this one handler, so its cached series carries over.
    std::unique_ptr<sim::QuotePages> m_kept;
};

TEST_F(QuotePagesTest, StockJsonCarriesTheMarketsQuoteBookAndHistory)
{
    sim::Market::Override limit;
    limit.limitUp = true;
    // Forcing limit-up on 000001 before any read means quoteOf and the JSON both see the override,
    // so the limitUp field is checked with a true value and not only a false one.
    m_market->setOverride(u"000001"_s, limit);
    for (const QString &code : {u"600000"_s, u"000001"_s}) {
        const sim::Quote quote = quoteOf(code);
        const QJsonObject s = json(u"/quote/api/"_s + code);
        const std::string where = code.toStdString();
        EXPECT_EQ(s.value(u"name"_s).toString(), quote.name) << where;
        EXPECT_EQ(s.value(u"lastFen"_s).toInteger(), quote.lastFen) << where;
        EXPECT_EQ(s.value(u"prevCloseFen"_s).toInteger(), quote.prevCloseFen) << where;
        EXPECT_EQ(s.value(u"openFen"_s).toInteger(), quote.openFen) << where;
        EXPECT_EQ(s.value(u"highFen"_s).toInteger(), quote.highFen) << where;
        EXPECT_EQ(s.value(u"lowFen"_s).toInteger(), quote.lowFen) << where;
        EXPECT_EQ(s.value(u"volume"_s).toInteger(), quote.volume) << where;
        EXPECT_EQ(s.value(u"amountFen"_s).toInteger(), quote.amountFen) << where;
        EXPECT_EQ(s.value(u"limitUp"_s).toBool(), quote.limitUp) << where;
        const QJsonArray bids = s.value(u"bids"_s).toArray();
        const QJsonArray asks = s.value(u"asks"_s).toArray();
        ASSERT_EQ(bids.size(), 5);
        ASSERT_EQ(asks.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(fen(bids[i], u"priceFen"_s), quote.bidPriceFen[size_t(i)]) << where << " bid " << i;
            EXPECT_EQ(fen(bids[i], u"volume"_s), quote.bidVolume[size_t(i)]) << where << " bid " << i;
            EXPECT_EQ(fen(asks[i], u"priceFen"_s), quote.askPriceFen[size_t(i)]) << where << " ask " << i;
            EXPECT_EQ(fen(asks[i], u"volume"_s), quote.askVolume[size_t(i)]) << where << " ask " << i;
        }

        // Half an hour into the day: 09:30 .. 09:59 (the running minute's price is the last price).
        const QJsonArray minutes = s.value(u"intraday"_s).toArray();
        // At the fixture's 10:00 this is 31 points: the 30 finished minutes 09:30 to 09:59 plus
        // the running minute.
        ASSERT_EQ(minutes.size(), 31) << where;
        EXPECT_EQ(minutes.first().toObject().value(u"time"_s).toString(), u"09:30"_s);
        EXPECT_EQ(fen(minutes.last(), u"priceFen"_s), quote.lastFen) << where;
        // The last point's volume equals the quote's volume for the whole day.
        EXPECT_EQ(fen(minutes.last(), u"volume"_s), quote.volume) << where;

        // About a year of daily bars, oldest first, ending with today's bar as it stands now.
        const QJsonArray daily = s.value(u"daily"_s).toArray();
        // Without a days parameter, exactly DefaultDays bars are returned.
        ASSERT_EQ(daily.size(), sim::QuotePages::DefaultDays) << where;
        const QJsonObject today = daily.last().toObject();
        EXPECT_EQ(today.value(u"date"_s).toString(), u"2026-12-09"_s);
        EXPECT_EQ(today.value(u"closeFen"_s).toInteger(), quote.lastFen) << where;
        EXPECT_EQ(today.value(u"volume"_s).toInteger(), quote.volume) << where;
        const QDate first = QDate::fromString(daily.first().toObject().value(u"date"_s).toString(), Qt::ISODate);
        // The first bar falls before 2026-01-01, so the history reaches back roughly a year from
        // the fixture's 2026-12-09.
        EXPECT_LT(first, QDate(2026, 1, 1)) << where;
        for (qsizetype i = 1; i < daily.size(); ++i) {
            // ISO date strings sort in date order, so strictly increasing strings mean oldest
            // first with no day repeated.
            EXPECT_LT(daily[i - 1].toObject().value(u"date"_s).toString(),
                      daily[i].toObject().value(u"date"_s).toString());
        }
    }
    EXPECT_TRUE(json(u"/quote/api/000001"_s).value(u"limitUp"_s).toBool());
}

TEST_F(QuotePagesTest, DaysParameterIsClampedAndUnreadableMeansTheDefault)
{
    // Each case pairs a days value with the expected bar count: 0 and negatives give none, text
    // that does not read as a number gives DefaultDays, and an over-large number is capped at
    // MaxDays. "999999999999" is treated like unreadable text rather than capped.
    const struct
    {
        QString days;
        qsizetype bars;
    } cases[] = {
        {u"5"_s, 5},
        {u"0"_s, 0},
        {u"-3"_s, 0},
        {u"abc"_s, sim::QuotePages::DefaultDays},
        {u"999999999999"_s, sim::QuotePages::DefaultDays},
        {u"100000"_s, sim::QuotePages::MaxDays},
    };
    for (const auto &c : cases) {
        const QJsonObject s = json(u"/quote/api/600000"_s, {{u"days"_s, c.days}});
        EXPECT_EQ(s.value(u"daily"_s).toArray().size(), c.bars) << c.days.toStdString();
    }
}

TEST_F(QuotePagesTest, StockPageShowsNameLastPriceAndBook)
{
    const sim::Quote quote = quoteOf(u"600000"_s);
    const Page page = get(u"/quote/600000"_s);
    ASSERT_TRUE(page.handled);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.contentType.startsWith(u"text/html"_s));
    EXPECT_TRUE(page.body.contains(u"<span class=\"title\">"_s + quote.name + u"</span>"_s));
    EXPECT_TRUE(page.body.contains(u"id=\"last\""_s));
    EXPECT_TRUE(page.body.contains(sim::Formatting::fenText(quote.lastFen) + u"</span>"_s));
    EXPECT_TRUE(page.body.contains(u">"_s + sim::Formatting::fenText(quote.askPriceFen[0]) + u"</span>"_s));
    EXPECT_TRUE(page.body.contains(u">"_s + sim::Formatting::fenText(quote.bidPriceFen[4]) + u"</span>"_s));
    EXPECT_TRUE(page.body.contains(u"卖五"_s));
    EXPECT_TRUE(page.body.contains(u"买一"_s));
    EXPECT_TRUE(page.body.contains(u"<script src=\"/static/echarts.min.js\">"_s));
}

TEST_F(QuotePagesTest, UnknownCodesGetANoSuchStockPageNotATrace)
{
    // Each bad code is paired with how the page must echo it: markup escaped as entities, and a
    // 40-character code cut to its first 24 characters followed by an ellipsis. Each must give a
    // handled 404 page, not a failure.
    const struct
    {
        QString code;
        QString shown;
    } cases[] = {
        {u"999999"_s, u"999999"_s},
        {u"60000"_s, u"60000"_s},
        {u"6000000"_s, u"6000000"_s},
        {u"abcdef"_s, u"abcdef"_s},
        {u"600000/x"_s, u"600000/x"_s},
        {u"<script>1</script>"_s, u"&lt;script&gt;1&lt;/script&gt;"_s},
        {QString(40, u'9'), QString(24, u'9') + u"…"_s},
    };
    for (const auto &c : cases) {
        const std::string where = c.code.toStdString();
        const Page page = get(u"/quote/"_s + c.code);
        EXPECT_TRUE(page.handled) << where;
        EXPECT_EQ(page.status, 404) << where;
        EXPECT_TRUE(page.contentType.startsWith(u"text/html"_s)) << where;
        EXPECT_TRUE(page.body.contains(u"没有这只股票："_s + c.shown)) << where;
        EXPECT_FALSE(page.body.contains(u"<script>1"_s)) << where;

        const Page api = get(u"/quote/api/"_s + c.code);
        EXPECT_EQ(api.status, 404) << where;
        // The API answers the same codes with a 404 whose JSON "error" string starts with the same
        // no-such-stock text.
        const QString error = QJsonDocument::fromJson(api.body.toUtf8()).object().value(u"error"_s).toString();
        EXPECT_TRUE(error.startsWith(u"没有这只股票："_s)) << where;
    }
}

TEST_F(QuotePagesTest, OverviewListsAreSortedAndNothingLeftOffBeatsThem)
{
    const QJsonObject o = json(u"/quote/api/overview"_s);
    std::vector<sim::Quote> traded;
    int up = 0;
    for (const sim::Quote &quote : m_market->quotes(m_clock->now())) {
        if (!quote.suspended && quote.volume > 0) {
            traded.push_back(quote);
            up += quote.lastFen > quote.prevCloseFen ? 1 : 0;
        }
    }
    // More than 100 traded stocks are required so that a top ten leaves a real remainder for the
    // "nothing left off beats them" checks.
    ASSERT_GT(traded.size(), 100u);
    EXPECT_EQ(o.value(u"up"_s).toInt(), up);

    // change(a) > change(b), exactly.
    auto rises = [](const sim::Quote &a, const sim::Quote &b) {
        // Compares two changes exactly by cross-multiplying in __int128, so products of fen values
        // cannot overflow 64 bits. For example, a rising 30 on 1000 (3%) and b rising 50 on 2000
        // (2.5%) give 30*2000 = 60000 > 50*1000 = 50000, so a rises more. This assumes positive
        // previous closes.
        return __int128(a.lastFen - a.prevCloseFen) * b.prevCloseFen >
               __int128(b.lastFen - b.prevCloseFen) * a.prevCloseFen;
    };
    const struct
    {
        QString list;
        // True when the first quote must appear ahead of the second; losers reverse the gainers'
        // rule, and the active list goes by the day's amount.
        std::function<bool(const sim::Quote &, const sim::Quote &)> strictlyBefore;
    } lists[] = {
        {u"gainers"_s, rises},
        {u"losers"_s, [&](const sim::Quote &a, const sim::Quote &b) { return rises(b, a); }},
        {u"active"_s, [](const sim::Quote &a, const sim::Quote &b) { return a.amountFen > b.amountFen; }},
    };
    for (const auto &l : lists) {
        const std::string where = l.list.toStdString();
        const QJsonArray rows = o.value(l.list).toArray();
        // Exactly ten rows per list. Each listed figure must match the market's quote for that
        // code.
        ASSERT_EQ(rows.size(), 10) << where;
        QSet<QString> listed;
        std::vector<sim::Quote> quotes;
        for (const QJsonValue &row : rows) {
            const sim::Quote quote = quoteOf(row.toObject().value(u"code"_s).toString());
            EXPECT_EQ(fen(row, u"lastFen"_s), quote.lastFen) << where;
            EXPECT_EQ(fen(row, u"amountFen"_s), quote.amountFen) << where;
            if (!quotes.empty()) {
                // No row may belong strictly ahead of the row before it; ties may appear in either
                // order.
                EXPECT_FALSE(l.strictlyBefore(quote, quotes.back())) << where << " " << quote.code.toStdString();
            }
            quotes.push_back(quote);
            listed.insert(quote.code);
        }
        for (const sim::Quote &quote : traded) {
            if (!listed.contains(quote.code)) {
                // No traded stock left off the list may belong strictly ahead of the list's last
                // row.
                EXPECT_FALSE(l.strictlyBefore(quote, quotes.back())) << where << " " << quote.code.toStdString();
            }
        }
    }

    // The page lists the same stocks, each linking to its own page.
    const Page page = get(u"/quote/"_s);
    EXPECT_EQ(page.status, 200);
    for (const QString &list : {u"gainers"_s, u"losers"_s, u"active"_s}) {
        for (const QJsonValue &row : o.value(list).toArray()) {
            const QString code = row.toObject().value(u"code"_s).toString();
            EXPECT_TRUE(page.body.contains(u"<a href=\"/quote/"_s + code + u"\">"_s)) << code.toStdString();
        }
    }
}

TEST_F(QuotePagesTest, IndicesStandAtOneThousandAtTheAnchorClose)
{
    // On the anchor day's close every stock is at the universe file's price.
    m_clock->setFixed(QDateTime(sim::Market::anchorDate(), QTime(15, 30), QTimeZone(8 * 3600)));
    const QJsonArray indices = json(u"/quote/api/overview"_s).value(u"indices"_s).toArray();
    ASSERT_EQ(indices.size(), 3);
    const QStringList names = {u"明沼综指"_s, u"沪市指数"_s, u"深市指数"_s};
    int members = 0;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        const QJsonObject index = indices[i].toObject();
        EXPECT_EQ(index.value(u"name"_s).toString(), names[i]);
        // 100'000 in the index's integer units, which the page shows with two decimals as 1000.00.
        EXPECT_EQ(index.value(u"value"_s).toInteger(), 100'000) << i;
        // The previous value, taken before the anchor close, is not at the base.
        EXPECT_NE(index.value(u"previous"_s).toInteger(), 100'000) << i;
        // Sums the members of the two exchange indices only, skipping the composite at index 0.
        members += i > 0 ? index.value(u"members"_s).toInt() : 0;
    }
    EXPECT_EQ(indices[0].toObject().value(u"members"_s).toInt(), m_universe->size());
    // The composite covers the whole universe; together the exchange indices cover no more than
    // that, and each has at least one member.
    EXPECT_LE(members, m_universe->size());
    EXPECT_GT(indices[1].toObject().value(u"members"_s).toInt(), 0);
    EXPECT_GT(indices[2].toObject().value(u"members"_s).toInt(), 0);

    // Later the index moves with the prices; the page shows it with two decimals.
    m_clock->setFixed(tradingMorning());
    const QJsonObject later = json(u"/quote/api/overview"_s).value(u"indices"_s).toArray().first().toObject();
    EXPECT_NE(later.value(u"value"_s).toInteger(), 100'000);
    // The page shows the composite through fenText, i.e. the integer value with two decimals.
    EXPECT_TRUE(get(u"/quote/"_s).body.contains(sim::Formatting::fenText(later.value(u"value"_s).toInteger())));
}

TEST_F(QuotePagesTest, ChartLibraryIsServedFromTheWebFolderOrReportedMissing)
{
    // With m_webDir pointing at a folder that does not exist, the library answers 404.
    EXPECT_EQ(get(u"/static/echarts.min.js"_s).status, 404);
    // Without the library the stock page still carries every figure.
    EXPECT_TRUE(get(u"/quote/600000"_s).body.contains(sim::Formatting::fenText(quoteOf(u"600000"_s).lastFen)));

    QTemporaryDir web;
    ASSERT_TRUE(web.isValid());
    // Builds the path the handler looks in under the web folder,
    // node_modules/echarts/dist/echarts.min.js.
    ASSERT_TRUE(QDir().mkpath(web.filePath(u"node_modules/echarts/dist"_s)));
    QFile library(web.filePath(u"node_modules/echarts/dist/echarts.min.js"_s));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write("var echarts = {};");
    library.close();
    // m_kept is unset, so the next get() builds a new handler with this folder; served is the
    // file's bytes, unchanged, as JavaScript.
    m_webDir = web.path();
    const Page served = get(u"/static/echarts.min.js"_s);
    EXPECT_EQ(served.status, 200);
    EXPECT_TRUE(served.contentType.startsWith(u"text/javascript"_s));
    EXPECT_EQ(served.body, u"var echarts = {};"_s);
}

TEST_F(QuotePagesTest, RoutesMethodsAndOtherPaths)
{
    EXPECT_FALSE(get(u"/"_s).handled);
    EXPECT_FALSE(get(u"/quotes"_s).handled);
    // Only this one static file belongs to these pages; any other /static/ path is left unhandled.
    EXPECT_FALSE(get(u"/static/other.js"_s).handled);
    const Page bare = get(u"/quote"_s);
    // "/quote" without a slash redirects to the overview at "/quote/".
    EXPECT_EQ(bare.status, 302);
    EXPECT_EQ(bare.location, u"/quote/"_s);
    EXPECT_EQ(get(u"/quote/600000"_s, {}, u"POST"_s).status, 405);
    // HEAD is accepted like GET, while POST is refused with 405.
    EXPECT_EQ(get(u"/quote/600000"_s, {}, u"HEAD"_s).status, 200);
}

TEST_F(QuotePagesTest, DateWithoutPricesShowsNoQuotesInsteadOfFailing)
{
    // A date far past the simulated prices: the pages must degrade to no-quote and empty-data text
    // with 200 rather than fail.
    m_clock->setFixed(QDateTime(QDate(2200, 1, 5), QTime(10, 0), QTimeZone(8 * 3600)));
    const Page page = get(u"/quote/600000"_s);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(u"暂无行情"_s));
    EXPECT_EQ(json(u"/quote/api/600000"_s).value(u"daily"_s).toArray().size(), 0);
    const QJsonObject o = json(u"/quote/api/overview"_s);
    EXPECT_EQ(o.value(u"state"_s).toString(), u"无行情"_s);
    EXPECT_TRUE(o.value(u"gainers"_s).toArray().isEmpty());
    EXPECT_TRUE(o.value(u"intraday"_s).toObject().value(u"points"_s).toArray().isEmpty());
    const QString overview = get(u"/quote/"_s).body;
    EXPECT_TRUE(overview.contains(u"暂无数据"_s));
    EXPECT_TRUE(overview.contains(u"<p id=\"trendEmpty\" class=\"muted\">暂无分时数据</p>"_s));
}

TEST_F(QuotePagesTest, OverviewSeriesHasOnePointPerMinuteMatchingTheIndexThen)
{
    // A kept handler makes every request below share one QuotePages, so its cached intraday series
    // carries from one clock setting to the next.
    m_kept = std::make_unique<sim::QuotePages>(*m_world, m_webDir);
    const QDate today = tradingMorning().date();
    // A finished minute's price is the one it ended at, which is what quotes show as the next minute begins.
    auto minuteEnd = [&](QDate day, int minute) { return sim::SessionTime::moment(day, minute + 1); };

    // 10:00 on the fixture's day: 09:30 .. 09:59 finished and the running minute 10:00 at the clock.
    QJsonObject o = json(u"/quote/api/overview"_s);
    QJsonObject intraday = o.value(u"intraday"_s).toObject();
    const QJsonObject composite = o.value(u"indices"_s).toArray().first().toObject();
    QList<std::pair<QString, qint64>> points = series(intraday);
    // 30 finished minutes, 09:30 to 09:59, plus the running 10:00.
    ASSERT_EQ(points.size(), 31);
    EXPECT_EQ(intraday.value(u"day"_s).toString(), u"2026-12-09"_s);
    EXPECT_EQ(intraday.value(u"previous"_s).toInteger(), composite.value(u"previous"_s).toInteger());
    EXPECT_EQ(points.first().first, u"09:30"_s);
    // Point 17 is 17 minutes after 09:30, i.e. 09:47.
    EXPECT_EQ(points[17].first, u"09:47"_s);
    EXPECT_EQ(points.last().first, u"10:00"_s);
    EXPECT_EQ(points.last().second, composite.value(u"value"_s).toInteger());
    for (int minute : {0, 17, 29}) {
        // Each finished minute must equal the composite recomputed at its end, e.g. minute 0
        // (09:30) at SessionTime::moment(today, 1).
        EXPECT_EQ(points[minute].second, compositeAt(minuteEnd(today, minute))) << minute;
    }

    // Later the same handler extends its series, across lunch; earlier again it gives the prefix.
    m_clock->setFixed(QDateTime(today, QTime(13, 5, 30), QTimeZone(8 * 3600)));
    points = series(json(u"/quote/api/overview"_s).value(u"intraday"_s).toObject());
    // At 13:05:30 the series holds the 120 morning minutes 09:30 to 11:29 (points 0 to 119), the
    // finished 13:00 to 13:04 (120 to 124) and the running 13:05 (125): 126 points.
    ASSERT_EQ(points.size(), 126);
    EXPECT_EQ(points[119].first, u"11:29"_s);
    EXPECT_EQ(points[120].first, u"13:00"_s);
    for (int minute : {45, 119, 124}) {
        EXPECT_EQ(points[minute].second, compositeAt(minuteEnd(today, minute))) << minute;
    }
    // The running minute's point is the composite at the clock's own moment, not at a minute end.
    EXPECT_EQ(points.last().second, compositeAt(m_clock->now()));
    m_clock->setFixed(QDateTime(today, QTime(9, 40), QTimeZone(8 * 3600)));
    const QList<std::pair<QString, qint64>> earlier =
        series(json(u"/quote/api/overview"_s).value(u"intraday"_s).toObject());
    // At 09:40 the series holds 10 finished minutes plus the running one. Point 5 (09:35) must
    // equal the one the same handler gave at 13:05:30, so moving the clock back yields a prefix of
    // the same values.
    ASSERT_EQ(earlier.size(), 11);
    EXPECT_EQ(earlier[5], points[5]);

    // Before the open: the previous session's whole day, ending at its close.
    m_clock->setFixed(QDateTime(today, QTime(9, 0), QTimeZone(8 * 3600)));
    intraday = json(u"/quote/api/overview"_s).value(u"intraday"_s).toObject();
    points = series(intraday);
    // The trading day before the fixture's 2026-12-09.
    const QDate yesterday(2026, 12, 8);
    EXPECT_EQ(intraday.value(u"day"_s).toString(), u"2026-12-08"_s);
    // Before the open, the whole previous session: 120 morning and 120 afternoon minutes, the last
    // labelled 14:59 and valued at minute 240, the close.
    ASSERT_EQ(points.size(), 240);
    EXPECT_EQ(points.last().first, u"14:59"_s);
    EXPECT_EQ(points[200].second, compositeAt(minuteEnd(yesterday, 200)));
    EXPECT_EQ(points.last().second, compositeAt(sim::SessionTime::moment(yesterday, 240)));
    // The previous value matches the composite's previous close as recomputed from quotes at the
    // previous session's close.
    EXPECT_EQ(intraday.value(u"previous"_s).toInteger(),
              sim::QuotePages::indices(m_market->quotes(sim::SessionTime::moment(yesterday, 240)), *m_universe)
                  .front()
                  .previous);

    // The page carries the series for its chart, and the chart library.
    m_clock->setFixed(tradingMorning());
    const QString page = get(u"/quote/"_s).body;
    EXPECT_TRUE(page.contains(u"<div id=\"trend\">"_s));
    // The empty-series notice is present but hidden when the series has points, unlike the visible
    // notice shown on the date without prices.
    EXPECT_TRUE(page.contains(u"<p id=\"trendEmpty\" class=\"muted\" hidden>"_s));
    EXPECT_TRUE(page.contains(u"<script src=\"/static/echarts.min.js\">"_s));
    // The page embeds the series as JSON, e.g. the 09:47 point with the composite recomputed at
    // that minute's end.
    EXPECT_TRUE(page.contains(u"{\"time\":\"09:47\",\"value\":%1}"_s.arg(compositeAt(minuteEnd(today, 17)))));
}

} // namespace
