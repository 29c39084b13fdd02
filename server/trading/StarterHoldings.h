#pragma once

#include "World.h"

#include <QDateTime>
#include <QStringList>

namespace sim {

/// A few settled holdings in each of a user's accounts, bought at the market on the previous trading
/// morning, so selling works at once (demo users, and contest students under load from the first minute).
/// They are bought through the engine, so fees, the trade log and the audit log are those of any buy.
class StarterHoldings
{
public:
    /// 10:00 China time of the last weekday before `chinaToday`: when the holdings are bought.
    static QDateTime buyingMorning(QDate chinaToday);
    /// Three ordinary main-board stocks of 5 to 30 yuan trading at `at`, the same for everyone.
    static QStringList codes(const Market &market, const QDateTime &at);
    /// Buys about a tenth of each account's cash of each of `codes` in whole lots, at world.clock's time
    /// (set it to buyingMorning()), then makes the shares sellable. Returns the fills.
    static int buy(World &world, qint64 userId, const QString &name, const QStringList &codes);
};

} // namespace sim
