#pragma once

#include "DailyBar.h"
#include "DailyWalk.h"
#include "IntradayPoint.h"
#include "Quote.h"
#include "SessionTime.h"
#include "Universe.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace sim {

class IntradayPath;

/// Simulated quotes for the whole universe. A quote is a pure function of (seed, code, moment) plus any
/// overrides: the same seed and clock give the same answers on every run and on every thread.
///
/// - Daily closes come from DailyWalk (anchored at the file's prices on 2026-02-24), so the previous close
///   rolls forward each trading day.
/// - Within a session prices move in 250 ms steps along an IntradayPath; outside the sessions they rest at
///   the last session value (11:30 over lunch, the close after 15:00 and over weekends).
/// - Before 9:30 nothing has traded: last is the previous close, open/high/low are 0, volume is 0, and the
///   book stands around the previous close.
/// - About 0.2% of stocks are suspended on any day: all book levels 0, last = previous close.
/// - Dates further than DailyWalk::MaxDays trading days from the anchor have no prices.
/// - The first question about a new date walks every asked stock's closes up to it once (about half a
///   second for the whole universe a year from the anchor); after that a quote costs microseconds.
class Market
{
public:
    /// Applies at every moment until cleared. Suspension wins over limitUp, limitUp over limitDown, and
    /// both over lastFen. Volume and the day's open stay as simulated.
    struct Override
    {
        std::optional<qint64> lastFen; ///< pins the last price (clamped to the band); the book follows it
        bool suspended = false;
        bool limitUp = false;   ///< pins the last price to the upper limit
        bool limitDown = false; ///< pins the last price to the lower limit
    };

    Market(const Universe &universe, quint64 seed);
    ~Market();
    Market(const Market &) = delete;
    Market &operator=(const Market &) = delete;

    const Universe &universe() const { return m_universe; }
    quint64 seed() const { return m_seed; }

    /// nullopt for an unknown code, an invalid moment or a date out of range.
    std::optional<Quote> quote(const QString &code, const QDateTime &at) const;
    /// Every stock of the universe, in its order.
    std::vector<Quote> quotes(const QDateTime &at) const;

    /// Up to `count` bars ending at `lastDay` (a non-trading day means the one before), oldest first.
    /// With a valid `asOf`, days after it are left out and the bar of its own day is the quote at `asOf`
    /// (none before 9:30).
    std::vector<DailyBar> dailyBars(const QString &code, QDate lastDay, int count,
                                    const QDateTime &asOf = QDateTime()) const;
    /// One point per minute of the trading day of `at` that has begun by `at`; empty before 9:30 and on a
    /// suspended day. The running minute's price is the quote's last price.
    std::vector<IntradayPoint> intraday(const QString &code, const QDateTime &at) const;

    /// Overrides of unknown codes are ignored.
    void setOverride(const QString &code, Override override);
    void clearOverride(const QString &code);
    void clearOverrides();
    /// Changes with every change of the overrides.
    quint64 overrideGeneration() const { return m_overrideGeneration.load(); }

    static QDate anchorDate() { return DailyWalk::anchorDate(); }

private:
    struct Day
    {
        int index = 0;
        qint64 previousCloseFen = 0;
        qint64 closeFen = 0;
        bool suspended = false;
    };

    std::optional<Day> day(qsizetype stock, QDate date) const;
    IntradayPath path(qsizetype stock, const Day &day) const;
    Quote quoteAt(qsizetype stock, const SessionTime::Position &position) const;
    /// quoteAt() through the per-step cache.
    Quote cachedQuote(qsizetype stock, const SessionTime::Position &position) const;
    DailyBar fullBar(qsizetype stock, const Day &day, QDate date) const;
    std::optional<Override> overrideOf(const QString &code) const;
    void applyOverride(Quote &quote, const Override &override, quint64 bookKey) const;
    quint64 bookKey(qsizetype stock, const SessionTime::Position &position, int dayIndex) const;

    /// The last quote made for each stock: many clients ask for the same stock within one 250 ms step, and a
    /// quote is a pure function of the step and the overrides. Striped locks keep threads apart.
    struct CachedQuote
    {
        qint64 stamp = -1;
        quint64 generation = 0;
        Quote quote;
    };
    static constexpr int CacheStripes = 64;
    static qint64 stampOf(const SessionTime::Position &position);

    Universe m_universe;
    quint64 m_seed;
    mutable std::vector<CachedQuote> m_cache;
    mutable std::array<std::mutex, CacheStripes> m_cacheMutexes;
    std::atomic<quint64> m_overrideGeneration = 0;
    DailyWalk m_walk;
    mutable std::shared_mutex m_overrideMutex;
    QHash<QString, Override> m_overrides;
};

} // namespace sim
