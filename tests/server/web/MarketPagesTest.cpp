// The site's teaching, data and software pages, through handle() with crafted requests, checked against the
// fixture's market at its fixed clock.
#include "MarketPages.h"
#include "EngineFixture.h"
#include "Formatting.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

class MarketPagesTest : public EngineFixture
{
protected:
    Page request(const QString &method, const QString &path)
    {
        // A new sim::MarketPages is built over the fixture's world for every request, so each call
        // reads the config and clock as they stand at that moment. Tests that change
        // m_world->config or call m_clock->setFixed() before get() rely on this; a handler kept
        // across calls would not be needed for that.
        sim::MarketPages pages(*m_world);
        return serve(pages, method, path);
    }
    // Shorthand for GET; the tests that need HEAD, POST, PUT or DELETE call request() directly.
    Page get(const QString &path) { return request(u"GET"_s, path); }

    /// The text of every data row's cells, tags removed.
    static QList<QStringList> rows(const QString &html)
    {
        // Compiled once for all tests. The lazy (.*?) ends each match at the first closing tag, so
        // neighbouring rows and cells come out separately instead of one greedy match spanning
        // them. Without DotMatchesEverythingOption, '.' does not cross a line break, so only rows
        // and cells written on one line are captured.
        static const QRegularExpression row(u"<tr>(.*?)</tr>"_s);
        static const QRegularExpression cell(u"<td>(.*?)</td>"_s);
        static const QRegularExpression tag(u"<[^>]*>"_s);
        QList<QStringList> result;
        // Only <td> cells are collected from each row, so a header row made of <th> cells yields
        // an empty list and is dropped below; the result therefore holds data rows only, in page
        // order.
        for (const QRegularExpressionMatch &r : row.globalMatch(html)) {
            QStringList cells;
            for (const QRegularExpressionMatch &c : cell.globalMatch(r.captured(1))) {
                // Strips inner markup from the cell text, so a cell such as <td><a
                // href="/quote/600000">600000</a></td> becomes just "600000" and can be compared
                // with a code or a number.
                cells.append(c.captured(1).remove(tag));
            }
            if (!cells.isEmpty()) {
                result.append(cells);
            }
        }
        return result;
    }

    // The market is read at the same fixed clock the pages use, which is what lets the expected
    // figures be recomputed here. A missing code records a failure but does not stop the test;
    // value_or then hands back a default Quote so the remaining checks still run.
    sim::Quote quoteOf(const QString &code) const
    {
        const std::optional<sim::Quote> quote = m_market->quote(code, m_clock->now());
        EXPECT_TRUE(quote.has_value()) << code.toStdString();
        return quote.value_or(sim::Quote{});
    }

    // The set that the "nothing left off beats the list" checks run over: stocks that are not
    // suspended and have traded some volume at the clock's moment.
    std::vector<sim::Quote> traded() const
    {
        std::vector<sim::Quote> result;
        for (const sim::Quote &quote : m_market->quotes(m_clock->now())) {
            if (!quote.suspended && quote.volume > 0) {
                result.push_back(quote);
            }
        }
        return result;
    }

    static double changePercent(const sim::Quote &quote)
    {
        // Change in percent from the previous close, e.g. last 1050 fen on a previous close of
        // 1000 fen gives 100 * 50 / 1000 = 5.0.
        return 100.0 * double(quote.lastFen - quote.prevCloseFen) / double(quote.prevCloseFen);
    }
    /// "3.21%" as 3.21.
    static double percentOf(QString text)
    {
        // A cell without the percent sign records a failure, yet the last character is still
        // chopped; text that does not parse then reads as 0. For example "-1.50%" gives -1.5.
        EXPECT_TRUE(text.endsWith(u'%')) << text.toStdString();
        text.chop(1);
        return text.toDouble();
    }
};

// At the fixture's trading moment each listed path must be handled with 200, carry its title in an
// <h1>, show no empty-data text, and answer HEAD with 200 as well.
TEST_F(MarketPagesTest, EveryPageAnswersWithItsTitle)
{
    const struct
    {
        QString path, title;
    } pages[] = {
        {u"/zhuanti/index_zqjx.html"_s, u"股票入门"_s},
        {u"/List_259.shtml"_s, u"实战技巧"_s},
        {u"/List_261.shtml"_s, u"技术分析"_s},
        {u"/Data/List_01.html"_s, u"资金流向"_s},
        {u"/List_39.shtml"_s, u"潜力股追踪"_s},
        {u"/List_46.shtml"_s, u"个股掘金"_s},
        {u"/List_44.shtml"_s, u"个股万花筒"_s},
        {u"/List_50.shtml"_s, u"活跃股点评"_s},
        {u"/gagd/soft/url.html"_s, u"明沼模拟炒股软件"_s},
    };
    for (const auto &p : pages) {
        const Page page = get(p.path);
        EXPECT_TRUE(page.handled) << p.path.toStdString();
        EXPECT_EQ(page.status, 200) << p.path.toStdString();
        EXPECT_TRUE(page.body.contains(u"<h1>"_s + p.title + u"</h1>"_s)) << p.path.toStdString();
        // The fixture's clock sits in a trading session, so no page here should fall back to the
        // empty-data text that MomentsWithoutTradesGiveNoDataSections expects outside trading.
        EXPECT_FALSE(page.body.contains(u"暂无数据"_s)) << p.path.toStdString();
        EXPECT_EQ(request(u"HEAD"_s, p.path).status, 200) << p.path.toStdString();
    }
}

TEST_F(MarketPagesTest, BasicsShowTheUniverseAndTheConfiguredRates)
{
    // The rates are set as text before the request; since request() builds a new MarketPages, the
    // page renders these values, e.g. 0.00025 shown as 0.025% and 0 shown as the not-charged
    // wording.
    m_world->config.buyCommission = u"0.00025"_s;
    m_world->config.sellTax = u"0.001"_s;
    m_world->config.transferFee = u"0"_s;
    // Counts the SH stocks straight from the universe, so the figure on the page is compared with
    // an independent count.
    int shanghai = 0;
    for (const sim::Stock &stock : m_universe->stocks()) {
        shanghai += stock.exchange == u"SH"_s ? 1 : 0;
    }
    const Page page = get(u"/zhuanti/index_zqjx.html"_s);
    EXPECT_TRUE(page.body.contains(u"上海证券交易所（SH）%1只"_s.arg(shanghai)));
    const QList<QStringList> fees = rows(page.body);
    // Exactly three <td> rows are expected on this page: commission, stamp tax and transfer fee,
    // in that order.
    ASSERT_EQ(fees.size(), 3);
    EXPECT_EQ(fees[0], (QStringList{u"佣金"_s, u"0.025%"_s, u"0.03%"_s}));
    EXPECT_EQ(fees[1], (QStringList{u"印花税"_s, u"不收取"_s, u"0.1%"_s}));
    EXPECT_EQ(fees[2], (QStringList{u"过户费"_s, u"不收取"_s, u"不收取"_s}));
    // 1000 shares at 10.00 at 0.025%: 2.50 yuan.
    EXPECT_TRUE(page.body.contains(u"成交金额10000.00元，费用2.50元"_s));
}

TEST_F(MarketPagesTest, GainersAreTheTopTwentyByChangeWithTheMarketsFigures)
{
    // The page is expected to hold exactly 20 rows of 8 cells. Cell 1 is the code, 2 the name, 3
    // the last price, 4 the change in percent, 5 the volume and 7 the limit-up mark; cells 0 and 6
    // are not checked.
    const Page page = get(u"/List_46.shtml"_s);
    const QList<QStringList> listed = rows(page.body);
    ASSERT_EQ(listed.size(), 20);
    QSet<QString> codes;
    // Starts far above any real change, so the first row always passes the non-increasing check.
    double previous = 1e9;
    for (const QStringList &row : listed) {
        ASSERT_EQ(row.size(), 8);
        const sim::Quote quote = quoteOf(row[1]);
        EXPECT_TRUE(page.body.contains(u"<a href=\"/quote/"_s + row[1] + u"\">"_s));
        EXPECT_EQ(row[2], quote.name);
        EXPECT_EQ(row[3], sim::Formatting::fenText(quote.lastFen));
        const double change = percentOf(row[4]);
        // A tolerance of 0.0051 covers the page's rounding to two decimals, which is at most 0.005
        // away.
        EXPECT_NEAR(change, changePercent(quote), 0.0051) << row[1].toStdString();
        EXPECT_LE(change, previous);
        previous = change;
        EXPECT_EQ(row[5], QString::number(quote.volume));
        EXPECT_EQ(row[7], quote.limitUp ? u"涨停"_s : QString());
        codes.insert(row[1]);
    }
    // Nothing left off rose more than the last one listed.
    const sim::Quote last = quoteOf(listed.last()[1]);
    for (const sim::Quote &quote : traded()) {
        if (!codes.contains(quote.code)) {
            // Compares the changes exactly by cross-multiplying with the two positive previous
            // closes instead of dividing. For example, a rise of 50 on 1000 against a rise of 100
            // on 2000 gives 50*2000 = 100000 <= 100*1000 = 100000: equal, and so allowed.
            EXPECT_LE((quote.lastFen - quote.prevCloseFen) * last.prevCloseFen,
                      (last.lastFen - last.prevCloseFen) * quote.prevCloseFen)
                << quote.code.toStdString();
        }
    }
}

TEST_F(MarketPagesTest, MoneyFlowRanksByTodaysAmount)
{
    // Exactly 30 rows of 7 cells are expected. Cell 0 is the 1-based rank, 1 the code, 5 the
    // volume and 6 the amount in units of 1e6 fen, i.e. ten thousand yuan.
    const QList<QStringList> listed = rows(get(u"/Data/List_01.html"_s).body);
    ASSERT_EQ(listed.size(), 30);
    QSet<QString> codes;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QStringList &row = listed[i];
        ASSERT_EQ(row.size(), 7);
        EXPECT_EQ(row[0], QString::number(i + 1));
        const sim::Quote quote = quoteOf(row[1]);
        EXPECT_EQ(row[5], QString::number(quote.volume));
        // For example, 123456789 fen reads as 123.456789, and a page figure of 123.46 lies within
        // the 0.0051 tolerance.
        EXPECT_NEAR(row[6].toDouble(), double(quote.amountFen) / 1e6, 0.0051);
        if (i > 0) {
            // The amounts must not increase down the list; equal amounts may follow each other in
            // either order.
            EXPECT_GE(quoteOf(listed[i - 1][1]).amountFen, quote.amountFen);
        }
        codes.insert(row[1]);
    }
    // Every traded stock left off the list must have an amount no larger than the last listed
    // one's.
    const qint64 smallestListed = quoteOf(listed.last()[1]).amountFen;
    for (const sim::Quote &quote : traded()) {
        if (!codes.contains(quote.code)) {
            EXPECT_LE(quote.amountFen, smallestListed) << quote.code.toStdString();
        }
    }
}

TEST_F(MarketPagesTest, MovingAveragesComeFromTheDailyBars)
{
    // The technical-analysis page must give 20 rows of 7 cells: cell 0 is the code, cells 3 to 5
    // the 5-, 10- and 20-day averages, and cell 6 the position against the 20-day average.
    const QList<QStringList> listed = rows(get(u"/List_261.shtml"_s).body);
    ASSERT_EQ(listed.size(), 20);
    for (const QStringList &row : listed) {
        ASSERT_EQ(row.size(), 7);
        // Asks for the 20 bars ending on the clock's trading date, with today's bar cut at the
        // clock's moment; anything other than 20 bars would make the means below meaningless.
        const std::vector<sim::DailyBar> bars = m_market->dailyBars(row[0], m_clock->tradingDate(), 20, m_clock->now());
        ASSERT_EQ(bars.size(), 20u);
        const sim::Quote quote = quoteOf(row[0]);
        EXPECT_EQ(bars.back().closeFen, quote.lastFen); // today's bar runs to the last price
        // Averages the closes of the last `days` bars and converts fen to yuan, e.g. closes 1000,
        // 1010, 1020, 1030, 1040 give 5100 / 5 / 100 = 10.20.
        const auto mean = [&](int days) {
            double sum = 0;
            for (std::size_t i = bars.size() - days; i < bars.size(); ++i) {
                sum += double(bars[i].closeFen);
            }
            return sum / days / 100.0;
        };
        EXPECT_NEAR(row[3].toDouble(), mean(5), 0.0051) << row[0].toStdString();
        EXPECT_NEAR(row[4].toDouble(), mean(10), 0.0051) << row[0].toStdString();
        EXPECT_NEAR(row[5].toDouble(), mean(20), 0.0051) << row[0].toStdString();
        // The position is judged against the page's own rounded 20-day figure rather than the
        // exact mean, so the wording agrees with the number shown even when the price lies within
        // rounding of the average.
        const double ma20 = row[5].toDouble();
        const double price = double(quote.lastFen) / 100.0;
        EXPECT_EQ(row[6], price > ma20   ? u"位于20日均线上方"_s
                          : price < ma20 ? u"位于20日均线下方"_s
                                         : u"与20日均线持平"_s);
    }
}

TEST_F(MarketPagesTest, CommentaryListsAgreeWithTheirRule)
{
    // Potential: up today and still below the 20-day average.
    const QList<QStringList> potential = rows(get(u"/List_39.shtml"_s).body);
    // The potential list must not be empty at the fixture's moment. Cell 0 is the code, and cell 4
    // is read as the 20-day average that the last price must stay under.
    ASSERT_FALSE(potential.isEmpty());
    for (const QStringList &row : potential) {
        const sim::Quote quote = quoteOf(row[0]);
        EXPECT_GT(quote.lastFen, quote.prevCloseFen) << row[0].toStdString();
        EXPECT_LT(double(quote.lastFen) / 100.0, row[4].toDouble()) << row[0].toStdString();
    }

    // Ranges: ordered by the day's high-low span over the previous close.
    const QList<QStringList> ranges = rows(get(u"/List_44.shtml"_s).body);
    // Exactly 20 rows are expected. Cell 6 is the span as a percent, e.g. high 1100 and low 1000
    // fen on a previous close of 1000 fen give 10.00%, and the span must not grow down the list.
    ASSERT_EQ(ranges.size(), 20);
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const sim::Quote quote = quoteOf(ranges[i][0]);
        EXPECT_NEAR(percentOf(ranges[i][6]), 100.0 * double(quote.highFen - quote.lowFen) / double(quote.prevCloseFen),
                    0.0051);
        if (i > 0) {
            EXPECT_LE(percentOf(ranges[i][6]), percentOf(ranges[i - 1][6]));
        }
    }

    // Active stocks: by volume, and the comment states the direction and the change shown beside it.
    const QList<QStringList> active = rows(get(u"/List_50.shtml"_s).body);
    // Exactly 20 rows are expected, by non-increasing volume. Cell 3 is the change text, cell 5
    // the volume ratio or a dash, and cell 6 the comment.
    ASSERT_EQ(active.size(), 20);
    for (qsizetype i = 0; i < active.size(); ++i) {
        const QStringList &row = active[i];
        const sim::Quote quote = quoteOf(row[0]);
        if (i > 0) {
            EXPECT_GE(quoteOf(active[i - 1][0]).volume, quote.volume);
        }
        const QString comment = row[6];
        if (quote.lastFen > quote.prevCloseFen) {
            EXPECT_TRUE(comment.contains(quote.limitUp ? u"涨停，涨幅"_s : u"上涨，涨幅"_s)) << comment.toStdString();
            EXPECT_TRUE(comment.endsWith(row[3])) << comment.toStdString();
        } else if (quote.lastFen < quote.prevCloseFen) {
            EXPECT_TRUE(comment.contains(u"跌，跌幅"_s)) << comment.toStdString();
            // For a falling stock the comment ends with the change text without its first
            // character.
            EXPECT_TRUE(comment.endsWith(row[3].mid(1))) << comment.toStdString();
        } else {
            EXPECT_TRUE(comment.endsWith(u"平盘，与昨收持平"_s)) << comment.toStdString();
        }
        const double ratio = row[5].toDouble();
        const QString volumeWord = row[5] == u"—"_s ? QString()
                                   : ratio > 1.5    ? u"放量"_s
                                   : ratio < 0.7    ? u"缩量"_s
                                                    : u"平量"_s;
        EXPECT_TRUE(comment.startsWith(volumeWord)) << comment.toStdString();
    }
}

TEST_F(MarketPagesTest, MomentsWithoutTradesGiveNoDataSections)
{
    // Two moments: one on a date far outside the simulated prices, and one at 09:00, before the
    // open, on the fixture's trading day. Each is paired with the reason text its pages must give.
    const struct
    {
        QDateTime moment;
        QString reason;
    } moments[] = {
        {QDateTime(QDate(2070, 1, 8), QTime(10, 0), QTimeZone(8 * 3600)), u"没有模拟行情"_s},
        {QDateTime(QDate(2026, 12, 9), QTime(9, 0), QTimeZone(8 * 3600)), u"尚未开盘"_s},
    };
    const QString dataPages[] = {u"/List_261.shtml"_s, u"/Data/List_01.html"_s, u"/List_39.shtml"_s,
                                 u"/List_46.shtml"_s,  u"/List_44.shtml"_s,     u"/List_50.shtml"_s};
    for (const auto &m : moments) {
        // The clock stays at this moment for the rest of the test; each get() builds new pages, so
        // every page reads it.
        m_clock->setFixed(m.moment);
        for (const QString &path : dataPages) {
            const Page page = get(path);
            EXPECT_EQ(page.status, 200) << path.toStdString();
            EXPECT_TRUE(page.body.contains(u"暂无数据："_s)) << path.toStdString();
            EXPECT_TRUE(page.body.contains(m.reason)) << path.toStdString();
            // No <td> rows at all: the empty-data section replaces the tables entirely.
            EXPECT_TRUE(rows(page.body).isEmpty()) << path.toStdString();
        }
        // The tips page leaves out its market example instead.
        const Page tips = get(u"/List_259.shtml"_s);
        EXPECT_EQ(tips.status, 200);
        // Instead of an empty-data section, the tips page simply omits the order-book table whose
        // first ask row this looks for.
        EXPECT_FALSE(tips.body.contains(u"<td>卖一</td>"_s));
    }
}

TEST_F(MarketPagesTest, TipsTakeTheirExampleFromTheMarket)
{
    const Page page = get(u"/List_259.shtml"_s);
    // Captures the example's six-digit code, its best ask in yuan, and the largest share count it
    // claims the free account can buy.
    static const QRegularExpression example(u"按(\\d{6}) .*?当前卖一价([0-9.]+)元计算：全仓最多可买(\\d+)股"_s);
    const QRegularExpressionMatch match = example.match(page.body);
    ASSERT_TRUE(match.hasMatch());
    const sim::Quote quote = quoteOf(match.captured(1));
    EXPECT_EQ(match.captured(2), sim::Formatting::fenText(quote.askPriceFen[0]));
    const qint64 quantity = match.captured(3).toLongLong();
    // Share counts come in whole lots of 100.
    EXPECT_EQ(quantity % 100, 0);
    // The largest lot count: it fits in the free account's cash with fees, one more lot does not.
    const auto cost = [&](qint64 shares) {
        const qint64 amount = shares * quote.askPriceFen[0];
        // The commission is 3/10000 (0.03%) of the amount, rounded half up by adding 5000 before
        // the integer division, with no minimum. For example, an amount of 1234567 fen gives
        // (3703701 + 5000) / 10000 = 370 fen, for a total of 1234937.
        return amount + (amount * 3 + 5'000) / 10'000; // 0.03% commission, no tax on buying
    };
    // Together with the next check, this pins the quantity to the largest lot count whose cost,
    // fees included, fits in freeCashFen.
    EXPECT_LE(cost(quantity), m_world->config.freeCashFen);
    EXPECT_GT(cost(quantity + 100), m_world->config.freeCashFen);
    // The book shown is that stock's five levels.
    EXPECT_TRUE(page.body.contains(u"<td>卖一</td><td>"_s + sim::Formatting::fenText(quote.askPriceFen[0]) +
                                   u"</td><td>"_s + QString::number(quote.askVolume[0]) + u"</td>"_s));
    EXPECT_TRUE(page.body.contains(u"<td>买五</td><td>"_s + sim::Formatting::fenText(quote.bidPriceFen[4]) +
                                   u"</td><td>"_s + QString::number(quote.bidVolume[4]) + u"</td>"_s));
}

TEST_F(MarketPagesTest, SoftwarePageOffersTheConfiguredVersion)
{
    // Set before the request; the handler built for this request reads the new version from the
    // config.
    m_world->config.clientVersion = u"9.8.7"_s;
    const Page page = get(u"/gagd/soft/url.html"_s);
    EXPECT_TRUE(page.body.contains(u"当前版本：<b>9.8.7</b>"_s));
    EXPECT_TRUE(page.body.contains(u"href=\"/dnt/register.aspx\""_s));
    EXPECT_TRUE(page.body.contains(u"scripts/run"_s));
}

TEST_F(MarketPagesTest, GroupApplicationRedirectsToGroupCreation)
{
    const Page page = get(u"/tdsq.html"_s);
    // A GET on this path answers 302 with a Location header rather than a page.
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, u"/group/create"_s);
}

TEST_F(MarketPagesTest, OtherPathsAndMethodsAreRefused)
{
    // Near misses (an unknown list number, a trailing slash, another data list, the root) return
    // handled == false, leaving the answer to the caller.
    for (const QString &path : {u"/List_999.shtml"_s, u"/List_46.shtml/"_s, u"/Data/List_02.html"_s, u"/"_s}) {
        EXPECT_FALSE(get(path).handled) << path.toStdString(); // the front answers 404
    }
    for (const QString &path : {u"/List_46.shtml"_s, u"/tdsq.html"_s, u"/zhuanti/index_zqjx.html"_s}) {
        // A handled path refuses POST, PUT and DELETE with 405 and Allow: GET, and no Location is
        // set, even on the path that redirects for GET.
        for (const QString &method : {u"POST"_s, u"PUT"_s, u"DELETE"_s}) {
            const Page page = request(method, path);
            EXPECT_EQ(page.status, 405) << method.toStdString() << ' ' << path.toStdString();
            EXPECT_EQ(page.allow, u"GET"_s);
            EXPECT_TRUE(page.location.isEmpty());
        }
    }
}

} // namespace
