#pragma once

#include "SessionTime.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace sim {

struct World;

/// How figures and times leave the engine: money as decimal text of yuan, times in China time, and the
/// one time format stored in the database.
class Formatting
{
public:
    /// The largest figures a client may send. Quantities go back to clients as 32-bit ints, so they stay
    /// below 2^31; a quantity times a price is at most 10^17 fen, which leaves 64 bits room for the fees
    /// and for sums of many such figures.
    static constexpr qint64 MaxQuantity = 1'000'000'000;              ///< shares in one order or holding
    static constexpr qint64 MaxPriceFen = 1'000'000LL * 100;          ///< a million yuan a share
    static constexpr qint64 MaxAmountFen = 1'000'000'000'000LL * 100; ///< a million million yuan

    /// Fen as yuan with exactly two decimals: 1234 -> "12.34", -5 -> "-0.05".
    static QString fenText(qint64 fen);
    /// Decimal yuan text as fen: "12", "12.3", "12.34", "-1.5", ".5" (surrounding blanks ignored). Refuses
    /// more than two significant decimals, exponents, group separators, amounts beyond ±MaxAmountFen and
    /// anything else.
    static std::optional<qint64> parseFen(const QString &decimalText);
    /// A price as parseFen reads it, from 0 to MaxPriceFen.
    static std::optional<qint64> parsePriceFen(const QString &decimalText);
    /// A price with any number of decimals ("12.346"), rounded to whole fen up or down, from 0 to MaxPriceFen.
    /// A target compared with prices in whole fen keeps its meaning: a bid reaches 12.346 exactly when it
    /// reaches 12.35, and falls to it exactly when it falls to 12.34.
    static std::optional<qint64> parsePriceFenRounded(const QString &decimalText, bool roundUp);
    /// A count of shares: decimal digits with an optional "+" (surrounding blanks ignored), from 0 to
    /// MaxQuantity.
    static std::optional<qint64> parseQuantity(const QString &text);
    /// "yyyy-MM-dd HH:mm:ss" in China time.
    static QString chinaTime(const QDateTime &utc);
    /// The stored form of a moment: ISO 8601 in UTC with milliseconds, so stored texts sort as times.
    static QString storedTime(const QDateTime &moment);
    /// A stored time read back (invalid when unreadable).
    static QDateTime fromStored(const QString &text);
    /// The world clock's now in the stored form.
    static QString nowText(World &world);
    /// The market's state as the web pages name it: 未开盘, 交易中, 午间休市, 已收盘.
    static QString phaseText(SessionTime::Phase phase);
};

} // namespace sim
