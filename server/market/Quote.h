#pragma once

#include <QDateTime>
#include <QString>

#include <array>

namespace sim {

/// One stock's market snapshot. Prices are fen; a price of 0 means "none" (no trade yet, an empty level).
struct Quote
{
    QString code;
    QString name;
    QString market; ///< "SH", "SZ" or "BJ"
    /// When the prices were last set, China time (UTC+8 offset): the 250 ms step in a session, 11:30 over
    /// lunch, 15:00 after the close, the previous trading day's 15:00 before the open.
    QDateTime time;
    qint64 prevCloseFen = 0;
    qint64 openFen = 0; ///< 0 until the first trade of the day
    qint64 highFen = 0; ///< 0 until the first trade of the day
    qint64 lowFen = 0;  ///< 0 until the first trade of the day
    qint64 lastFen = 0; ///< the previous close until the first trade
    qint64 volume = 0;  ///< shares traded today
    qint64 amountFen = 0;
    std::array<qint64, 5> bidPriceFen{};
    std::array<qint64, 5> bidVolume{};
    std::array<qint64, 5> askPriceFen{};
    std::array<qint64, 5> askVolume{};
    bool suspended = false;
    bool limitUp = false;   ///< last is at the upper limit
    bool limitDown = false; ///< last is at the lower limit
    qint64 limitUpFen = 0;  ///< today's highest allowed price
    qint64 limitDownFen = 0;

    bool operator==(const Quote &) const = default;
};

} // namespace sim
