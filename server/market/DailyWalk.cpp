/*
 * Generates reproducible daily closes per stock as a walk from its last close at day index 0,
 * forward into later trading days and backward into earlier ones. Every random draw is keyed on
 * the seed, a tag, the stock and the day, so repeating a request gives the same numbers. forward()
 * and backward() each step one day inside the price-limit band; checkpoint() caches a close every
 * Stride days per direction, and closeAt(), closes() and closesAround() walk from the nearest one.
 * One mutex guards the caches: shared for lookups, exclusive to extend them.
 */
#include "DailyWalk.h"

#include "PriceLimits.h"
#include "SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace sim {

namespace {

constexpr int Stride = 8;
// Pull towards the anchor price per day: keeps decades-long walks in a plausible range.
constexpr double Reversion = 0.003;

// Each tag separates one stream of draws, so traits, the market move, a stock's own move and
// suspension never share a key for the same seed.
enum Tag : quint64
{
    TraitsTag = 1,
    MarketTag,
    StockDayTag,
    SuspendTag
};

// The Monday of the anchor's week; trading day indices count weekdays from there.
constexpr qint64 weekStartJulian()
{
    return 2461095; // 2026-02-23
}
constexpr int anchorWeekday = 1; // Tuesday

// Division rounded towards minus infinity: floorDiv(-1, 7) is -1 where -1 / 7 is 0, so days before
// the start week fall into earlier weeks.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

QDate DailyWalk::anchorDate()
{
    return QDate(2026, 2, 24);
}

int DailyWalk::dayIndex(QDate day)
{
    const qint64 days = day.toJulianDay() - weekStartJulian();
    const qint64 week = floorDiv(days, 7);
    // Saturday and Sunday fold onto Friday. Example: 5 days after the Monday gives weekday 4,
    // index 3; one day before it gives week -1, weekday 6 folded to 4, index -2.
    const qint64 weekday = std::min<qint64>(days - week * 7, 4);
    return int(week * 5 + weekday - anchorWeekday);
}

QDate DailyWalk::dateOf(int index)
{
    const qint64 count = qint64(index) + anchorWeekday;
    const qint64 week = floorDiv(count, 5);
    return QDate::fromJulianDay(weekStartJulian() + week * 7 + (count - week * 5));
}

DailyWalk::DailyWalk(const std::vector<Stock> &stocks, quint64 seed)
    : m_seed(seed), m_ahead(stocks.size()), m_behind(stocks.size()), m_recent(stocks.size())
{
    m_traits.reserve(stocks.size());
    for (const Stock &stock : stocks) {
        Traits traits;
        traits.key = SeededRandom::textKey(stock.code);
        SeededRandom random(SeededRandom::key({m_seed, TraitsTag, traits.key}));
        traits.sigma = 0.012 * std::exp(random.uniform() * std::log(2.6)); // 1.2% .. 3.1%
        traits.beta = 0.6 + 0.8 * random.uniform();
        // A day's turnover of 50 million to 2 billion yuan, in shares at the anchor price.
        const double turnoverFen = 5e9 * std::exp(random.uniform() * std::log(40.0));
        // Example: a close of 1000 fen and the lowest turnover of 5e9 fen give 5,000,000 shares;
        // the 200,000-share floor matters only for high prices.
        traits.baseShares = std::max(2e5, turnoverFen / double(std::max(stock.lastCloseFen, MinFen)));
        traits.limitPercent = limitPercent(stock);
        traits.anchorCloseFen = std::max(stock.lastCloseFen, MinFen);
        m_traits.push_back(traits);
    }
}

bool DailyWalk::suspended(qsizetype stock, int day) const
{
    const quint64 bits = SeededRandom::mix(SeededRandom::key({m_seed, SuspendTag, traits(stock).key, quint64(day)}));
    return SeededRandom::unit(bits) < 0.002;
}

double DailyWalk::shock(qsizetype stock, int day) const
{
    SeededRandom market(SeededRandom::key({m_seed, MarketTag, quint64(day)}));
    // The market key holds no stock, so every stock shares this move on a day, scaled by its beta;
    // about one day in twenty draws the wider spread.
    const double marketMove = market.normal() * (market.uniform() < 0.05 ? 0.028 : 0.011);

    const Traits &t = traits(stock);
    SeededRandom own(SeededRandom::key({m_seed, StockDayTag, t.key, quint64(day)}));
    double move = t.beta * marketMove + t.sigma * own.normal();
    // Now and then news moves a stock hard: this is what fills the limit boards.
    if (own.uniform() < 0.03) {
        const double size = 0.04 + 0.10 * own.uniform();
        move += own.uniform() < 0.5 ? -size : size;
    }
    return move;
}

qint64 DailyWalk::forward(qsizetype stock, int day, qint64 previous) const
{
    if (suspended(stock, day)) {
        return previous;
    }
    const Traits &t = traits(stock);
    // Example: a price at half the anchor adds 0.003 × ln 2, about 0.0021, to the day's log move;
    // above the anchor the term turns negative.
    const double move = shock(stock, day) + Reversion * std::log(double(t.anchorCloseFen) / double(previous));
    const PriceLimits limits = PriceLimits::of(previous, t.limitPercent);
    const qint64 close = std::llround(double(previous) * std::exp(move));
    return std::max(std::clamp(close, limits.downFen, limits.upFen), MinFen);
}

qint64 DailyWalk::backward(qsizetype stock, int day, qint64 close) const
{
    if (suspended(stock, day)) {
        return close;
    }
    const Traits &t = traits(stock);
    // The pull is taken from `close`, since the previous close is the unknown being solved for.
    const double move = shock(stock, day) + Reversion * std::log(double(close) / double(t.anchorCloseFen));
    // Any previous close in [lowest, highest] puts `close` inside its band.
    const qint64 lowest = std::max(PriceLimits::minPreviousFor(close, t.limitPercent), MinFen);
    const qint64 highest = std::max(PriceLimits::maxPreviousFor(close, t.limitPercent), lowest);
    const double percent = t.limitPercent / 100.0;
    if (move >= std::log1p(percent)) {
        return lowest; // a limit-up day, as far as the fen grid allows
    }
    if (move <= std::log1p(-percent)) {
        return highest;
    }
    // Otherwise the forward step is undone by dividing by exp(move) and kept inside the range that
    // could have produced `close`.
    return std::clamp<qint64>(std::llround(double(close) / std::exp(move)), lowest, highest);
}

qint64 DailyWalk::checkpoint(qsizetype stock, int slot, bool ahead) const
{
    // `ahead` keeps days 0, 8, 16 and so on; `behind` keeps days 0, -8, -16; slot 0 in both is the
    // anchor close.
    auto &table = ahead ? m_ahead : m_behind;
    {
        std::shared_lock lock(m_mutex);
        const std::vector<qint64> &points = table[size_t(stock)];
        if (size_t(slot) < points.size()) {
            return points[size_t(slot)];
        }
    }
    // Between the two locks another thread may have extended the table, so the loop below tests
    // the size again and adds only what is still missing.
    std::unique_lock lock(m_mutex);
    std::vector<qint64> &points = table[size_t(stock)];
    if (points.empty()) {
        points.push_back(traits(stock).anchorCloseFen);
    }
    while (points.size() <= size_t(slot)) {
        const int from = int(points.size() - 1) * Stride;
        qint64 close = points.back();
        if (ahead) {
            for (int day = from + 1; day <= from + Stride; ++day) {
                close = forward(stock, day, close);
            }
        } else {
            // Each backward step at day d yields the close of d - 1, so eight steps from -from
            // reach -from - 8, the next slot.
            for (int day = -from; day > -from - Stride; --day) {
                close = backward(stock, day, close);
            }
        }
        points.push_back(close);
    }
    return points[size_t(slot)];
}

qint64 DailyWalk::closeAt(qsizetype stock, int day) const
{
    if (day >= 0) {
        const int slot = day / Stride;
        qint64 close = checkpoint(stock, slot, true);
        for (int d = slot * Stride + 1; d <= day; ++d) {
            close = forward(stock, d, close);
        }
        return close;
    }
    const int slot = -day / Stride;
    qint64 close = checkpoint(stock, slot, false);
    // Example: day -19 starts at slot 2 (day -16) and three backward steps give days -17, -18 and
    // -19.
    for (int d = -slot * Stride; d > day; --d) {
        close = backward(stock, d, close);
    }
    return close;
}

std::vector<qint64> DailyWalk::closes(qsizetype stock, int from, int to) const
{
    if (to < from) {
        return {};
    }
    std::vector<qint64> result(size_t(to - from + 1));
    // A range across zero does both halves: -2..1 fills days 0 and 1 forward, then -1 and -2
    // backward.
    if (to >= 0) {
        const int start = std::max(from, 0);
        qint64 close = closeAt(stock, start);
        result[size_t(start - from)] = close;
        for (int day = start + 1; day <= to; ++day) {
            close = forward(stock, day, close);
            result[size_t(day - from)] = close;
        }
    }
    if (from < 0) {
        const int top = std::min(to, -1);
        qint64 close = closeAt(stock, top);
        result[size_t(top - from)] = close;
        for (int day = top; day > from; --day) {
            close = backward(stock, day, close);
            result[size_t(day - 1 - from)] = close;
        }
    }
    return result;
}

std::pair<qint64, qint64> DailyWalk::closesAround(qsizetype stock, int day) const
{
    {
        std::shared_lock lock(m_mutex);
        const Recent &recent = m_recent[size_t(stock)];
        if (recent.day == day) {
            return {recent.previous, recent.close};
        }
    }
    const std::vector<qint64> both = closes(stock, day - 1, day);
    std::unique_lock lock(m_mutex);
    // One remembered day per stock: a request for another day replaces it. Two threads filling it
    // at once write the same values, as the closes are deterministic.
    m_recent[size_t(stock)] = {day, both[0], both[1]};
    return {both[0], both[1]};
}

} // namespace sim
