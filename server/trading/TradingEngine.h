#pragma once

#include "Caller.h"
#include "Quote.h"
#include "World.h"

#include <QDate>

#include <optional>

namespace sim {

/// The trading rules of the simulation. Every order is one database transaction that checks and changes
/// cash, holdings and the log together, so concurrent orders can never overdraw cash or oversell shares.
/// An order that cannot be executed (closed market, suspension, a limit, too little cash or too few shares,
/// an unusable number) answers false and changes nothing; an account the caller does not own is refused
/// with a fault.
class TradingEngine
{
public:
    explicit TradingEngine(World &world) : m_world(world) {}

    /// The account id of an argument; a fault when it is not a number or no such account exists.
    qint64 accountOf(Transaction &tx, const QString &argument) const;
    /// Faults unless the caller owns the account.
    void requireOwner(Transaction &tx, qint64 accountId, const Caller &caller) const;
    /// Faults unless the caller owns the account or the account is public (experts, rankings).
    void requireReadable(Transaction &tx, qint64 accountId, const Caller &caller) const;

    /// 1 may buy, -1 an open short position in the stock, 0 may not (unknown code).
    int buyCheck(const Caller &caller, const QString &account, const QString &code);
    /// 1 may short, -1 a waiting pre-order or open short in the stock, -2 the stock is held, 0 may not.
    int shortCheck(const Caller &caller, const QString &account, const QString &code);

    bool buyNow(const Caller &caller, const QString &account, const QString &code, const QString &quantity);
    bool sellNow(const Caller &caller, const QString &account, const QString &code, const QString &quantity);
    bool buyPre(const Caller &caller, const QString &account, const QString &code, const QString &price,
                const QString &quantity);
    bool sellPre(const Caller &caller, const QString &account, const QString &code, const QString &price,
                 const QString &quantity);
    bool cancel(const Caller &caller, const QString &account, const QString &orderId, const QString &reason);
    bool isWaiting(const Caller &caller, const QString &orderId);
    bool shortSell(const Caller &caller, const QString &account, const QString &code, const QString &price,
                   const QString &quantity);
    bool closeShort(const Caller &caller, qint64 accountId, qint64 shortId, const QString &price, qint64 quantity);
    bool setTargets(const Caller &caller, qint64 holdingId, const QString &profitPrice, const QString &lossPrice);

    /// Fills waiting pre-orders the market has crossed and sells holdings whose stop targets were reached.
    /// Returns the number of fills. Runs only while real-time trading is open.
    int matchOrders();
    /// End-of-day work for every trading day up to the last one that has closed and not been settled yet:
    /// expire waiting pre-orders, make today's purchases sellable, snapshot total assets.
    void settleDueDays();
    /// Settles one day (idempotent).
    void settleDay(QDate day);

    /// Cash + frozen funds + holdings at the last price − open shorts at the last price, in fen.
    qint64 totalAssetsFen(Transaction &tx, qint64 accountId, const QDateTime &at) const;
    /// Market value of the holdings and of the open shorts, in fen.
    std::pair<qint64, qint64> positionValuesFen(Transaction &tx, qint64 accountId, const QDateTime &at) const;

    std::optional<Quote> quote(const QString &code) const;

private:
    struct Fill;
    bool fillBuy(Transaction &tx, qint64 accountId, const Quote &quote, qint64 quantity, qint64 priceFen,
                 const QString &kind, qint64 preOrderPriceFen, qint64 releaseFrozenFen);
    bool fillSell(Transaction &tx, qint64 accountId, const Quote &quote, qint64 quantity, qint64 priceFen,
                  const QString &kind, qint64 preOrderPriceFen, qint64 releaseFrozenShares);
    void logTrade(Transaction &tx, qint64 accountId, const QString &kind, const QString &nature, const Quote &quote,
                  qint64 quantity, qint64 buyPrice, qint64 sellPrice, qint64 preBuy, qint64 preSell, qint64 amount,
                  qint64 fees, qint64 total, qint64 frozen, qint64 pnl, const QString &result);
    QString now() const;

    World &m_world;
};

} // namespace sim
