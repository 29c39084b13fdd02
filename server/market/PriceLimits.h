#pragma once

#include <QtGlobal>

namespace sim {

/// The daily price band: prevClose x (1 +/- percent/100), each rounded half up to the fen.
struct PriceLimits
{
    qint64 upFen = 0;
    qint64 downFen = 0;

    static PriceLimits of(qint64 prevCloseFen, int percent);
    /// The smallest previous close whose upper limit reaches `closeFen`.
    static qint64 minPreviousFor(qint64 closeFen, int percent);
    /// The largest previous close whose lower limit is still at or below `closeFen`.
    static qint64 maxPreviousFor(qint64 closeFen, int percent);

    bool contains(qint64 priceFen) const { return priceFen >= downFen && priceFen <= upFen; }
    bool operator==(const PriceLimits &) const = default;
};

} // namespace sim
