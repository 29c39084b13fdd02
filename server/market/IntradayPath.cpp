#include "IntradayPath.h"

#include "SeededRandom.h"
#include "SessionTime.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sim {

namespace {

constexpr int Minutes = SessionTime::Minutes;
constexpr int Steps = SessionTime::StepsPerMinute;
// Besides its start, high and low, a minute prints a trade every 10 seconds.
constexpr int PrintEvery = 40;

enum Tag : quint64
{
    DayTag = 1,
    StepTag
};

// Share of the day's volume per minute: busy after the open and before the close, a smaller bump after
// lunch, quiet in between.
const std::array<double, Minutes> &volumeWeights()
{
    static const std::array<double, Minutes> weights = [] {
        std::array<double, Minutes> w{};
        double sum = 0;
        for (int m = 0; m < Minutes; ++m) {
            const double afterLunch = m >= SessionTime::MorningMinutes ? m - SessionTime::MorningMinutes : 1e9;
            w[size_t(m)] = 1.0 + 2.0 * std::exp(-m / 15.0) + 0.6 * std::exp(-afterLunch / 10.0) +
                           1.0 * std::exp(-(Minutes - 1 - m) / 12.0);
            sum += w[size_t(m)];
        }
        for (double &value : w) {
            value /= sum;
        }
        return w;
    }();
    return weights;
}

qint64 bound(qint64 value, qint64 low, qint64 high)
{
    return std::max(low, std::min(value, high));
}

// Rounds half up to the fen; llround is a library call, and this runs for every step of every quote.
qint64 toFen(double value)
{
    return value <= 0 ? 0 : qint64(value + 0.5);
}

qint64 wholeLots(double shares)
{
    return std::max<qint64>(1, toFen(shares / 100.0)) * 100;
}

} // namespace

IntradayPath::IntradayPath(const Params &params) : m_params(params)
{
    const PriceLimits &limits = m_params.limits;
    m_floor = limits.downFen + 1;
    m_ceiling = std::max(m_floor, limits.upFen - 1);
    const qint64 previous = m_params.previousCloseFen;
    m_minuteSigmaFen = double(previous) * m_params.sigma * 1.2 / std::sqrt(double(Minutes));

    SeededRandom random(SeededRandom::key({m_params.key, DayTag}));
    const double gap = random.normal();
    const double sealDraw = random.uniform();
    if (m_params.closeFen >= limits.upFen || m_params.closeFen <= limits.downFen) {
        m_sealPrice = m_params.closeFen >= limits.upFen ? limits.upFen : limits.downFen;
        // Some open at the limit and never leave it; the rest get there, mostly in the morning.
        m_sealMinute = sealDraw < 0.15 ? 0 : 1 + int((Minutes - 1) * std::pow((sealDraw - 0.15) / 0.85, 2.0));
    }
    if (m_sealMinute == 0) {
        m_open = m_sealPrice;
    } else {
        // The open leans towards where the day ends and gaps a little.
        const double towardsClose = 0.3 * std::log(double(m_params.closeFen) / double(previous));
        const double opened = double(previous) * std::exp(towardsClose + 0.3 * m_params.sigma * gap);
        m_open = bound(toFen(opened), m_floor, m_ceiling);
    }
}

IntradayPath::Minute IntradayPath::minute(int index, qint64 start, double *level) const
{
    Minute m;
    m.start = start;
    // One mix instead of a full key: this runs 240 times per quote.
    SeededRandom random(SeededRandom::mix(m_params.key ^ (quint64(index + 1) * 0xD1B54A32D192ED03ULL)));
    const double volumeDraw = 0.5 + random.uniform();
    if (m_sealMinute >= 0 && index >= m_sealMinute) {
        m.start = m.end = m.high = m.low = m_sealPrice;
        m.sealed = true;
        // A sealed board still trades, thinly.
        m.volume = wholeLots(m_params.dayShares * volumeWeights()[size_t(index)] * volumeDraw * 0.15);
        return m;
    }

    // Brownian bridge towards the target at the end minute.
    const int endMinute = m_sealMinute >= 0 ? m_sealMinute : Minutes;
    const double target = double(m_sealMinute >= 0 ? m_sealPrice : m_params.closeFen);
    const double left = double(endMinute - index);
    const double z = random.normal();
    if (index + 1 == endMinute) {
        m.end = qint64(target);
        *level = target;
    } else {
        const double next = *level + (target - *level) / left + m_minuteSigmaFen * std::sqrt((left - 1) / left) * z;
        *level = std::clamp(next, double(m_floor), double(m_ceiling));
        m.end = bound(toFen(*level), m_floor, m_ceiling);
    }

    m.amplitude = std::max(1.0, 0.6 * m_minuteSigmaFen);
    m.high = bound(std::max(m.start, m.end) + qint64(m.amplitude * random.uniform()), m_floor, m_ceiling);
    m.low = bound(std::min(m.start, m.end) - qint64(m.amplitude * random.uniform()), m_floor, m_ceiling);
    m.high = std::max(m.high, m.start);
    m.low = std::min(m.low, m.start);
    // The steps where the minute's extremes trade; never step 0, which belongs to the start price.
    const quint64 places = random.next();
    m.highStep = 1 + int(places % (Steps - 1));
    m.lowStep = 1 + int((places >> 32) % (Steps - 2));
    if (m.lowStep >= m.highStep) {
        ++m.lowStep;
    }
    m.volume = wholeLots(m_params.dayShares * volumeWeights()[size_t(index)] * volumeDraw);
    return m;
}

qint64 IntradayPath::sample(int index, const Minute &m, int step) const
{
    if (step == 0 || m.sealed) {
        return m.start;
    }
    if (step == m.highStep) {
        return m.high;
    }
    if (step == m.lowStep) {
        return m.low;
    }
    const double base = double(m.start) + double(m.end - m.start) * step / Steps;
    if (step % PrintEvery == 0) {
        return bound(toFen(base), m.low, m.high);
    }
    const double noise = SeededRandom::unit(SeededRandom::key({m_params.key, StepTag, quint64(index), quint64(step)}));
    return bound(toFen(base + m.amplitude * (2 * noise - 1)), m.low, m.high);
}

void IntradayPath::trade(int index, const Minute &m, int step, State *state) const
{
    // The print steps, then the high and low steps unless they fall on a print step already.
    std::array<int, Steps / PrintEvery + 2> steps{};
    size_t count = 0;
    for (int s = 0; s < Steps; s += PrintEvery) {
        steps[count++] = s;
    }
    for (const int extreme : {m.highStep, m.lowStep}) {
        if (extreme % PrintEvery != 0) {
            steps[count++] = extreme;
        }
    }
    // The minute's lots, split as evenly as whole lots allow.
    const qint64 lots = m.volume / 100;
    for (size_t i = 0; i < count; ++i) {
        if (steps[i] > step) {
            continue;
        }
        const qint64 shares = (lots * qint64(i + 1) / qint64(count) - lots * qint64(i) / qint64(count)) * 100;
        state->volume += shares;
        state->amountFen += shares * sample(index, m, steps[i]);
    }
}

IntradayPath::State IntradayPath::at(int minuteIndex, int step, std::vector<MinutePoint> *points) const
{
    minuteIndex = std::clamp(minuteIndex, 0, Minutes);
    step = minuteIndex == Minutes ? 0 : std::clamp(step, -1, Steps - 1);

    State state;
    state.openFen = state.highFen = state.lowFen = state.lastFen = m_open;
    double level = double(m_open);
    qint64 price = m_open;
    for (int index = 0; index < Minutes && index <= minuteIndex; ++index) {
        const Minute m = minute(index, price, &level);
        if (index < minuteIndex) {
            state.highFen = std::max(state.highFen, m.high);
            state.lowFen = std::min(state.lowFen, m.low);
            trade(index, m, Steps - 1, &state);
            price = m.end;
            if (points) {
                points->push_back({index, m.end, state.volume, state.amountFen});
            }
            continue;
        }
        if (step < 0) {
            // Before the minute's first print (the lunch break): the price the last minute ended at. That
            // end can be a limit the path seals at right after lunch, so it counts towards high and low.
            state.lastFen = m.start;
            state.highFen = std::max(state.highFen, m.start);
            state.lowFen = std::min(state.lowFen, m.start);
            return state;
        }
        // The running minute: its steps so far.
        state.lastFen = sample(index, m, step);
        if (step >= m.highStep) {
            state.highFen = std::max(state.highFen, m.high);
        }
        if (step >= m.lowStep) {
            state.lowFen = std::min(state.lowFen, m.low);
        }
        if (step < m.highStep || step < m.lowStep) {
            for (int s = 0; s <= step; ++s) {
                const qint64 value = sample(index, m, s);
                state.highFen = std::max(state.highFen, value);
                state.lowFen = std::min(state.lowFen, value);
            }
        }
        trade(index, m, step, &state);
        if (points) {
            points->push_back({index, state.lastFen, state.volume, state.amountFen});
        }
        return state;
    }
    state.lastFen = price; // the close
    return state;
}

} // namespace sim
