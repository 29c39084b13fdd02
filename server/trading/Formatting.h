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
    /// Fen as yuan with exactly two decimals: 1234 -> "12.34", -5 -> "-0.05".
    static QString fenText(qint64 fen);
    /// Decimal yuan text as fen: "12", "12.3", "12.34", "-1.5", ".5" (surrounding blanks ignored). Refuses
    /// more than two significant decimals, exponents, group separators and anything else.
    static std::optional<qint64> parseFen(const QString &decimalText);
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
