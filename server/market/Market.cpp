/*
 * Answers quotes, daily bars and intraday charts by pairing the DailyWalk's closes for a stock and
 * day with an IntradayPath built fresh for that day. Every draw is keyed from the seed, a tag, the
 * stock's key and the day index (the in-session book also by minute and step), so the same instant
 * always yields the same numbers. Quotes are cached per stock under a stamp of the session
 * position plus the override generation. Overrides pin a stock to a limit, a price or suspension,
 * and each change bumps the generation so cached quotes are rebuilt.
 */
#include "Market.h"

#include "IntradayPath.h"
#include "MarketClock.h"
#include "OrderBook.h"
#include "PriceLimits.h"
#include "SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace sim {

namespace {

// Each tag gives one kind of draw its own key, so the path, volume and book draws for the same
// stock and day differ.
enum Tag : quint64
{
    PathTag = 101,
    VolumeTag,
    BookTag,
    PreOpenBookTag
};

// Over lunch the afternoon's first minute has not traded yet.
int stepOf(const SessionTime::Position &position)
{
    // Step -1 makes IntradayPath::at stop at the minute's start and count it into high and low
    // without trading any of it.
    return position.phase == SessionTime::Phase::Lunch ? -1 : position.step;
}

} // namespace

Market::Market(const Universe &universe, quint64 seed)
    : m_universe(universe), m_seed(seed), m_cache(size_t(m_universe.size())), m_walk(m_universe.stocks(), seed)
{}

qint64 Market::stampOf(const SessionTime::Position &position)
{
    // The day is scaled by 8 before the phase is added, then by 100000 before minute*240 + step.
    // For example, phase 2, minute 10 and step 5 give (J*8+2)*100000 + 2405. Positions stay
    // distinct while phase is below 8 and step below 240.
    return (position.day.toJulianDay() * 8 + qint64(position.phase)) * 100'000 + position.minute * 240 + position.step;
}

Market::~Market() = default;

std::optional<Market::Day> Market::day(qsizetype stock, QDate date) const
{
    // An invalid date or one beyond MaxDays trading days from the anchor has no day.
    if (!date.isValid()) {
        return std::nullopt;
    }
    const int index = DailyWalk::dayIndex(date);
    if (!DailyWalk::inRange(index)) {
        return std::nullopt;
    }
    // The close comes from the walk; the suspension flag is looked up separately for the same
    // index.
    const auto [previous, close] = m_walk.closesAround(stock, index);
    return Day{index, previous, close, m_walk.suspended(stock, index)};
}

IntradayPath Market::path(qsizetype stock, const Day &day) const
{
    const DailyWalk::Traits &traits = m_walk.traits(stock);
    SeededRandom volumeRandom(SeededRandom::key({m_seed, VolumeTag, traits.key, quint64(day.index)}));
    // Big moves draw more trading.
    const double move = std::abs(std::log(double(day.closeFen) / double(day.previousCloseFen)));
    IntradayPath::Params params;
    params.key = SeededRandom::key({m_seed, PathTag, traits.key, quint64(day.index)});
    params.previousCloseFen = day.previousCloseFen;
    params.closeFen = day.closeFen;
    // The band comes from the previous close, as in quoteAt, so the path's limits match the
    // quote's.
    params.limits = PriceLimits::of(day.previousCloseFen, traits.limitPercent);
    params.sigma = traits.sigma;
    params.dayShares = traits.baseShares * std::exp(0.3 * volumeRandom.normal()) * (1.0 + 8.0 * move);
    return IntradayPath(params);
}

quint64 Market::bookKey(qsizetype stock, const SessionTime::Position &position, int dayIndex) const
{
    const quint64 stockKey = m_walk.traits(stock).key;
    // The pre-open book is keyed by day only, so it holds still until the open; in session it
    // changes every step.
    if (position.phase == SessionTime::Phase::PreOpen) {
        return SeededRandom::key({m_seed, PreOpenBookTag, stockKey, quint64(dayIndex)});
    }
    return SeededRandom::key(
        {m_seed, BookTag, stockKey, quint64(dayIndex), quint64(position.minute), quint64(position.step)});
}

Quote Market::quoteAt(qsizetype stock, const SessionTime::Position &position) const
{
    const Stock &listed = m_universe.stocks()[size_t(stock)];
    Quote quote;
    quote.code = listed.code;
    quote.name = listed.name;
    quote.market = listed.exchange;
    const std::optional<Day> today = day(stock, position.day);
    if (!today) {
        return quote;
    }
    const PriceLimits limits = PriceLimits::of(today->previousCloseFen, m_walk.traits(stock).limitPercent);
    quote.prevCloseFen = today->previousCloseFen;
    quote.limitUpFen = limits.upFen;
    quote.limitDownFen = limits.downFen;
    quote.time = SessionTime::priceTime(position);
    quote.lastFen = today->previousCloseFen;
    // A suspended day keeps the previous close as last, leaves open, high, low and totals at zero,
    // and is timed at the previous trading day's close.
    if (today->suspended) {
        quote.suspended = true;
        quote.time = SessionTime::moment(MarketClock::previousTradingDay(position.day), SessionTime::Minutes);
    } else if (position.phase != SessionTime::Phase::PreOpen) {
        const IntradayPath::State state = path(stock, *today).at(position.minute, stepOf(position));
        quote.openFen = state.openFen;
        quote.highFen = state.highFen;
        quote.lowFen = state.lowFen;
        quote.lastFen = state.lastFen;
        quote.volume = state.volume;
        quote.amountFen = state.amountFen;
        quote.limitUp = quote.lastFen == limits.upFen;
        quote.limitDown = quote.lastFen == limits.downFen;
    }
    // The book is filled from the path's quote, then refilled with the same key inside
    // applyOverride so it follows the pinned price.
    OrderBook::fill(quote, bookKey(stock, position, today->index));
    if (const std::optional<Override> pinned = overrideOf(listed.code)) {
        applyOverride(quote, *pinned, bookKey(stock, position, today->index));
    }
    return quote;
}

void Market::applyOverride(Quote &quote, const Override &override, quint64 bookKey) const
{
    // A suspension override wipes the day's trading fields even if the path had already traded.
    if (override.suspended) {
        quote.suspended = true;
        quote.limitUp = quote.limitDown = false;
        quote.lastFen = quote.prevCloseFen;
        quote.openFen = quote.highFen = quote.lowFen = 0;
        quote.volume = quote.amountFen = 0;
        OrderBook::fill(quote, bookKey);
        return;
    }
    // limitUp wins over limitDown, which wins over lastFen. A lastFen of 1200 in a 900..1100 band
    // becomes 1100 and sets limitUp.
    qint64 target = 0;
    if (override.limitUp) {
        target = quote.limitUpFen;
    } else if (override.limitDown) {
        target = quote.limitDownFen;
    } else if (override.lastFen) {
        target = std::clamp(*override.lastFen, quote.limitDownFen, quote.limitUpFen);
    } else {
        return;
    }
    quote.suspended = false;
    quote.lastFen = target;
    if (quote.openFen != 0) { // before the first trade there is no high or low to stretch
        quote.highFen = std::max(quote.highFen, target);
        quote.lowFen = std::min(quote.lowFen, target);
    }
    quote.limitUp = target == quote.limitUpFen;
    quote.limitDown = target == quote.limitDownFen;
    OrderBook::fill(quote, bookKey);
}

std::optional<Quote> Market::quote(const QString &code, const QDateTime &at) const
{
    const qsizetype stock = m_universe.indexOf(code);
    const SessionTime::Position position = SessionTime::locate(at);
    // Unknown codes, positions outside the session calendar and days beyond the walk's range give
    // no quote.
    if (stock < 0 || !position.isValid() || !DailyWalk::inRange(DailyWalk::dayIndex(position.day))) {
        return std::nullopt;
    }
    return cachedQuote(stock, position);
}

Quote Market::cachedQuote(qsizetype stock, const SessionTime::Position &position) const
{
    const qint64 stamp = stampOf(position);
    // The generation is read before the quote is built. If an override changes meanwhile, the
    // entry is stored under the older generation and the next call rebuilds it.
    const quint64 generation = m_overrideGeneration.load();
    CachedQuote &cached = m_cache[size_t(stock)];
    // Stocks share CacheStripes mutexes by index. The lock is dropped while the quote is built, so
    // two threads may build the same quote and the last store wins.
    std::mutex &mutex = m_cacheMutexes[size_t(stock) % CacheStripes];
    {
        std::lock_guard lock(mutex);
        if (cached.stamp == stamp && cached.generation == generation) {
            return cached.quote;
        }
    }
    Quote made = quoteAt(stock, position);
    std::lock_guard lock(mutex);
    cached = {stamp, generation, made};
    return made;
}

std::vector<Quote> Market::quotes(const QDateTime &at) const
{
    const SessionTime::Position position = SessionTime::locate(at);
    if (!position.isValid() || !DailyWalk::inRange(DailyWalk::dayIndex(position.day))) {
        return {};
    }
    // The whole market through the same per-step cache as single quotes: the overview, the rankings and
    // the market loop ask for every stock, often within one step.
    std::vector<Quote> result;
    result.reserve(m_universe.stocks().size());
    for (qsizetype stock = 0; stock < m_universe.size(); ++stock) {
        result.push_back(cachedQuote(stock, position));
    }
    return result;
}

DailyBar Market::fullBar(qsizetype stock, const Day &day, QDate date) const
{
    if (day.suspended) {
        const qint64 flat = day.previousCloseFen;
        return {date, flat, flat, flat, flat, 0, 0};
    }
    // Minute Minutes, step 0, replays the whole day and leaves the close as last.
    const IntradayPath::State state = path(stock, day).at(SessionTime::Minutes, 0);
    return {date, state.openFen, state.highFen, state.lowFen, state.lastFen, state.volume, state.amountFen};
}

std::vector<DailyBar> Market::dailyBars(const QString &code, QDate lastDay, int count, const QDateTime &asOf) const
{
    const qsizetype stock = m_universe.indexOf(code);
    if (stock < 0 || count <= 0 || !lastDay.isValid()) {
        return {};
    }
    // A weekend or holiday end moves back to the trading day before it.
    if (!MarketClock::isTradingDay(lastDay)) {
        lastDay = MarketClock::previousTradingDay(lastDay);
    }
    std::optional<Quote> running; // today's bar, as far as it goes
    if (asOf.isValid()) {
        const SessionTime::Position position = SessionTime::locate(asOf);
        if (!position.isValid()) {
            return {};
        }
        // A range reaching past asOf ends at asOf's day. In the pre-open that day has no bar yet;
        // otherwise its bar is the live quote, overrides included.
        if (lastDay >= position.day) {
            lastDay = position.day;
            if (position.phase == SessionTime::Phase::PreOpen) {
                lastDay = MarketClock::previousTradingDay(lastDay);
            } else {
                running = quote(code, asOf);
            }
        }
    }
    const int last = std::min(DailyWalk::dayIndex(lastDay), DailyWalk::MaxDays);
    // Computed in 64 bits so a huge count cannot overflow; last 100 with count 5 gives first 96.
    const int first = int(std::max<qint64>(qint64(last) - count + 1, -DailyWalk::MaxDays));
    if (last < first) {
        return {};
    }
    // Starting one day early gives each bar its previous close: closes[index-first] is day
    // index-1, closes[index-first+1] is day index.
    const std::vector<qint64> closes = m_walk.closes(stock, first - 1, last);
    std::vector<DailyBar> bars;
    bars.reserve(closes.size() - 1);
    for (int index = first; index <= last; ++index) {
        const QDate date = DailyWalk::dateOf(index);
        if (running && date == lastDay) {
            const Quote &q = *running;
            const qint64 flat = q.prevCloseFen;
            bars.push_back(q.suspended
                               ? DailyBar{date, flat, flat, flat, flat, 0, 0}
                               : DailyBar{date, q.openFen, q.highFen, q.lowFen, q.lastFen, q.volume, q.amountFen});
            continue;
        }
        const Day day{index, closes[size_t(index - first)], closes[size_t(index - first + 1)],
                      m_walk.suspended(stock, index)};
        bars.push_back(fullBar(stock, day, date));
    }
    return bars;
}

std::vector<IntradayPoint> Market::intraday(const QString &code, const QDateTime &at) const
{
    const qsizetype stock = m_universe.indexOf(code);
    const SessionTime::Position position = SessionTime::locate(at);
    if (stock < 0 || !position.isValid() || position.phase == SessionTime::Phase::PreOpen) {
        return {};
    }
    const std::optional<Day> today = day(stock, position.day);
    const std::optional<Override> pinned = overrideOf(code);
    // Both a walk suspension and a suspension override leave the chart empty.
    if (!today || today->suspended || (pinned && pinned->suspended)) {
        return {};
    }
    std::vector<IntradayPath::MinutePoint> minutes;
    path(stock, *today).at(position.minute, stepOf(position), &minutes);
    std::vector<IntradayPoint> points;
    points.reserve(minutes.size());
    for (const IntradayPath::MinutePoint &m : minutes) {
        points.push_back({SessionTime::moment(position.day, m.minute), m.priceFen, m.volume, m.amountFen});
    }
    // Only the last point's price follows an override; earlier points and the running totals stay
    // as the path made them.
    if (pinned && !points.empty()) {
        if (const std::optional<Quote> now = quote(code, at)) {
            points.back().priceFen = now->lastFen;
        }
    }
    return points;
}

std::optional<Market::Override> Market::overrideOf(const QString &code) const
{
    std::shared_lock lock(m_overrideMutex);
    const auto found = m_overrides.constFind(code);
    if (found == m_overrides.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void Market::setOverride(const QString &code, Override override)
{
    // Overrides for codes outside the universe are dropped.
    if (!m_universe.find(code)) {
        return;
    }
    std::unique_lock lock(m_overrideMutex);
    m_overrides.insert(code, override);
    // Bumping the generation makes every cached quote stale, not only this stock's.
    ++m_overrideGeneration;
}

void Market::clearOverride(const QString &code)
{
    std::unique_lock lock(m_overrideMutex);
    // The generation is bumped even when the code had no override.
    m_overrides.remove(code);
    ++m_overrideGeneration;
}

void Market::clearOverrides()
{
    std::unique_lock lock(m_overrideMutex);
    m_overrides.clear();
    ++m_overrideGeneration;
}

} // namespace sim
