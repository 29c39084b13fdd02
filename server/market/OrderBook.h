#pragma once

#include "Quote.h"

namespace sim {

/// Fills the five bid and ask levels of a quote around its last price. Prices are whole fen inside the
/// day's band; volumes are whole lots. At the upper limit the asks are empty and the bids stack at the
/// limit; at the lower limit the reverse. A suspended quote gets an empty book.
class OrderBook
{
public:
    /// Uses quote.lastFen, limitUpFen, limitDownFen and suspended; `key` fixes the random part.
    static void fill(Quote &quote, quint64 key);
};

} // namespace sim
