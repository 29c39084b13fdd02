/*
 * Builds a reproducible five-level book from the quote's last price, its limits and a key, so the
 * same quote and key always give the same book. The best bid and ask sit one fen apart around the
 * last price unless it is pinned at a limit. Further levels step away by random gaps until five
 * levels, the band edge or zero stop them.
 */
#include "OrderBook.h"

#include "SeededRandom.h"

namespace sim {

namespace {

// 2 to 400 lots, most of them small.
qint64 levelVolume(SeededRandom &random)
{
    const double u = random.uniform();
    // Cubing the uniform draw favours small lots: u = 0.5 gives 2 + 49 = 51 lots, or 5100 shares,
    // and u near 1 approaches 400 lots.
    return (2 + qint64(398 * u * u * u)) * 100;
}

// Dearer stocks show wider gaps between levels.
qint64 gap(SeededRandom &random, qint64 price)
{
    // At 1091 fen widest is 0, so every gap is 1 fen; at 5000 fen widest is 2, giving gaps of 1 to
    // 3 fen.
    const qint64 widest = price / 2000;
    return 1 + (widest > 0 ? qint64(random.next() % quint64(widest + 1)) : 0);
}

} // namespace

void OrderBook::fill(Quote &quote, quint64 key)
{
    quote.bidPriceFen.fill(0);
    quote.bidVolume.fill(0);
    quote.askPriceFen.fill(0);
    quote.askVolume.fill(0);
    if (quote.suspended || quote.lastFen <= 0) {
        return;
    }
    SeededRandom random(key);
    const qint64 last = quote.lastFen;
    const qint64 up = quote.limitUpFen;
    const qint64 down = quote.limitDownFen;

    qint64 bid = 0;
    qint64 ask = 0;
    // At the upper limit ask stays 0, so the ask loop never runs; at the lower limit bid stays 0
    // and only asks are filled.
    if (last >= up) {
        bid = up;
    } else if (last <= down) {
        ask = down;
    } else if (random.uniform() < 0.5) {
        ask = last; // the last trade lifted the offer
        bid = last - 1;
    } else {
        bid = last;
        ask = last + 1;
    }

    // The loop stops at five levels, below the lower limit or at zero, and any unfilled levels
    // keep the zeros set above.
    for (size_t level = 0; bid > 0 && bid >= down && level < 5; ++level) {
        quote.bidPriceFen[level] = bid;
        quote.bidVolume[level] = levelVolume(random);
        bid -= gap(random, bid);
    }
    for (size_t level = 0; ask > 0 && ask <= up && level < 5; ++level) {
        quote.askPriceFen[level] = ask;
        quote.askVolume[level] = levelVolume(random);
        ask += gap(random, ask);
    }
    if (last >= up) {
        quote.bidVolume[0] *= 50; // buyers queue at a sealed limit
    } else if (last <= down) {
        quote.askVolume[0] *= 50;
    }
}

} // namespace sim
