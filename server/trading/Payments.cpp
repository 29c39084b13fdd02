/*
 * Sells membership, VIP cash and coins. Each purchase is one write transaction with an audit
 * record of the user or account it touches. Amounts are whole yuan, checked by checkAmount()
 * before any transaction opens.
 */
#include "Payments.h"

#include "AccountFigures.h"
#include "AuditLog.h"
#include "Formatting.h"
#include "UserRegistry.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

[[noreturn]] void refuse(const QString &reason)
{
    throw std::invalid_argument(reason.toStdString());
}

void checkAmount(int yuan)
{
    // The accepted range is 1 to MaxYuan inclusive; zero and negative amounts are refused.
    if (yuan < 1 || yuan > Payments::MaxYuan) {
        refuse(u"充值金额须在1到%1元之间。"_s.arg(Payments::MaxYuan));
    }
}

} // namespace

void Payments::becomeMember(World &world, qint64 userId, const QString &address)
{
    world.db.write([&](Transaction &tx) {
        AuditLog::Change audit = AuditLog::Change::user(world, tx, userId);
        // The level < 1 condition means the update only raises a level, so a higher existing level
        // stays.
        tx.prepare("UPDATE users SET level = 1 WHERE id = ? AND level < 1").bindAll(userId).run();
        audit.record(AuditLog::Actor::user(userId, address), u"membership"_s);
        Statement vip = tx.prepare("SELECT COUNT(*) FROM accounts WHERE user_id = ? AND type = ?");
        vip.bindAll(userId, u"VIP账户"_s);
        vip.step();
        // A repeated call does not open a second VIP account.
        if (vip.int64(0) == 0) {
            UserRegistry::openAccount(world, tx, userId, u"VIP账户"_s, u"VIP账户"_s, world.config.vipCashFen);
        }
    });
}

void Payments::rechargeCash(World &world, qint64 userId, qint64 accountId, int yuan, const QString &address)
{
    checkAmount(yuan);
    world.db.write([&](Transaction &tx) {
        Statement account = tx.prepare("SELECT user_id, type, name, cash FROM accounts WHERE id = ?");
        account.bindAll(accountId);
        // Another user's account gets the same refusal as a missing one.
        if (!account.step() || account.int64(0) != userId) {
            refuse(u"没有这个账户。"_s);
        }
        if (account.text(1).compare(u"VIP账户"_s, Qt::CaseInsensitive) != 0) {
            refuse(u"只有VIP账户可以充值资金。"_s);
        }
        // For example, 10 yuan × 200000 = 2000000 fen, which is 20000 yuan of cash.
        const qint64 fen = qint64(yuan) * CashFenPerYuan;
        // Repeated recharges must not carry cash past the figures the rules are sized for.
        if (account.int64(3) > Formatting::MaxAmountFen - fen) {
            refuse(u"账户资金已达上限，不能再充值。"_s);
        }
        AuditLog::Change audit = AuditLog::Change::account(world, tx, accountId);
        tx.prepare("UPDATE accounts SET cash = cash + ? WHERE id = ?").bindAll(fen, accountId).run();
        audit.record(AuditLog::Actor::user(userId, address), u"recharge"_s, u"%1 yuan"_s.arg(yuan));
        // The row is logged with the recharge kind, which Reconciliation sums as deposits.
        tx.prepare("INSERT INTO trades (account_id, kind, nature, code, name, quantity, amount, total, time, result) "
                   "VALUES (?, ?, ?, '', '', 0, ?, ?, ?, ?)")
            .bindAll(accountId, AccountFigures::rechargeKind(), u"资金"_s, fen, fen, Formatting::nowText(world),
                     u"成功"_s)
            .run();
    });
}

void Payments::buyCoins(World &world, qint64 userId, int yuan, const QString &address)
{
    checkAmount(yuan);
    world.db.write([&](Transaction &tx) {
        AuditLog::Change audit = AuditLog::Change::user(world, tx, userId);
        tx.prepare("UPDATE users SET points = points + ? WHERE id = ?")
            .bindAll(qint64(yuan) * CoinsPerYuan, userId)
            .run();
        // An unknown user id updates no row; this is the only refusal after checkAmount().
        if (tx.changes() != 1) {
            refuse(u"没有这个用户。"_s);
        }
        audit.record(AuditLog::Actor::user(userId, address), u"buy-coins"_s, u"%1 yuan"_s.arg(yuan));
    });
}

} // namespace sim
