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
    /// Fee in fen of `amountFen` at the sum of the given decimal rates ("0.0003" ...). Throws
    /// std::invalid_argument for a rate nanoRate cannot read: a mistyped rate is never charged as 0.
    static qint64 of(qint64 amountFen, const QStringList &rates);

    /// The price a share must sell at for `quantity` shares to bring back `costFen` after fees at the sum of
    /// `sellRates`: cost / quantity / (1 − rates), in yuan with three decimals rounded half up. "0.000" for
    /// no shares or rates that take the whole sale. Throws as of() does for an unreadable rate.
    static QString breakEvenPrice(qint64 costFen, qint64 quantity, const QStringList &sellRates);

    /// A decimal rate as a fraction of 10^9 (nullopt when it is not a plain non-negative decimal with at
    /// most nine decimals).
    static std::optional<qint64> nanoRate(const QString &rate);
};

} // namespace sim
