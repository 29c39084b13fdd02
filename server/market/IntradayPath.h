#pragma once

#include "PriceLimits.h"

#include <vector>

namespace sim {

/// The price path of one stock on one trading day, from the open to the day's close. A minute-level
/// skeleton (a random bridge from the open to the close) carries the shape; inside each minute the 250 ms
/// steps wiggle between that minute's low and high, both of which are hit. A minute's volume trades at a
/// handful of its steps (its start, its high, its low and every 10 seconds), so the amount is exactly the
/// sum of price x volume of prices that really showed. A day that closes at a limit
/// reaches it at a seeded minute and stays sealed there; every other day stays strictly inside the band.
/// Nothing is stored: each query replays the skeleton up to its minute, which costs a few microseconds.
class IntradayPath
{
public:
    struct Params
    {
        quint64 key = 0; ///< seed, stock and day folded together
        qint64 previousCloseFen = 0;
        qint64 closeFen = 0;
        PriceLimits limits;
        double sigma = 0;     ///< daily volatility; sizes the intraday swings
        double dayShares = 0; ///< the day's total volume, roughly
    };

    /// The day so far.
    struct State
    {
        qint64 lastFen = 0;
        qint64 openFen = 0;
        qint64 highFen = 0;
        qint64 lowFen = 0;
        qint64 volume = 0; ///< shares, whole lots
        qint64 amountFen = 0;
    };

    /// A finished minute (or the running one): price at its end and running totals.
    struct MinutePoint
    {
        int minute = 0;
        qint64 priceFen = 0;
        qint64 volume = 0;
        qint64 amountFen = 0;
    };

    explicit IntradayPath(const Params &params);

    /// The state at `step` of `minute` (minute 240 is the close; step -1 is just before the minute's first
    /// trade). With `points`, one entry per minute that has begun is appended, the running minute last.
    State at(int minute, int step, std::vector<MinutePoint> *points = nullptr) const;

    qint64 openFen() const { return m_open; }
    /// The minute the limit is first reached, or -1.
    int sealMinute() const { return m_sealMinute; }

private:
    struct Minute
    {
        qint64 start = 0, end = 0, high = 0, low = 0;
        int highStep = 0, lowStep = 0;
        double amplitude = 0;
        qint64 volume = 0;
        bool sealed = false;
    };

    Minute minute(int index, qint64 start, double *level) const;
    qint64 sample(int index, const Minute &minute, int step) const;
    /// Adds the minute's trades up to and including `step`.
    void trade(int index, const Minute &minute, int step, State *state) const;

    Params m_params;
    qint64 m_open = 0;
    qint64 m_floor = 0;   // lowest price off the limits
    qint64 m_ceiling = 0; // highest price off the limits
    qint64 m_sealPrice = 0;
    int m_sealMinute = -1;
    double m_minuteSigmaFen = 0;
};

} // namespace sim
