/*
 * Serves the site's teaching and market-data pages, choosing a builder by exact request path.
 * Pages made from the market alone go through the snapshot under their path; the teaching pages,
 * which show live configuration, are built on every request. Each data builder starts from
 * snapshot(), which holds the clock time, its session position, every quote, and the traded subset
 * whose prices allow ratios. Builders rank that subset with top() and exact 128-bit ratio
 * comparisons, fetch daily bars for averages, and join escaped cells into HtmlPage tables under a
 * common header and navigation.
 */
#include "MarketPages.h"

#include "Fees.h"
#include "Formatting.h"
#include "HtmlPage.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

using H = HtmlPage;

// The number of closes recentCloses fetches, and the window the potential page averages over.
constexpr int maDays = 20;
constexpr std::size_t listLength = 20;
constexpr std::size_t flowListLength = 30;

QString codeLink(const Quote &quote)
{
    return H::link(u"/quote/"_s + quote.code, quote.code);
}

QString yuan(qint64 fen)
{
    return Formatting::fenText(fen);
}

/// Fen as 万元 with two decimals, rounded half up.
QString tenThousandYuan(qint64 fen)
{
    // Fen divided by 10,000 is hundredths of 万元, which fenText prints with two decimals. Example:
    // 123,456,789 fen gives (123,456,789 + 5,000) / 10,000 = 12,346, shown as 123.46.
    return Formatting::fenText((fen + 5'000) / 10'000);
}

/// `part / whole` in hundredths of a percent, rounded half away from zero.
qint64 hundredthsOfPercent(qint64 part, qint64 whole)
{
    // A zero or negative whole shows 0 instead of dividing.
    if (whole <= 0) {
        return 0;
    }
    // Adding whole before dividing by 2 × whole adds one half, and rounding the magnitude makes
    // both signs round alike. Part 1 of 3 gives (20000 + 3) / 6 = 3333, so 33.33%; part −2 of 3
    // gives −6667. The 128-bit product avoids overflow.
    const __int128 magnitude = (__int128(part < 0 ? -part : part) * 20'000 + whole) / (__int128(whole) * 2);
    return part < 0 ? -qint64(magnitude) : qint64(magnitude);
}

QString percentText(qint64 part, qint64 whole)
{
    return Formatting::fenText(hundredthsOfPercent(part, whole)) + u'%';
}

/// A figure coloured by the sign of `direction` (red up, green down, as Chinese quotes show it).
QString coloured(const QString &text, qint64 direction)
{
    if (direction == 0) {
        return H::escape(text);
    }
    return u"<span class=\""_s + (direction > 0 ? u"up"_s : u"down"_s) + u"\">"_s + H::escape(text) + u"</span>"_s;
}

qint64 changeFen(const Quote &quote)
{
    return quote.lastFen - quote.prevCloseFen;
}

QString changeCell(const Quote &quote)
{
    return coloured(percentText(changeFen(quote), quote.prevCloseFen), changeFen(quote));
}

QString lastCell(const Quote &quote)
{
    return coloured(yuan(quote.lastFen), changeFen(quote));
}

/// Compares `a.part / a.whole` with `b.part / b.whole` exactly; wholes are positive.
bool ratioGreater(qint64 aPart, qint64 aWhole, qint64 bPart, qint64 bWhole)
{
    // Cross-multiplication keeps the direction of the comparison only because both wholes are
    // positive. snapshot() admits only quotes with a positive previous close, so every caller has
    // one.
    return __int128(aPart) * bWhole > __int128(bPart) * aWhole;
}

bool higherChange(const Quote &a, const Quote &b)
{
    // Equal changes, such as 10/100 and 20/200, fail both tests and fall to the code. That gives a
    // strict order, so sort and partial_sort produce the same list every time.
    if (ratioGreater(changeFen(a), a.prevCloseFen, changeFen(b), b.prevCloseFen)) {
        return true;
    }
    if (ratioGreater(changeFen(b), b.prevCloseFen, changeFen(a), a.prevCloseFen)) {
        return false;
    }
    return a.code < b.code;
}

/// The first `count` quotes in the order of `before` (ties already broken by `before`).
std::vector<Quote> top(std::vector<Quote> quotes, std::size_t count,
                       const std::function<bool(const Quote &, const Quote &)> &before)
{
    // Clamping lets a list shorter than `count` through whole; an empty list returns empty.
    count = std::min(count, quotes.size());
    // Only the first `count` places are sorted; the rest are dropped next. The vector is a
    // by-value copy, so the caller's traded list keeps its order.
    std::partial_sort(quotes.begin(), quotes.begin() + qsizetype(count), quotes.end(), before);
    quotes.resize(count);
    return quotes;
}

/// The mean of the last `days` closes rounded half up to the fen; nullopt when there are fewer.
std::optional<qint64> average(const std::vector<qint64> &closes, int days)
{
    // Fewer closes than the window gives nullopt, which averageText shows as a dash and the
    // potential page skips.
    if (days <= 0 || closes.size() < std::size_t(days)) {
        return std::nullopt;
    }
    qint64 sum = 0;
    for (auto close = closes.end() - days; close != closes.end(); ++close) {
        sum += *close;
    }
    // Adding days / 2 rounds half up: closes 1001 and 1002 over 2 days give (2003 + 1) / 2 = 1002.
    return (sum + days / 2) / days;
}

QString averageText(const std::optional<qint64> &fen)
{
    return fen ? yuan(*fen) : u"—"_s;
}

/// A decimal rate as a percentage text: "0.0003" -> "0.03%". The service refuses to start with an unreadable rate.
QString ratePercent(const QString &rate)
{
    // A rate that fails to parse is treated like a zero rate and shown as not charged.
    const qint64 nano = Fees::nanoRate(rate).value_or(0); // rate × 10^9, so percent × 10^7
    if (nano == 0) {
        return u"不收取"_s;
    }
    // The remainder is the fraction of a percent in seven digits, trailing zeros dropped. "0.0003"
    // gives nano 300,000: integer part 0, fraction "0300000" trimmed to "03", so "0.03%".
    QString fraction = QString::number(nano % 10'000'000).rightJustified(7, u'0');
    while (fraction.endsWith(u'0')) {
        fraction.chop(1);
    }
    return QString::number(nano / 10'000'000) + (fraction.isEmpty() ? QString() : u'.' + fraction) + u'%';
}

/// The most shares, in whole lots, that `cashFen` buys at `priceFen` with the buying fees.
qint64 largestLotQuantity(qint64 cashFen, qint64 priceFen, const QStringList &rates)
{
    if (priceFen <= 0 || cashFen <= 0) {
        return 0;
    }
    // Starts from the whole lots the cash buys before fees, then drops one lot at a time until
    // price plus fees fits. Example: 1,000,000 fen at 1234 fen gives 810 shares, rounded down to
    // 800.
    qint64 quantity = cashFen / priceFen / 100 * 100;
    while (quantity > 0 && quantity * priceFen + Fees::of(quantity * priceFen, rates) > cashFen) {
        quantity -= 100;
    }
    return quantity;
}

QString section(const QString &heading, const QString &markup)
{
    // The heading is escaped and the markup is not, so callers pass finished HTML.
    return u"<h2>"_s + H::escape(heading) + u"</h2>\n"_s + markup + u'\n';
}

QString paragraph(const QString &text)
{
    // The text goes in as markup; callers escape any value inside it before passing it.
    return u"<p>"_s + text + u"</p>\n"_s;
}

/// The links between the site's teaching and data pages, above each of them.
QString navigation()
{
    // The paths here are those of the route table in handle, so each page links to all the others.
    const QList<std::pair<QString, QString>> teaching = {
        {u"/zhuanti/index_zqjx.html"_s, u"股票入门"_s},
        {u"/List_259.shtml"_s, u"实战技巧"_s},
        {u"/List_261.shtml"_s, u"技术分析"_s},
    };
    const QList<std::pair<QString, QString>> data = {
        {u"/Data/List_01.html"_s, u"资金流向"_s}, {u"/List_39.shtml"_s, u"潜力股追踪"_s},
        {u"/List_46.shtml"_s, u"个股掘金"_s},     {u"/List_44.shtml"_s, u"个股万花筒"_s},
        {u"/List_50.shtml"_s, u"活跃股点评"_s},
    };
    auto links = [](const QList<std::pair<QString, QString>> &pages) {
        QStringList parts;
        for (const auto &[href, text] : pages) {
            parts.append(H::link(href, text));
        }
        return parts.join(u" | "_s);
    };
    return u"<p><small>教学：</small>"_s + links(teaching) + u"　<small>数据：</small>"_s + links(data) + u"　"_s +
           H::link(u"/gagd/soft/url.html"_s, u"软件下载"_s) + u"</p>\n"_s;
}

QString page(const QString &title, const QString &body)
{
    return H::document(title, navigation() + body);
}

/// The time line of a data page, and the "暂无数据" section when nothing has traded.
QString marketHeader(const QDateTime &at, const SessionTime::Position &position, bool anyQuote, bool anyTrade)
{
    QString state = anyQuote ? Formatting::phaseText(position.phase) : u"无行情"_s;
    // On a day without trading the prices are the last trading day's close.
    if (anyQuote && position.day != MarketClock::toChinaTime(at).date()) {
        state = u"休市，显示%1的收盘行情"_s.arg(position.day.toString(Qt::ISODate));
    }
    QString html = paragraph(u"行情时间："_s + Formatting::chinaTime(at) + u"（北京时间，"_s + state + u"）"_s);
    // Without quotes no notice of trading is given. With quotes but no trade, before the open gets
    // its own wording.
    if (!anyQuote) {
        html += H::notice(u"暂无数据：这个日期没有模拟行情。"_s, false);
    } else if (!anyTrade) {
        html += H::notice(position.phase == SessionTime::Phase::PreOpen ? u"暂无数据：今日尚未开盘，9:30开始交易。"_s
                                                                        : u"暂无数据：今日还没有股票成交。"_s,
                          false);
    }
    return html;
}

} // namespace

bool MarketPages::handle(const HttpRequest &request, HttpResponse &response)
{
    struct Route
    {
        QString path;
        QString (MarketPages::*build)() const;
        bool marketOnly = false; ///< made from the market alone: kept for a market step
    };
    // Built once on the first call and searched linearly by exact path. A true third field sends
    // the page through the snapshot.
    static const QList<Route> routes = {
        {u"/zhuanti/index_zqjx.html"_s, &MarketPages::basics},
        {u"/List_259.shtml"_s, &MarketPages::tips},
        {u"/List_261.shtml"_s, &MarketPages::technicalAnalysis, true},
        {u"/Data/List_01.html"_s, &MarketPages::moneyFlow, true},
        {u"/List_39.shtml"_s, &MarketPages::potential, true},
        {u"/List_46.shtml"_s, &MarketPages::gainers, true},
        {u"/List_44.shtml"_s, &MarketPages::ranges, true},
        {u"/List_50.shtml"_s, &MarketPages::activeStocks, true},
        {u"/gagd/soft/url.html"_s, &MarketPages::software},
    };
    const QString groupApplication = u"/tdsq.html"_s;
    const auto route =
        std::find_if(routes.begin(), routes.end(), [&](const Route &r) { return r.path == request.path; });
    // The group application path has no builder but is still claimed, so it can be answered below.
    if (route == routes.end() && request.path != groupApplication) {
        return false;
    }
    // The method is checked before the redirect, so a POST to the group path also gets 405.
    if (request.method != u"GET"_s && request.method != u"HEAD"_s) {
        response.setHtml(H::document(u"不支持的请求"_s, H::notice(u"此页面不接受这种请求。"_s, true)), 405);
        response.headers.append({u"Allow"_s, u"GET"_s});
        return true;
    }
    if (route == routes.end()) {
        // Joining a group starts on the group pages; teachers create one there.
        response.redirect(u"/group/create"_s, 302);
        return true;
    }
    if (!route->marketOnly) {
        // The teaching pages show the configuration, which may change at any time; they cost little.
        response.setHtml((this->*(route->build))());
        return true;
    }
    // Keyed by path alone, since these builders read only the market and the clock.
    m_snapshot.serve(request.path, response, [&](HttpResponse &page) { page.setHtml((this->*(route->build))()); });
    return true;
}

MarketPages::Snapshot MarketPages::snapshot() const
{
    Snapshot market;
    market.at = m_world.clock.now();
    market.position = SessionTime::locate(market.at);
    market.all = m_world.market.quotes(market.at);
    for (const Quote &quote : market.all) {
        // Only quotes with volume and positive last and previous-close prices count as traded.
        // Every later ratio divides by prevCloseFen, and ratioGreater needs it positive.
        if (!quote.suspended && quote.volume > 0 && quote.prevCloseFen > 0 && quote.lastFen > 0) {
            market.traded.push_back(quote);
        }
    }
    return market;
}

std::vector<qint64> MarketPages::recentCloses(const Snapshot &market, const QString &code) const
{
    std::vector<qint64> closes;
    // Up to maDays bars ending at the session day, as the market gives them at the snapshot's
    // time.
    for (const DailyBar &bar : m_world.market.dailyBars(code, market.position.day, maDays, market.at)) {
        closes.push_back(bar.closeFen);
    }
    return closes;
}

QString MarketPages::basics() const
{
    const std::vector<Stock> &stocks = m_world.market.universe().stocks();
    std::map<QString, std::pair<int, const Stock *>> exchanges; // count and first stock
    for (const Stock &stock : stocks) {
        // Counts each exchange and keeps a pointer to its first stock in universe order; count++
        // is 0 only on the first visit.
        auto &[count, first] = exchanges[stock.exchange];
        first = count++ == 0 ? &stock : first;
    }
    const QList<std::pair<QString, QString>> exchangeNames = {
        {u"SH"_s, u"上海证券交易所"_s}, {u"SZ"_s, u"深圳证券交易所"_s}, {u"BJ"_s, u"北京证券交易所"_s}};
    QStringList counts;
    QStringList examples;
    // Exchanges outside these three keys are counted in the map but left out of the text; a listed
    // key with no stocks is skipped.
    for (const auto &[key, name] : exchangeNames) {
        const auto found = exchanges.find(key);
        if (found == exchanges.end()) {
            continue;
        }
        counts.append(u"%1（%2）%3只"_s.arg(name, key).arg(found->second.first));
        examples.append(found->second.second->code + u' ' + H::escape(found->second.second->name));
    }
    const ServerConfig &config = m_world.config;
    QString body =
        section(u"模拟的是什么"_s,
                paragraph(u"本站用虚拟资金模拟A股交易，共有%1只股票："_s.arg(qsizetype(stocks.size())) +
                          counts.join(u"、"_s) + u"。每只股票用六位数字代码表示，例如"_s + examples.join(u"、"_s) +
                          u"。行情由服务器按规则模拟生成，只供学习练习，不代表真实市场。"_s) +
                    paragraph(u"新注册用户的免费账户有初始资金%1元，VIP会员的VIP账户有%2元。"_s.arg(
                        yuan(config.freeCashFen), yuan(config.vipCashFen))));
    body += section(
        u"交易时间"_s,
        paragraph(u"周一至周五，北京时间9:30—11:30和13:00—15:00连续交易，实时买入和实时卖出只在这两段时间内成交。"
                  u"午间休市时行情停在11:30，收盘后停在15:00的收盘价。15:00—17:00是收盘结算时间，不能下单。"_s));
    body += section(
        u"交易单位与成交价"_s,
        paragraph(u"买入（实时买入、埋单买入）和卖空的数量必须是100股（1手）的整数倍。卖出不受此限，"
                  u"不足100股的零股可以卖出。实时买入按卖一价成交，实时卖出按买一价成交。停牌的股票不能交易。"_s));
    body += section(u"T+1"_s, paragraph(u"当天买入的股票要到下一个交易日才能卖出，收盘结算后变为可卖。"
                                        u"卖出股票得到的资金立即回到现金余额，当天就可以再买入。"_s));
    body +=
        section(u"涨跌停"_s, paragraph(u"每只股票每天的价格只能在前一日收盘价的±10%之内变动；名称以“S”或“*S”开头的股票"
                                       u"（如ST、*ST股）为±5%。涨停时卖盘为空，不能买入；跌停时买盘为空，不能卖出。"
                                       u"埋单和卖空的价格也必须在当天的涨跌停价之间。"_s));
    const QStringList buyRates = {config.buyCommission, config.buyTax, config.transferFee};
    // 1000 shares at 10'00 fen (10.00 yuan) each, so 1,000,000 fen, matching the 10.00-yuan,
    // 1000-share example in the text.
    const qint64 exampleAmount = 1000 * 10'00;
    body += section(
        u"交易费用"_s,
        H::table({u"费用"_s, u"买入"_s, u"卖出"_s},
                 {{u"佣金"_s, ratePercent(config.buyCommission), ratePercent(config.sellCommission)},
                  {u"印花税"_s, ratePercent(config.buyTax), ratePercent(config.sellTax)},
                  {u"过户费"_s, ratePercent(config.transferFee), ratePercent(config.transferFee)}}) +
            paragraph(u"费用按成交金额计算，各项费率相加后四舍五入到分，没有最低收费。例如以10.00元买入1000股，"
                      u"成交金额%1元，费用%2元。"_s.arg(yuan(exampleAmount), yuan(Fees::of(exampleAmount, buyRates)))));
    body += section(
        u"埋单"_s,
        paragraph(u"埋单是按自己定的价格挂出的委托。埋单买入时冻结“价格×数量＋买入费用”的资金，埋单卖出时冻结"
                  u"相应的可卖股票。交易时间内服务器不断对照行情：卖一价不高于埋单买入价时按卖一价成交，"
                  u"买一价不低于埋单卖出价时按买一价成交，成交价不会比埋单价差。当天没有成交的埋单在收盘后作废，"
                  u"冻结的资金和股票退回；17:00以后和休市日下的埋单在下一个交易日有效。"
                  u"成交之前可以随时撤单。"_s));
    body +=
        section(u"卖空（VIP会员）"_s,
                paragraph(u"VIP会员可以在VIP账户中卖空：先按买一价卖出手中没有的股票（100股的整数倍），以后再买入平仓。"
                          u"卖空时从现金中冻结与卖出金额加费用相等的保证金，卖出所得也一同冻结；平仓时按卖一价买回，"
                          u"结算盈亏。已经持有或者有未成交埋单的股票不能卖空。"_s));
    body += paragraph(H::link(u"/List_259.shtml"_s, u"下一篇：实战技巧"_s));
    return page(u"股票入门"_s, body);
}

QString MarketPages::tips() const
{
    const Snapshot market = snapshot();
    const ServerConfig &config = m_world.config;
    std::optional<Quote> example;
    for (const Quote &quote : market.traded) {
        // Picks the traded quote with the largest turnover among those with both a best ask and a
        // best bid; on equal turnover the first found is kept.
        if (quote.askPriceFen[0] > 0 && quote.bidPriceFen[0] > 0 &&
            (!example || quote.amountFen > example->amountFen)) {
            example = quote;
        }
    }
    const QString name = example ? example->code + u' ' + H::escape(example->name) : QString();

    QString sizing = paragraph(u"不要一次用光现金。常见的做法是单只股票不超过总资产的三成，分两三次买入，"
                               u"留出现金应付下跌后的补仓和新的机会。软件里的“最大可买”按现金、买入费率和卖一价算出，"
                               u"以100股为单位向下取整。"_s);
    if (example) {
        const QStringList rates = {config.buyCommission, config.buyTax, config.transferFee};
        const qint64 ask = example->askPriceFen[0];
        // The second figure uses three tenths of the opening cash, matching the thirty-percent
        // advice above.
        sizing += paragraph(u"例如免费账户的初始资金%1元，按%2当前卖一价%3元计算：全仓最多可买%4股，"
                            u"只用三成资金则可买%5股。"_s.arg(yuan(config.freeCashFen), name, yuan(ask))
                                .arg(largestLotQuantity(config.freeCashFen, ask, rates))
                                .arg(largestLotQuantity(config.freeCashFen * 3 / 10, ask, rates)));
    }
    QString targets = paragraph(u"在“盈亏设置”中可以给持有的每只股票设置止盈价和止损价：止盈价要高于保本价，止损价要低"
                                u"于保本价，“撤销设置”即取消。交易时间内服务器每秒检查数次："
                                u"买一价达到或超过止盈价，或者达到或低于止损价时，按买一价卖出这只股票全部可卖的股份。"
                                u"当天买入的部分要到下一个交易日才会被卖出。止损价不要设得离现价太近，"
                                u"正常的波动就会把它触发。"_s);
    if (example) {
        const qint64 last = example->lastFen;
        // Prices 10% up and 5% down, rounded half up to the fen. Example: last 1234 gives (135,740
        // + 50) / 100 = 1357 and (117,230 + 50) / 100 = 1172, so 13.57 and 11.72.
        targets += paragraph(u"例如以%1最新价%2元买入，止盈设在上涨10%即%3元，止损设在下跌5%即%4元。"_s.arg(
            name, yuan(last), yuan((last * 110 + 50) / 100), yuan((last * 95 + 50) / 100)));
    }
    const QString cancelling =
        paragraph(u"埋单成交之前一直冻结资金（含预留的买入费用）或股票。行情已经走远、不想再成交时，"
                  u"在“撤单”中撤销，冻结的资金和股票立即退回，可以马上另作安排。当天没有成交的埋单收盘后自动作废，"
                  u"不必撤单。"_s);
    QString book =
        paragraph(u"实时买入全部按卖一价成交，实时卖出全部按买一价成交，所以下单前先看五档行情："
                  u"卖一和买一之间的差价就是立即成交的代价。卖盘全空（涨停）时买不进，买盘全空（跌停）时卖不出。"
                  u"想以更低的价格买入，就用埋单挂在买盘的价位上等待。"_s);
    if (example) {
        QList<QStringList> rows;
        const QStringList names = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s};
        // Asks are listed from level five down to level one, so the best ask sits directly above
        // the best bid.
        for (int level = 4; level >= 0; --level) {
            rows.append({u"卖"_s + names[level], yuan(example->askPriceFen[level]),
                         QString::number(example->askVolume[level])});
        }
        for (int level = 0; level < 5; ++level) {
            rows.append({u"买"_s + names[level], yuan(example->bidPriceFen[level]),
                         QString::number(example->bidVolume[level])});
        }
        book += paragraph(u"%1此刻（%2）的五档行情："_s.arg(name, Formatting::chinaTime(market.at))) +
                H::table({u"档位"_s, u"价格"_s, u"数量（股）"_s}, rows);
    }
    const QString body = section(u"仓位控制"_s, sizing) + section(u"止盈与止损"_s, targets) +
                         section(u"及时撤单"_s, cancelling) + section(u"看五档行情"_s, book);
    return page(u"实战技巧"_s, body);
}

QString MarketPages::technicalAnalysis() const
{
    const Snapshot market = snapshot();
    QString body = paragraph(
        u"移动平均线（MA）是最近若干个交易日收盘价的平均值：MA5是5日均线，MA10是10日，MA20是20日，"
        u"今天的收盘价按最新价计算。均线把每天的涨跌磨平，显示一段时间里的成本和方向：股价站在20日均线之上，"
        u"说明近一个月买入的人大多赚钱，趋势偏强；跌到20日均线之下则偏弱。短期均线上穿长期均线常被看作转强的信号，"
        u"下穿则相反。均线只反映过去的价格，不能预言明天，只宜作为参考。"_s);
    body += marketHeader(market.at, market.position, !market.all.empty(), !market.traded.empty());
    if (!market.traded.empty()) {
        QList<QStringList> rows;
        // The twenty largest by turnover, ties by code. One close list serves all three averages.
        for (const Quote &quote : top(market.traded, listLength, [](const Quote &a, const Quote &b) {
                 return a.amountFen != b.amountFen ? a.amountFen > b.amountFen : a.code < b.code;
             })) {
            const std::vector<qint64> closes = recentCloses(market, quote.code);
            const std::optional<qint64> ma20 = average(closes, 20);
            QString verdict = u"数据不足"_s;
            // The verdict needs a full 20-day average; with fewer closes it stays as insufficient
            // data.
            if (ma20) {
                verdict = quote.lastFen > *ma20   ? u"<span class=\"up\">位于20日均线上方</span>"_s
                          : quote.lastFen < *ma20 ? u"<span class=\"down\">位于20日均线下方</span>"_s
                                                  : u"与20日均线持平"_s;
            }
            rows.append({codeLink(quote), H::escape(quote.name), lastCell(quote), averageText(average(closes, 5)),
                         averageText(average(closes, 10)), averageText(ma20), verdict});
        }
        body += paragraph(u"今日成交额最大的%1只股票："_s.arg(rows.size())) +
                H::table({u"代码"_s, u"名称"_s, u"最新价"_s, u"MA5"_s, u"MA10"_s, u"MA20"_s, u"结论"_s}, rows);
    }
    return page(u"技术分析"_s, body);
}

QString MarketPages::moneyFlow() const
{
    const Snapshot market = snapshot();
    QString body = marketHeader(market.at, market.position, !market.all.empty(), !market.traded.empty());
    if (!market.traded.empty()) {
        qint64 total = 0;
        int up = 0;
        int down = 0;
        // Totals and counts cover only traded quotes, so unchanged stocks are the remainder after
        // rises and falls.
        for (const Quote &quote : market.traded) {
            total += quote.amountFen;
            up += changeFen(quote) > 0 ? 1 : 0;
            down += changeFen(quote) < 0 ? 1 : 0;
        }
        body += paragraph(u"今日全市场成交额%1万元；上涨%2只，下跌%3只，平盘%4只。"_s.arg(tenThousandYuan(total))
                              .arg(up)
                              .arg(down)
                              .arg(qsizetype(market.traded.size()) - up - down));
        QList<QStringList> rows;
        int rank = 0;
        for (const Quote &quote : top(market.traded, flowListLength, [](const Quote &a, const Quote &b) {
                 return a.amountFen != b.amountFen ? a.amountFen > b.amountFen : a.code < b.code;
             })) {
            rows.append({QString::number(++rank), codeLink(quote), H::escape(quote.name), lastCell(quote),
                         changeCell(quote), QString::number(quote.volume), tenThousandYuan(quote.amountFen)});
        }
        body += paragraph(u"资金最集中的%1只股票（按今日成交额）："_s.arg(rank)) +
                H::table(
                    {u"排名"_s, u"代码"_s, u"名称"_s, u"最新价"_s, u"涨跌幅"_s, u"成交量（股）"_s, u"成交额（万元）"_s},
                    rows);
    }
    return page(u"资金流向"_s, body);
}

QString MarketPages::potential() const
{
    const Snapshot market = snapshot();
    QString body = paragraph(u"今天上涨、但股价仍在20日均线之下的股票：短期有资金买入，中期趋势还没有转强，"
                             u"值得继续跟踪它能否站上均线。按今日涨幅排列。"_s);
    body += marketHeader(market.at, market.position, !market.all.empty(), !market.traded.empty());
    if (!market.traded.empty()) {
        std::vector<Quote> rising;
        for (const Quote &quote : market.traded) {
            if (changeFen(quote) > 0) {
                rising.push_back(quote);
            }
        }
        // The whole rising list is sorted because the average filter below decides which rows are
        // kept. The scan stops once listLength rows are found.
        std::sort(rising.begin(), rising.end(), higherChange);
        QList<QStringList> rows;
        for (const Quote &quote : rising) {
            const std::optional<qint64> ma20 = average(recentCloses(market, quote.code), maDays);
            // Skips stocks with too few closes and stocks already at or above their average.
            if (!ma20 || quote.lastFen >= *ma20) {
                continue;
            }
            rows.append({codeLink(quote), H::escape(quote.name), lastCell(quote), changeCell(quote), yuan(*ma20),
                         coloured(percentText(quote.lastFen - *ma20, *ma20), -1)});
            if (std::size_t(rows.size()) == listLength) {
                break;
            }
        }
        body += rows.isEmpty()
                    ? H::notice(u"暂无数据：今天没有上涨且仍在20日均线之下的股票。"_s, false)
                    : H::table({u"代码"_s, u"名称"_s, u"最新价"_s, u"涨跌幅"_s, u"20日均线"_s, u"距均线"_s}, rows);
    }
    return page(u"潜力股追踪"_s, body);
}

QString MarketPages::gainers() const
{
    const Snapshot market = snapshot();
    QString body = marketHeader(market.at, market.position, !market.all.empty(), !market.traded.empty());
    if (!market.traded.empty()) {
        QList<QStringList> rows;
        int rank = 0;
        // Ordered by exact percentage change with ties by code; limitUp only adds the note, not
        // the rank.
        for (const Quote &quote : top(market.traded, listLength, higherChange)) {
            rows.append({QString::number(++rank), codeLink(quote), H::escape(quote.name), lastCell(quote),
                         changeCell(quote), QString::number(quote.volume), tenThousandYuan(quote.amountFen),
                         quote.limitUp ? u"<span class=\"up\">涨停</span>"_s : QString()});
        }
        body += paragraph(u"今日涨幅最大的%1只股票："_s.arg(rank)) +
                H::table({u"排名"_s, u"代码"_s, u"名称"_s, u"最新价"_s, u"涨跌幅"_s, u"成交量（股）"_s,
                          u"成交额（万元）"_s, u"备注"_s},
                         rows);
    }
    return page(u"个股掘金"_s, body);
}

QString MarketPages::ranges() const
{
    const Snapshot market = snapshot();
    QString body =
        paragraph(u"振幅是今天最高价与最低价之差占昨日收盘价的比例。振幅大，说明多空分歧大、盘中机会与风险都大。"_s);
    body += marketHeader(market.at, market.position, !market.all.empty(), !market.traded.empty());
    if (!market.traded.empty()) {
        // The day's high minus low, ranked as a share of the previous close through the same exact
        // comparison as the gainers.
        auto range = [](const Quote &quote) { return quote.highFen - quote.lowFen; };
        QList<QStringList> rows;
        for (const Quote &quote : top(market.traded, listLength, [&](const Quote &a, const Quote &b) {
                 if (ratioGreater(range(a), a.prevCloseFen, range(b), b.prevCloseFen)) {
                     return true;
                 }
                 if (ratioGreater(range(b), b.prevCloseFen, range(a), a.prevCloseFen)) {
                     return false;
                 }
                 return a.code < b.code;
             })) {
            rows.append({codeLink(quote), H::escape(quote.name), lastCell(quote), changeCell(quote),
                         yuan(quote.highFen), yuan(quote.lowFen), percentText(range(quote), quote.prevCloseFen)});
        }
        body += H::table({u"代码"_s, u"名称"_s, u"最新价"_s, u"涨跌幅"_s, u"最高"_s, u"最低"_s, u"振幅"_s}, rows);
    }
    return page(u"个股万花筒"_s, body);
}

QString MarketPages::activeStocks() const
{
    const Snapshot market = snapshot();
    QString body = paragraph(u"今日成交量最大的股票。量比是今天每分钟的成交量与前5个交易日平均每分钟成交量之比："
                             u"大于1.5算放量，小于0.7算缩量。"_s);
    body += marketHeader(market.at, market.position, !market.all.empty(), !market.traded.empty());
    if (!market.traded.empty()) {
        // Steps of 250 ms elapsed in today's sessions, to compare a part of the day with whole days.
        const qint64 daySteps = qint64(SessionTime::Minutes) * SessionTime::StepsPerMinute;
        // Steps elapsed today, clamped to at least 1 so the ratio below never divides by zero
        // before the open, and to at most a full day after the close.
        const qint64 elapsed = std::clamp<qint64>(
            qint64(market.position.minute) * SessionTime::StepsPerMinute + market.position.step, 1, daySteps);
        const QDate previousDay = MarketClock::previousTradingDay(market.position.day);
        QList<QStringList> rows;
        for (const Quote &quote : top(market.traded, listLength, [](const Quote &a, const Quote &b) {
                 return a.volume != b.volume ? a.volume > b.volume : a.code < b.code;
             })) {
            qint64 pastVolume = 0;
            qint64 pastDays = 0;
            // The five trading days before the session day; a stock with fewer bars averages over
            // the days it has.
            for (const DailyBar &bar : m_world.market.dailyBars(quote.code, previousDay, 5)) {
                pastVolume += bar.volume;
                ++pastDays;
            }
            // Volume ratio in hundredths: (volume / elapsed) / (average day volume / day).
            std::optional<qint64> ratio;
            if (pastVolume > 0) {
                // Adding half the divisor rounds half up. Example: 300,000 shares halfway through
                // the day (elapsed = daySteps / 2) against 2,000,000 over 5 days gives 300,000 × 5
                // × 100 / 1,000,000 = 150, shown as 1.50.
                ratio =
                    qint64((__int128(quote.volume) * daySteps * pastDays * 100 + __int128(pastVolume) * elapsed / 2) /
                           (__int128(pastVolume) * elapsed));
            }
            // No past volume leaves no ratio and no volume word. A ratio of exactly 150 or 70
            // counts as normal volume, since the bounds are strict.
            const QString volumeWord = !ratio         ? QString()
                                       : *ratio > 150 ? u"放量"_s
                                       : *ratio < 70  ? u"缩量"_s
                                                      : u"平量"_s;
            const qint64 change = changeFen(quote);
            // The limit flags take precedence over the sign of the change.
            const QString trend = quote.limitUp     ? u"涨停"_s
                                  : quote.limitDown ? u"跌停"_s
                                  : change > 0      ? u"上涨"_s
                                  : change < 0      ? u"下跌"_s
                                                    : u"平盘"_s;
            // A fall is printed as a positive size after its fall label, since the change is
            // negated first.
            const QString size = change > 0   ? u"涨幅"_s + percentText(change, quote.prevCloseFen)
                                 : change < 0 ? u"跌幅"_s + percentText(-change, quote.prevCloseFen)
                                              : u"与昨收持平"_s;
            rows.append({codeLink(quote), H::escape(quote.name), lastCell(quote), changeCell(quote),
                         QString::number(quote.volume), ratio ? Formatting::fenText(*ratio) : u"—"_s,
                         volumeWord + trend + u"，"_s + size});
        }
        body +=
            H::table({u"代码"_s, u"名称"_s, u"最新价"_s, u"涨跌幅"_s, u"成交量（股）"_s, u"量比"_s, u"点评"_s}, rows);
    }
    return page(u"活跃股点评"_s, body);
}

QString MarketPages::software() const
{
    // The configured version is escaped; the rest of the page is fixed markup.
    const QString body =
        paragraph(u"当前版本：<b>"_s + H::escape(m_world.config.clientVersion) + u"</b>"_s) +
        section(u"软件能做什么"_s, u"<ul><li>用虚拟资金按本站的模拟行情实时买卖、埋单买卖，VIP会员还可卖空与平仓</li>"
                                   u"<li>查看持仓、交易流水和盈亏，设置止盈价和止损价，由服务器自动执行</li>"
                                   u"<li>关注高手，查看他们的持股与交易记录；查看交易统计和排行</li>"
                                   u"<li>创建或加入团队，参加比赛；老师可以审批成员、导出成员数据</li></ul>"_s) +
        section(u"安装与运行"_s,
                paragraph(u"在项目目录中运行 <code>scripts/run</code>：脚本会安装缺少的依赖、编译，"
                          u"然后启动模拟交易服务和客户端；关闭客户端时服务随之停止。没有图形界面的机器可以用 "
                          u"<code>scripts/run --headless</code>。"_s)) +
        paragraph(u"还没有账号？"_s + H::link(u"/dnt/register.aspx"_s, u"免费注册"_s) + u"　"_s +
                  H::link(u"/"_s, u"返回网站首页"_s));
    return page(u"明沼模拟炒股软件"_s, body);
}

} // namespace sim
