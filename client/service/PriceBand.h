#pragma once

#include <QString>

namespace NS_service {

/// The width of a stock's daily price band, the one rule the client and the service share: prices may move
/// 10% either way from the previous close, 5% for a stock under special treatment, which the exchange marks
/// by a short name beginning with "S" or "*S" ("ST", "*ST", "S*ST", "SST" and the unreformed "S" shares).
class PriceBand
{
public:
    static constexpr int NormalPercent = 10;
    static constexpr int NarrowPercent = 5;

    /// True when the short name `name` marks a stock under special treatment.
    static bool isNarrow(const QString &name);
    /// The band's half-width in percent for a stock named `name`: NarrowPercent or NormalPercent.
    static int percentFor(const QString &name);
};

} // namespace NS_service
