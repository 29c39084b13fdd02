#pragma once

#include "Database.h"
#include "ServiceRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace sim {

/// The stock-taking of the transaction log: per stock, what was bought and sold and how (pre-orders,
/// real-time orders, and sells made by profit and loss targets), summed per China day or over a range.
/// Only fills count: order placements, cancellations and recharges are no trades.
class TradeTotals
{
public:
    enum class Side
    {
        None,
        Buy,
        Sell
    };
    enum class Way
    {
        PreOrder, ///< a filled pre-order ("埋单")
        RealTime, ///< a market order, a short sale, a buy-back
        Target,   ///< a sale made by a stop-profit or stop-loss price
    };
    struct Kind
    {
        Side side = Side::None;
        Way way = Way::RealTime;
    };
    /// How a log row counts, by its kind and nature texts.
    static Kind classify(const QString &kind, const QString &nature);

    struct Filter
    {
        QDateTime from; ///< inclusive
        QDateTime to;   ///< exclusive
        std::optional<QString> code;
        std::optional<qint64> groupId; ///< approved members of this group only
    };
    /// Totals per China day and stock, by day then code.
    static NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 perDay(Transaction &tx, const Filter &filter);
    /// Totals per stock over the whole range, labelled `label`, by code.
    static NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 overRange(Transaction &tx, const Filter &filter,
                                                                          const QString &label);

    /// The measures the client ranks by: 0 sold shares, 1 sold amount, 2 sells, 3 bought shares, 4 bought
    /// amount, 5 buys, 6 traded shares, 7 traded amount, 8 trades.
    static constexpr int MeasureCount = 9;
    /// Keeps the `top` best rows by the measure, best first (ties by code).
    static void rank(NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 &rows, int measure, int top);
};

} // namespace sim
