#pragma once

#include "Stock.h"

#include <QDate>

#include <limits>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace sim {

/// Daily closes of every stock: a seeded random walk over trading days, pinned to the file's last close on
/// the anchor date and extended both ways. Day k is the k-th trading day after the anchor (negative
/// before it). Forward days grow from the previous close; backward days are solved from the next close, so
/// every close lies inside the band of the close before it. Closes at every 8th day are cached per stock,
/// so any close costs at most 7 steps once the checkpoints exist.
class DailyWalk
{
public:
    struct Traits
    {
        quint64 key = 0;       ///< the stock's share of every random key
        double sigma = 0;      ///< daily volatility of its own moves
        double beta = 0;       ///< how strongly it follows the whole market
        double baseShares = 0; ///< a typical day's volume
        int limitPercent = 10;
        qint64 anchorCloseFen = 0;
    };

    /// The file's prices are from the session of 2026-02-24 (a Tuesday) or shortly before.
    static QDate anchorDate();
    /// Trading days supported either side of the anchor (about 30 years).
    static constexpr int MaxDays = 7830;
    /// Prices never fall below this; it keeps the band at least one fen wide on each side.
    static constexpr qint64 MinFen = 20;

    /// Trading-day index of `day` relative to the anchor; weekends count as the Friday before. No range check.
    static int dayIndex(QDate day);
    static QDate dateOf(int index);
    static bool inRange(int index) { return index >= -MaxDays && index <= MaxDays; }

    DailyWalk(const std::vector<Stock> &stocks, quint64 seed);

    const Traits &traits(qsizetype stock) const { return m_traits[size_t(stock)]; }
    /// About one stock in 500 is suspended on any day; the close then stays where it was.
    bool suspended(qsizetype stock, int day) const;
    qint64 closeAt(qsizetype stock, int day) const;
    /// Closes of days from..to inclusive.
    std::vector<qint64> closes(qsizetype stock, int from, int to) const;
    /// The closes of day - 1 and of day. The last answer per stock is remembered: quotes ask for the same
    /// day over and over.
    std::pair<qint64, qint64> closesAround(qsizetype stock, int day) const;

private:
    double shock(qsizetype stock, int day) const;
    qint64 forward(qsizetype stock, int day, qint64 previous) const;
    qint64 backward(qsizetype stock, int day, qint64 close) const;
    qint64 checkpoint(qsizetype stock, int slot, bool ahead) const;

    quint64 m_seed;
    std::vector<Traits> m_traits;
    mutable std::shared_mutex m_mutex;
    mutable std::vector<std::vector<qint64>> m_ahead;  // close at day 8*i
    mutable std::vector<std::vector<qint64>> m_behind; // close at day -8*i
    struct Recent
    {
        int day = std::numeric_limits<int>::min();
        qint64 previous = 0;
        qint64 close = 0;
    };
    mutable std::vector<Recent> m_recent;
};

} // namespace sim
