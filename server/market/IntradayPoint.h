#pragma once

#include <QDateTime>

namespace sim {

/// One minute of today's chart: the price at the minute's end (or now, for the running minute) and the
/// running totals, so the average-price line is amountFen / volume.
struct IntradayPoint
{
    QDateTime time; ///< the minute's start, China time
    qint64 priceFen = 0;
    qint64 volume = 0;
    qint64 amountFen = 0;

    bool operator==(const IntradayPoint &) const = default;
};

} // namespace sim
