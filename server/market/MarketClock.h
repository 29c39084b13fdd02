#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

namespace sim {

/// The exchange's notion of "now". Three modes:
///  - exchange: the system time;
///  - always-open: the system time, but trading is never closed (for demos at any hour); constructed with a
///    moment, it stands still there (tests of always-open days);
///  - fixed: a moment that stands still (tests, reproducible demos).
/// All reads and setFixed() are thread-safe. China time is UTC+8 all year, so no time-zone data is needed.
class MarketClock
{
public:
    enum class Mode
    {
        Exchange,
        AlwaysOpen,
        Fixed
    };

    /// The flags the client asks for ("is trading allowed now" etc.), named as the wire names them.
    struct Control
    {
        int BuySell = 0;    ///< orders are matched now
        int preBuySell = 0; ///< orders may be placed (everything but the end-of-day window)
        int Manage = 0;     ///< end-of-day processing, 15:00-17:00 on trading days
        int JiaoYiRi = 0;   ///< today is a trading day
        int In930_1500 = 0; ///< inside the continuous sessions

        bool operator==(const Control &) const = default;
    };

    static constexpr int ChinaOffsetSeconds = 8 * 3600;

    MarketClock() = default;
    explicit MarketClock(Mode mode, const QDateTime &fixed = QDateTime());
    MarketClock(const MarketClock &other);
    MarketClock &operator=(const MarketClock &other);

    /// "exchange", "always-open" or "fixed:<ISO time>" (an ISO time without offset is China time).
    /// Keywords are case-insensitive; anything else is nullopt.
    static std::optional<MarketClock> parse(const QString &text);
    /// The text parse() reads back to this clock (an always-open clock standing still reads back running).
    QString text() const;

    Mode mode() const;
    QDateTime now() const; ///< UTC
    QDateTime chinaNow() const;
    QDate tradingDate() const; ///< the China calendar date of now()
    /// Switches to the fixed mode at `moment`. An invalid moment is ignored.
    void setFixed(const QDateTime &moment);

    Control control() const;
    /// The flags at `moment` under exchange hours.
    static Control controlAt(const QDateTime &moment);

    static QDateTime toChinaTime(const QDateTime &moment);
    /// Monday to Friday; there is no holiday calendar.
    static bool isTradingDay(QDate day);
    static QDate previousTradingDay(QDate day);
    static QDate nextTradingDay(QDate day);

private:
    mutable std::mutex m_mutex;
    Mode m_mode = Mode::Exchange;
    QDateTime m_fixed;
};

} // namespace sim
