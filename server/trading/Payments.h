#pragma once

#include "World.h"

namespace sim {

/// What the payment pages sell, paid for in simulation only: membership, cash for a VIP account and
/// coins for viewing experts. Each purchase is one transaction. Refusals are std::invalid_argument with a
/// Chinese what() (UTF-8).
class Payments
{
public:
    /// 10 yuan buy 20000 yuan of trading cash.
    static constexpr qint64 CashFenPerYuan = 2000 * 100;
    static constexpr int CoinsPerYuan = 1;
    static constexpr int MaxYuan = 10000;

    /// Membership level 1, and a VIP account for a user who has none yet.
    static void becomeMember(World &world, qint64 userId, const QString &address = QString());
    /// Adds cash to one of the user's VIP accounts; the transaction log records it as a recharge, so the
    /// figures do not count it as a gain.
    static void rechargeCash(World &world, qint64 userId, qint64 accountId, int yuan,
                             const QString &address = QString());
    static void buyCoins(World &world, qint64 userId, int yuan, const QString &address = QString());
};

} // namespace sim
