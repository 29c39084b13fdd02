#include "PriceLimits.h"

namespace sim {

// Integer arithmetic throughout: (p * (100 + x) + 50) / 100 is p * (1 + x/100) rounded half up.

PriceLimits PriceLimits::of(qint64 prevCloseFen, int percent)
{
    return {(prevCloseFen * (100 + percent) + 50) / 100, (prevCloseFen * (100 - percent) + 50) / 100};
}

qint64 PriceLimits::minPreviousFor(qint64 closeFen, int percent)
{
    // up(p) >= c  <=>  p * (100 + x) >= 100c - 50
    const qint64 needed = 100 * closeFen - 50;
    const qint64 divisor = 100 + percent;
    return needed <= 0 ? 0 : (needed + divisor - 1) / divisor;
}

qint64 PriceLimits::maxPreviousFor(qint64 closeFen, int percent)
{
    // down(p) <= c  <=>  p * (100 - x) + 50 < 100(c + 1)  <=>  p * (100 - x) <= 100c + 49
    return (100 * closeFen + 49) / (100 - percent);
}

} // namespace sim
