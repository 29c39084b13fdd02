#include "Stock.h"

#include "PriceBand.h"

namespace sim {

int limitPercent(const Stock &stock)
{
    // The client judges typed prices by the same rule, so a price it lets through is one the market takes.
    return NS_service::PriceBand::percentFor(stock.name);
}

} // namespace sim
