#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

/// Fee arithmetic on exact decimal rates: the sum of the rates times an amount, rounded half up to the
/// fen once, with no binary floating point in between.
class Fees
{
public:
    /// Fee in fen of `amountFen` at the sum of the given decimal rates ("0.0003" ...). Unreadable or
    /// negative rates count as 0.
    static qint64 of(qint64 amountFen, const QStringList &rates);

    /// A decimal rate as a fraction of 10^9 (nullopt when it is not a plain non-negative decimal).
    static std::optional<qint64> nanoRate(const QString &rate);
};

} // namespace sim
