/*
 * Runs the simulated trading of accounts against market quotes and the database: market buys and
 * sells, pre-orders that freeze cash or shares until they fill, are cancelled or expire, short
 * sales and their closing, and stop-profit and stop-loss targets on holdings. The order calls
 * first settle any trading days whose close has passed. Each then works in one database
 * transaction that checks the account and its owner, changes cash, frozen amounts, holdings,
 * orders or shorts, writes a row to the trades log through logTrade and records an audit change.
 * fillBuy and fillSell are the shared fill steps for market orders, matched pre-orders and
 * targets. matchOrders is the periodic pass that fills pre-orders and targets from current bids
 * and asks. settleDay expires day orders, frees the day's purchases for sale and snapshots each
 * account's total assets.
 */
#include "TradingEngine.h"

#include "AuditLog.h"
#include "Fees.h"
#include "Formatting.h"
#include "ServiceErrors.h"

#include <QTimeZone>

#include <map>

using namespace Qt::StringLiterals;
using NS_service::ServiceFault;

namespace sim {

namespace {

// Rejects zero and negative counts as well as text the formatter cannot read, so callers only ever
// see a positive quantity. The 100-share lot rule is left to the callers that want it.
std::optional<qint64> parseQuantity(const QString &text)
{
    const std::optional<qint64> count = Formatting::parseQuantity(text);
    if (!count || *count <= 0) {
        return std::nullopt;
    }
    return count;
}

// Same rule for prices: a parsed value of zero fen or below counts as unreadable, so an unset
// price never reaches a band check or a log row.
std::optional<qint64> parsePrice(const QString &text)
{
    const std::optional<qint64> fen = Formatting::parsePriceFen(text);
    if (!fen || *fen <= 0) {
        return std::nullopt;
    }
    return fen;
}

// Both limits are inclusive: with a band of 900 to 1,100 fen, prices of exactly 900 and 1,100 pass
// and 899 does not.
bool insideBand(const Quote &quote, qint64 priceFen)
{
    return priceFen >= quote.limitDownFen && priceFen <= quote.limitUpFen;
}

// Throws instead of returning, so an enclosing database transaction unwinds. The fault is marked
// as the sender's, meaning the request itself was at fault.
[[noreturn]] void refuse(const QString &reason)
{
    throw ServiceFault(reason, u"soap:Sender"_s);
}

/// What the audit log says of a trade: "600000 甲股份 100 @ 10.00".
QString tradeDetail(const Quote &quote, qint64 quantity, qint64 priceFen)
{
    return u"%1 %2 %3 @ %4"_s.arg(quote.code, quote.name).arg(quantity).arg(Formatting::fenText(priceFen));
}

// The 15:00 close of a China day, turned into UTC so it can serve as the quote time for the day's
// asset snapshot.
QDateTime closeOf(QDate day)
{
    return QDateTime(day, QTime(15, 0), QTimeZone(MarketClock::ChinaOffsetSeconds)).toUTC();
}

} // namespace

// Quotes at the clock's current time, with spaces stripped from the code; an empty optional means
// the market knows no such stock.
std::optional<Quote> TradingEngine::quote(const QString &code) const
{
    return m_world.market.quote(code.trimmed(), m_world.clock.now());
}

QString TradingEngine::now() const
{
    return Formatting::nowText(m_world);
}

// Refuses non-numeric, zero or negative ids and ids with no account row, by throwing. It does not
// check who owns the account; callers follow it with requireOwner.
qint64 TradingEngine::accountOf(Transaction &tx, const QString &argument) const
{
    bool ok = false;
    const qint64 id = argument.trimmed().toLongLong(&ok);
    if (!ok || id <= 0) {
        refuse(u"账户编号错误：%1"_s.arg(argument));
    }
    Statement account = tx.prepare("SELECT id FROM accounts WHERE id = ?");
    account.bindAll(id);
    if (!account.step()) {
        refuse(u"没有这个账户：%1"_s.arg(id));
    }
    return id;
}

// A caller who is not logged in, an unknown account and an account owned by someone else all get
// the same refusal, so the message does not tell which case it was.
void TradingEngine::requireOwner(Transaction &tx, qint64 accountId, const Caller &caller) const
{
    Statement owner = tx.prepare("SELECT user_id FROM accounts WHERE id = ?");
    owner.bindAll(accountId);
    if (!caller.loggedIn() || !owner.step() || owner.int64(0) != caller.userId) {
        refuse(u"账户不属于当前用户"_s);
    }
}

void TradingEngine::requireReadable(Transaction &tx, qint64 accountId, const Caller &caller) const
{
    // Besides its owner, anyone may read a public account, and a group's administrator the accounts that
    // applied to or joined the group, public or not.
    Statement account = tx.prepare("SELECT a.user_id, a.is_public, g.admin_user_id FROM accounts a LEFT JOIN groups g "
                                   "ON g.id = a.group_id AND a.group_pass IN (1, 2) WHERE a.id = ?");
    account.bindAll(accountId);
    if (!caller.loggedIn() || !account.step()) {
        refuse(u"不能查看这个账户"_s);
    }
    // The join only yields an administrator when the account's group pass is 1 or 2; otherwise
    // column 2 is null and administration grants nothing.
    const bool administered = !account.isNull(2) && account.int64(2) == caller.userId;
    // Column 1 is the public flag: any non-zero value lets any logged-in caller read the account.
    if (account.int64(0) != caller.userId && account.int64(1) == 0 && !administered) {
        refuse(u"不能查看这个账户"_s);
    }
}

// Answers 0 for a code outside the stock universe, before any account check. Otherwise it
// validates the account and its owner, throwing on failure, then answers -1 when the account has
// an open short in the stock and 1 when it may buy.
int TradingEngine::buyCheck(const Caller &caller, const QString &account, const QString &code)
{
    if (!m_world.market.universe().find(code.trimmed())) {
        return 0;
    }
    return m_world.db.read([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        Statement shorts =
            tx.prepare("SELECT COUNT(*) FROM shorts WHERE account_id = ? AND code = ? AND status = 'open'");
        shorts.bindAll(id, code.trimmed());
        shorts.step();
        return shorts.int64(0) > 0 ? -1 : 1;
    });
}

namespace {

/// Whether the account may short the stock: -2 it holds the stock, -1 a waiting pre-order or an open short
/// in it, else 1.
int shortEligibility(Transaction &tx, qint64 accountId, const QString &code)
{
    Statement held = tx.prepare("SELECT COUNT(*) FROM holdings WHERE account_id = ? AND code = ? AND quantity > 0");
    held.bindAll(accountId, code);
    held.step();
    if (held.int64(0) > 0) {
        return -2;
    }
    // Both counts are summed in one query through the numbered parameters ?1 and ?2, so account
    // and code are bound once for both subqueries.
    Statement busy = tx.prepare("SELECT (SELECT COUNT(*) FROM orders WHERE account_id = ?1 AND code = ?2 AND "
                                "status = 'waiting') + (SELECT COUNT(*) FROM shorts WHERE account_id = ?1 AND "
                                "code = ?2 AND status = 'open')");
    busy.bindAll(accountId, code);
    busy.step();
    return busy.int64(0) > 0 ? -1 : 1;
}

} // namespace

// Same shape as buyCheck: 0 for an unknown code, then the account is validated and owned before
// shortEligibility's answer is returned.
int TradingEngine::shortCheck(const Caller &caller, const QString &account, const QString &code)
{
    if (!m_world.market.universe().find(code.trimmed())) {
        return 0;
    }
    return m_world.db.read([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        return shortEligibility(tx, id, code.trimmed());
    });
}

// Writes one row of the transaction log. Amounts are fen. Callers pass total as the cash effect,
// negative for buys and positive for sells, frozen as the money held back, and pnl only on sells
// and closings. The row's time is the server's formatted now.
void TradingEngine::logTrade(Transaction &tx, qint64 accountId, const QString &kind, const QString &nature,
                             const Quote &quote, qint64 quantity, qint64 buyPrice, qint64 sellPrice, qint64 preBuy,
                             qint64 preSell, qint64 amount, qint64 fees, qint64 total, qint64 frozen, qint64 pnl,
                             const QString &result)
{
    tx.prepare("INSERT INTO trades (account_id, kind, nature, code, name, quantity, buy_price, sell_price, "
               "pre_buy_price, pre_sell_price, amount, fees, total, frozen, pnl, time, result) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(accountId, kind, nature, quote.code, quote.name, quantity, buyPrice, sellPrice, preBuy, preSell,
                 amount, fees, total, frozen, pnl, now(), result)
        .run();
}

// Fills a buy in the caller's transaction, returning false without any write when it cannot.
// releaseFrozenFen is the cash a matched pre-order froze. It returns to cash in the same update
// that takes the total, so a fill cheaper than the freeze hands back the difference. Market buys
// pass 0.
bool TradingEngine::fillBuy(Transaction &tx, qint64 accountId, const Quote &quote, qint64 quantity, qint64 priceFen,
                            const QString &kind, qint64 preOrderPriceFen, qint64 releaseFrozenFen)
{
    // Holdings go back to clients as 32-bit counts: none grows past the largest order.
    Statement held = tx.prepare("SELECT COALESCE(SUM(quantity), 0) FROM holdings WHERE account_id = ? AND code = ?");
    held.bindAll(accountId, quote.code);
    // Refuses any buy that would lift the account's shares in this stock above
    // Formatting::MaxQuantity.
    if (!held.step() || held.int64(0) + quantity > Formatting::MaxQuantity) {
        return false;
    }
    const ServerConfig &config = m_world.config;
    // For example, 300 shares at 1,250 fen make an amount of 375,000 fen; the buy-side fees are
    // added on top to give the total.
    const qint64 amount = quantity * priceFen;
    const qint64 fees = Fees::of(amount, {config.buyCommission, config.buyTax, config.transferFee});
    const qint64 total = amount + fees;

    Statement account = tx.prepare("SELECT cash, frozen FROM accounts WHERE id = ?");
    account.bindAll(accountId);
    // The freed frozen cash counts as available. With 100 fen cash, 50,000 frozen for the order
    // and a total of 49,800, the fill passes and leaves cash at 300 with frozen 50,000 lower. A
    // release larger than the account's frozen money is refused.
    if (!account.step() || account.int64(0) + releaseFrozenFen < total || account.int64(1) < releaseFrozenFen) {
        return false;
    }
    tx.prepare("UPDATE accounts SET cash = cash + ? - ?, frozen = frozen - ? WHERE id = ?")
        .bindAll(releaseFrozenFen, total, releaseFrozenFen, accountId)
        .run();

    // One holding row per account and stock: a later buy adds to its quantity, the day's bought
    // count and its cost, while first_price and opened keep the first buy's values.
    Statement holding = tx.prepare("SELECT id FROM holdings WHERE account_id = ? AND code = ?");
    holding.bindAll(accountId, quote.code);
    if (holding.step()) {
        const qint64 id = holding.int64(0);
        tx.prepare("UPDATE holdings SET quantity = quantity + ?, bought_today = bought_today + ?, cost = cost + ? "
                   "WHERE id = ?")
            .bindAll(quantity, quantity, total, id)
            .run();
    } else {
        tx.prepare("INSERT INTO holdings (account_id, code, name, quantity, bought_today, frozen, cost, first_price, "
                   "opened) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)")
            .bindAll(accountId, quote.code, quote.name, quantity, quantity, total, priceFen, now())
            .run();
    }
    // The buy price is set and the sell price is 0. The pre-order's limit is logged when there is
    // one. The cash effect is -total.
    logTrade(tx, accountId, kind, u"买入"_s, quote, quantity, priceFen, 0, preOrderPriceFen, 0, amount, fees, -total, 0,
             0, u"成交"_s);
    return true;
}

// Sells from the account's holding at priceFen, returning false without any write when there is no
// holding or too few sellable shares. releaseFrozenShares is the count a matched pre-sell froze:
// those shares become sellable for this fill and are unfrozen with it.
bool TradingEngine::fillSell(Transaction &tx, qint64 accountId, const Quote &quote, qint64 quantity, qint64 priceFen,
                             const QString &kind, qint64 preOrderPriceFen, qint64 releaseFrozenShares)
{
    Statement holding =
        tx.prepare("SELECT id, quantity, bought_today, frozen, cost FROM holdings WHERE account_id = ? AND code = ?");
    holding.bindAll(accountId, quote.code);
    if (!holding.step()) {
        return false;
    }
    const qint64 id = holding.int64(0);
    const qint64 held = holding.int64(1);
    const qint64 frozen = holding.int64(3);
    const qint64 cost = holding.int64(4);
    // Shares bought today cannot be sold, and frozen shares belong to waiting pre-sells except
    // those released here. Example: 500 held, 100 bought today, 200 frozen and 200 released leave
    // 400 sellable.
    const qint64 sellable = held - holding.int64(2) - (frozen - releaseFrozenShares);
    if (quantity > sellable || frozen < releaseFrozenShares) {
        return false;
    }
    const ServerConfig &config = m_world.config;
    const qint64 amount = quantity * priceFen;
    const qint64 fees = Fees::of(amount, {config.sellCommission, config.sellTax, config.transferFee});
    const qint64 proceeds = amount - fees;
    // The cost leaves the holding in proportion to the shares sold; the last share takes what is left.
    const qint64 costShare = quantity == held ? cost : qint64((__int128(cost) * quantity + held / 2) / held);
    // Selling every share deletes the row, and with it any targets and frozen count it held.
    if (quantity == held) {
        tx.prepare("DELETE FROM holdings WHERE id = ?").bindAll(id).run();
    } else {
        tx.prepare("UPDATE holdings SET quantity = quantity - ?, frozen = frozen - ?, cost = cost - ? WHERE id = ?")
            .bindAll(quantity, releaseFrozenShares, costShare, id)
            .run();
    }
    // Only the proceeds after sell-side fees reach cash. The log's pnl is those proceeds less the
    // cost share that left the holding.
    tx.prepare("UPDATE accounts SET cash = cash + ? WHERE id = ?").bindAll(proceeds, accountId).run();
    logTrade(tx, accountId, kind, u"卖出"_s, quote, quantity, 0, priceFen, 0, preOrderPriceFen, amount, fees, proceeds,
             0, proceeds - costShare, u"成交"_s);
    return true;
}

// Buys the whole quantity at ask 1. It trades only while the clock's BuySell control is 1, the
// stock is quoted and not suspended, ask 1 is positive and the count is a whole number of
// 100-share lots. Parsing and quoting happen before the transaction.
bool TradingEngine::buyNow(const Caller &caller, const QString &account, const QString &code, const QString &quantity)
{
    settleDueDays();
    const std::optional<qint64> count = parseQuantity(quantity);
    const std::optional<Quote> market = quote(code);
    const bool tradable = m_world.clock.control().BuySell == 1 && market && !market->suspended &&
                          market->askPriceFen[0] > 0 && count && *count % 100 == 0;
    // Account and owner are checked before the market test, so a foreign account faults even when
    // trading is shut, while a well-owned but untradable request just returns false.
    return m_world.db.write([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, id);
        if (!tradable || !fillBuy(tx, id, *market, *count, market->askPriceFen[0], u"实时买入"_s, 0, 0)) {
            return false;
        }
        audit.record(AuditLog::Actor::of(caller), u"buy"_s, tradeDetail(*market, *count, market->askPriceFen[0]));
        return true;
    });
}

// The market sell mirrors buyNow at bid 1 and under the same control, but accepts any positive
// count rather than whole lots.
bool TradingEngine::sellNow(const Caller &caller, const QString &account, const QString &code, const QString &quantity)
{
    settleDueDays();
    const std::optional<qint64> count = parseQuantity(quantity);
    const std::optional<Quote> market = quote(code);
    const bool tradable =
        m_world.clock.control().BuySell == 1 && market && !market->suspended && market->bidPriceFen[0] > 0 && count;
    return m_world.db.write([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, id);
        if (!tradable || !fillSell(tx, id, *market, *count, market->bidPriceFen[0], u"实时卖出"_s, 0, 0)) {
            return false;
        }
        audit.record(AuditLog::Actor::of(caller), u"sell"_s, tradeDetail(*market, *count, market->bidPriceFen[0]));
        return true;
    });
}

// Places a waiting buy at a limit within the day's band while the preBuySell control is 1. The
// limit's amount plus buy-side fees move from cash to frozen; for example, 200 shares at 1,000 fen
// freeze 200,000 fen plus those fees.
bool TradingEngine::buyPre(const Caller &caller, const QString &account, const QString &code, const QString &price,
                           const QString &quantity)
{
    settleDueDays();
    const std::optional<qint64> count = parseQuantity(quantity);
    const std::optional<qint64> limit = parsePrice(price);
    const std::optional<Quote> market = quote(code);
    const bool acceptable = m_world.clock.control().preBuySell == 1 && market && !market->suspended && count &&
                            *count % 100 == 0 && limit && insideBand(*market, *limit);
    return m_world.db.write([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        if (!acceptable) {
            return false;
        }
        const ServerConfig &config = m_world.config;
        const qint64 amount = *count * *limit;
        const qint64 freeze = amount + Fees::of(amount, {config.buyCommission, config.buyTax, config.transferFee});
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, id);
        Statement cash = tx.prepare("SELECT cash FROM accounts WHERE id = ?");
        cash.bindAll(id);
        if (!cash.step() || cash.int64(0) < freeze) {
            return false;
        }
        tx.prepare("UPDATE accounts SET cash = cash - ?, frozen = frozen + ? WHERE id = ?")
            .bindAll(freeze, freeze, id)
            .run();
        // The frozen sum is stored on the order, so a fill, cancellation or expiry releases
        // exactly what was taken.
        tx.prepare("INSERT INTO orders (account_id, code, name, side, price, quantity, frozen, created) "
                   "VALUES (?, ?, ?, 'buy', ?, ?, ?, ?)")
            .bindAll(id, market->code, market->name, *limit, *count, freeze, now())
            .run();
        // Logged as a placement awaiting its fill: no cash effect, the frozen sum in the frozen
        // column and the limit as the pre-buy price.
        logTrade(tx, id, u"埋单买入"_s, u"委托"_s, *market, *count, 0, 0, *limit, 0, amount, 0, 0, freeze, 0,
                 u"等待成交"_s);
        audit.record(AuditLog::Actor::of(caller), u"pre-buy"_s, tradeDetail(*market, *count, *limit));
        return true;
    });
}

// Places a waiting sell at a limit within the band. It freezes shares rather than money and,
// unlike buyPre, does not require whole lots.
bool TradingEngine::sellPre(const Caller &caller, const QString &account, const QString &code, const QString &price,
                            const QString &quantity)
{
    settleDueDays();
    const std::optional<qint64> count = parseQuantity(quantity);
    const std::optional<qint64> limit = parsePrice(price);
    const std::optional<Quote> market = quote(code);
    const bool acceptable = m_world.clock.control().preBuySell == 1 && market && !market->suspended && count && limit &&
                            insideBand(*market, *limit);
    return m_world.db.write([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        if (!acceptable) {
            return false;
        }
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, id);
        // Sellable means quantity less today's buys less shares already frozen by other pre-sells,
        // the same measure fillSell uses.
        Statement holding =
            tx.prepare("SELECT id, quantity - bought_today - frozen FROM holdings WHERE account_id = ? AND code = ?");
        holding.bindAll(id, market->code);
        if (!holding.step() || holding.int64(1) < *count) {
            return false;
        }
        tx.prepare("UPDATE holdings SET frozen = frozen + ? WHERE id = ?").bindAll(*count, holding.int64(0)).run();
        // A sell order stores 0 as its frozen money; its quantity is what later gets unfrozen on
        // the holding.
        tx.prepare("INSERT INTO orders (account_id, code, name, side, price, quantity, frozen, created) "
                   "VALUES (?, ?, ?, 'sell', ?, ?, 0, ?)")
            .bindAll(id, market->code, market->name, *limit, *count, now())
            .run();
        logTrade(tx, id, u"埋单卖出"_s, u"委托"_s, *market, *count, 0, 0, 0, *limit, *count * *limit, 0, 0, 0, 0,
                 u"等待成交"_s);
        audit.record(AuditLog::Actor::of(caller), u"pre-sell"_s, tradeDetail(*market, *count, *limit));
        return true;
    });
}

// Withdraws one of the account's waiting pre-orders and gives back what it froze. The id is parsed
// before the transaction, but a bad id only counts after the account and owner checks. So it
// returns false rather than faulting, while a foreign account still faults.
bool TradingEngine::cancel(const Caller &caller, const QString &account, const QString &orderId, const QString &reason)
{
    bool ok = false;
    const qint64 order = orderId.trimmed().toLongLong(&ok);
    return m_world.db.write([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        Statement row = tx.prepare("SELECT side, code, name, price, quantity, frozen FROM orders "
                                   "WHERE id = ? AND account_id = ? AND status = 'waiting'");
        row.bindAll(order, id);
        if (!ok || !row.step()) {
            return false;
        }
        // A Quote holding only code and name is enough for logTrade and tradeDetail.
        const bool buy = row.text(0) == u"buy"_s;
        Quote stock;
        stock.code = row.text(1);
        stock.name = row.text(2);
        const qint64 price = row.int64(3);
        const qint64 count = row.int64(4);
        const qint64 frozen = row.int64(5);
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, id);
        // A buy order gives back the frozen cash stored on it; a sell order unfreezes its share
        // count on the holding.
        if (buy) {
            tx.prepare("UPDATE accounts SET cash = cash + ?, frozen = frozen - ? WHERE id = ?")
                .bindAll(frozen, frozen, id)
                .run();
        } else {
            tx.prepare("UPDATE holdings SET frozen = frozen - ? WHERE account_id = ? AND code = ?")
                .bindAll(count, id, stock.code)
                .run();
        }
        tx.prepare("UPDATE orders SET status = 'cancelled', finished = ? WHERE id = ?").bindAll(now(), order).run();
        // A blank reason is logged as the default user-cancel text; otherwise the reason is logged
        // untrimmed.
        logTrade(tx, id, u"撤单"_s, buy ? u"埋单买入"_s : u"埋单卖出"_s, stock, count, 0, 0, buy ? price : 0,
                 buy ? 0 : price, 0, 0, 0, buy ? frozen : 0, 0, reason.trimmed().isEmpty() ? u"用户撤单"_s : reason);
        audit.record(AuditLog::Actor::of(caller), u"cancel"_s,
                     u"order %1: "_s.arg(order) + tradeDetail(stock, count, price));
        return true;
    });
}

// A malformed id faults at once. An id with no order returns false without any ownership check.
// For an existing order, the caller must own its account.
bool TradingEngine::isWaiting(const Caller &caller, const QString &orderId)
{
    bool ok = false;
    const qint64 order = orderId.trimmed().toLongLong(&ok);
    if (!ok) {
        refuse(u"埋单编号错误：%1"_s.arg(orderId));
    }
    return m_world.db.read([&](Transaction &tx) {
        Statement row = tx.prepare("SELECT account_id, status FROM orders WHERE id = ?");
        row.bindAll(order);
        if (!row.step()) {
            return false;
        }
        requireOwner(tx, row.int64(0), caller);
        return row.text(1) == u"waiting"_s;
    });
}

// A short sale opens an open position in the shorts table instead of touching holdings. It needs
// whole lots, a quoted unsuspended stock, a positive bid 1 and the BuySell control at 1.
bool TradingEngine::shortSell(const Caller &caller, const QString &account, const QString &code, const QString &price,
                              const QString &quantity)
{
    settleDueDays();
    const std::optional<qint64> count = parseQuantity(quantity);
    const std::optional<qint64> limit = parsePrice(price);
    const std::optional<Quote> market = quote(code);
    // A short sale is a market order: it fills at bid 1; the client's price has to lie within the day's band.
    const bool tradable = m_world.clock.control().BuySell == 1 && market && !market->suspended &&
                          market->bidPriceFen[0] > 0 && count && *count % 100 == 0 && limit &&
                          insideBand(*market, *limit);
    if (!tradable) {
        // Ownership is still checked, so a foreign account is a fault and not a quiet "no".
        m_world.db.read([&](Transaction &tx) { requireOwner(tx, accountOf(tx, account), caller); });
        return false;
    }
    return m_world.db.write([&](Transaction &tx) {
        const qint64 id = accountOf(tx, account);
        requireOwner(tx, id, caller);
        // Checked in the sale's own transaction, so two sales at once cannot both open a position.
        if (shortEligibility(tx, id, market->code) != 1) {
            return false;
        }
        // Only accounts whose type text equals the VIP label, ignoring case, may short.
        Statement type = tx.prepare("SELECT type, cash FROM accounts WHERE id = ?");
        type.bindAll(id);
        type.step();
        if (type.text(0).compare(u"VIP账户"_s, Qt::CaseInsensitive) != 0) {
            return false; // short selling is for members' VIP accounts
        }
        const ServerConfig &config = m_world.config;
        const qint64 fill = market->bidPriceFen[0];
        const qint64 amount = *count * fill;
        const qint64 fees = Fees::of(amount, {config.sellCommission, config.sellTax, config.transferFee});
        const qint64 proceeds = amount - fees;
        // The margin (the sale's value and its fees) comes from cash; margin and proceeds stay frozen until
        // the position is closed. Half of the cash is the basis of a short sale: the margin takes at most that.
        const qint64 margin = amount + fees;
        // Requires margin to be at most half the cash. With 1,000,000 fen cash, a margin of
        // 400,000 passes since 600,000 would remain, while 600,000 fails.
        if (margin > type.int64(1) - margin) {
            return false;
        }
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, id);
        // Cash drops by the margin while frozen rises by margin plus proceeds. For a 100,000 fen
        // sale with 300 fen fees: cash falls 100,300, frozen rises 200,000, and the position
        // stores both figures.
        tx.prepare("UPDATE accounts SET cash = cash - ?, frozen = frozen + ? WHERE id = ?")
            .bindAll(margin, margin + proceeds, id)
            .run();
        tx.prepare("INSERT INTO shorts (account_id, code, name, quantity, price, proceeds, frozen, opened) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .bindAll(id, market->code, market->name, *count, fill, proceeds, margin + proceeds, now())
            .run();
        logTrade(tx, id, u"卖空"_s, u"卖出"_s, *market, *count, 0, fill, 0, *limit, amount, fees, proceeds,
                 margin + proceeds, 0, u"成交"_s);
        audit.record(AuditLog::Actor::of(caller), u"short"_s, tradeDetail(*market, *count, fill));
        return true;
    });
}

// Buys back part or all of an open short at ask 1. The client's price only has to lie inside the
// band, and the quantity must be positive and no more than the position's.
bool TradingEngine::closeShort(const Caller &caller, qint64 accountId, qint64 shortId, const QString &price,
                               qint64 quantity)
{
    settleDueDays();
    return m_world.db.write([&](Transaction &tx) {
        const qint64 id = accountOf(tx, QString::number(accountId));
        requireOwner(tx, id, caller);
        Statement position = tx.prepare("SELECT code, quantity, proceeds, frozen FROM shorts "
                                        "WHERE id = ? AND account_id = ? AND status = 'open'");
        position.bindAll(shortId, id);
        if (!position.step()) {
            return false;
        }
        const std::optional<Quote> market = quote(position.text(0));
        const std::optional<qint64> limit = parsePrice(price);
        const qint64 held = position.int64(1);
        if (m_world.clock.control().BuySell != 1 || !market || market->suspended || market->askPriceFen[0] <= 0 ||
            !limit || !insideBand(*market, *limit) || quantity <= 0 || quantity > held) {
            return false;
        }
        const ServerConfig &config = m_world.config;
        const qint64 fill = market->askPriceFen[0];
        const qint64 amount = quantity * fill;
        const qint64 fees = Fees::of(amount, {config.buyCommission, config.buyTax, config.transferFee});
        const qint64 cost = amount + fees;
        const bool all = quantity == held;
        // Frozen money and proceeds leave the position pro rata, truncated, and the full close
        // takes what remains. Frozen 20,000 over 300 shares releases 6,666 for 100, leaving
        // 13,334.
        const qint64 release = all ? position.int64(3) : qint64(__int128(position.int64(3)) * quantity / held);
        const qint64 proceedsShare = all ? position.int64(2) : qint64(__int128(position.int64(2)) * quantity / held);
        Statement cash = tx.prepare("SELECT cash FROM accounts WHERE id = ?");
        cash.bindAll(id);
        cash.step();
        // The released frozen money counts toward the buy-back cost, as in fillBuy.
        if (cash.int64(0) + release < cost) {
            return false;
        }
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, id);
        tx.prepare("UPDATE accounts SET cash = cash + ? - ?, frozen = frozen - ? WHERE id = ?")
            .bindAll(release, cost, release, id)
            .run();
        if (all) {
            tx.prepare("UPDATE shorts SET status = 'closed', closed = ? WHERE id = ?").bindAll(now(), shortId).run();
        } else {
            tx.prepare("UPDATE shorts SET quantity = quantity - ?, proceeds = proceeds - ?, frozen = frozen - ? "
                       "WHERE id = ?")
                .bindAll(quantity, proceedsShare, release, shortId)
                .run();
        }
        // pnl is the proceeds share of the closed part less what buying it back cost.
        logTrade(tx, id, u"平仓"_s, u"买入"_s, *market, quantity, fill, 0, *limit, 0, amount, fees, -cost, release,
                 proceedsShare - cost, u"用户平仓"_s);
        audit.record(AuditLog::Actor::of(caller), u"close-short"_s,
                     u"short %1: "_s.arg(shortId) + tradeDetail(*market, quantity, fill));
        return true;
    });
}

// Sets both targets on a holding at once; an empty text becomes 0, which matchOrders reads as no
// target on that side.
bool TradingEngine::setTargets(const Caller &caller, qint64 holdingId, const QString &profitPrice,
                               const QString &lossPrice)
{
    // Clients send three decimals. Rounding the take-profit up and the stop-loss down keeps each one's
    // meaning against bids in whole fen.
    const std::optional<qint64> profit =
        Formatting::parsePriceFenRounded(profitPrice.isEmpty() ? u"0"_s : profitPrice, true);
    const std::optional<qint64> loss =
        Formatting::parsePriceFenRounded(lossPrice.isEmpty() ? u"0"_s : lossPrice, false);
    return m_world.db.write([&](Transaction &tx) {
        Statement holding = tx.prepare("SELECT account_id FROM holdings WHERE id = ?");
        holding.bindAll(holdingId);
        if (!holding.step()) {
            return false;
        }
        requireOwner(tx, holding.int64(0), caller);
        // Unreadable or negative prices are refused only after the ownership check, so a foreign
        // holding faults rather than returning false.
        if (!profit || !loss || *profit < 0 || *loss < 0) {
            return false;
        }
        AuditLog::Change audit = AuditLog::Change::account(m_world, tx, holding.int64(0));
        tx.prepare("UPDATE holdings SET stop_profit = ?, stop_loss = ? WHERE id = ?")
            .bindAll(*profit, *loss, holdingId)
            .run();
        audit.record(
            AuditLog::Actor::of(caller), u"stop-targets"_s,
            u"holding %1: %2 / %3"_s.arg(holdingId).arg(Formatting::fenText(*profit), Formatting::fenText(*loss)));
        return true;
    });
}

// Returns how many pre-orders and targets filled in this pass. It does nothing while the BuySell
// control is off.
int TradingEngine::matchOrders()
{
    settleDueDays();
    if (m_world.clock.control().BuySell != 1) {
        return 0;
    }
    struct Waiting
    {
        qint64 id, account;
        QString code;
        bool buy;
        qint64 price, quantity, frozen;
    };
    struct Target
    {
        qint64 account;
        QString code;
        qint64 profit, loss, sellable;
    };
    std::vector<Waiting> orders;
    std::vector<Target> targets;
    // One read snapshots the waiting orders in id order and the holdings that have a target and
    // sellable shares; each fill later runs in its own write transaction.
    m_world.db.read([&](Transaction &tx) {
        Statement rows = tx.prepare("SELECT id, account_id, code, side, price, quantity, frozen FROM orders "
                                    "WHERE status = 'waiting' ORDER BY id");
        while (rows.step()) {
            orders.push_back({rows.int64(0), rows.int64(1), rows.text(2), rows.text(3) == u"buy"_s, rows.int64(4),
                              rows.int64(5), rows.int64(6)});
        }
        Statement stops =
            tx.prepare("SELECT account_id, code, stop_profit, stop_loss, "
                       "quantity - bought_today - frozen FROM holdings "
                       "WHERE (stop_profit > 0 OR stop_loss > 0) AND quantity - bought_today - frozen > 0");
        while (stops.step()) {
            targets.push_back({stops.int64(0), stops.text(1), stops.int64(2), stops.int64(3), stops.int64(4)});
        }
    });
    std::map<QString, std::optional<Quote>> quotes; // node-based: references stay valid as it grows
    // Each code is quoted once per pass, so orders and targets in the same stock see the same
    // prices.
    auto quoteOf = [&](const QString &code) -> const std::optional<Quote> & {
        auto found = quotes.find(code);
        if (found == quotes.end()) {
            found = quotes.emplace(code, quote(code)).first;
        }
        return found->second;
    };
    int fills = 0;
    for (const Waiting &order : orders) {
        const std::optional<Quote> &market = quoteOf(order.code);
        if (!market || market->suspended) {
            continue;
        }
        // A buy fills when someone sells at or below its price, a sell when someone bids at or above it,
        // each at the market's price, which is never worse than the order's.
        const qint64 fill = order.buy ? market->askPriceFen[0] : market->bidPriceFen[0];
        // A buy limited at 1,000 fen with ask 990 fills at 990; a sell limited at 1,000 with bid
        // 990 keeps waiting.
        if (fill <= 0 || (order.buy ? fill > order.price : fill < order.price)) {
            continue;
        }
        const bool filled = m_world.db.write([&](Transaction &tx) {
            // The status is read again inside the write, since the order may have been cancelled
            // or expired after the snapshot.
            Statement still = tx.prepare("SELECT status FROM orders WHERE id = ?");
            still.bindAll(order.id);
            if (!still.step() || still.text(0) != u"waiting"_s) {
                return false;
            }
            AuditLog::Change audit = AuditLog::Change::account(m_world, tx, order.account);
            // A pre-buy releases the cash it froze and a pre-sell its own share count. When the
            // fill fails, nothing is written and the order stays waiting for a later pass.
            const bool done = order.buy ? fillBuy(tx, order.account, *market, order.quantity, fill, u"埋单买入"_s,
                                                  order.price, order.frozen)
                                        : fillSell(tx, order.account, *market, order.quantity, fill, u"埋单卖出"_s,
                                                   order.price, order.quantity);
            if (done) {
                tx.prepare("UPDATE orders SET status = 'filled', finished = ? WHERE id = ?")
                    .bindAll(now(), order.id)
                    .run();
                audit.record(AuditLog::Actor::market(), order.buy ? u"pre-buy-filled"_s : u"pre-sell-filled"_s,
                             u"order %1: "_s.arg(order.id) + tradeDetail(*market, order.quantity, fill));
            }
            return done;
        });
        fills += filled ? 1 : 0;
    }
    // A bid at or above the take-profit reaches it; otherwise one at or below the stop-loss reaches that.
    enum class Reached
    {
        None,
        Profit,
        Loss,
    };
    // Zero disables a side, and profit is tested first. With profit 1,050 and loss 950, a bid of
    // 1,060 reaches profit, 940 reaches loss, and 1,000 neither.
    const auto reached = [](qint64 profitAt, qint64 lossAt, qint64 bid) {
        if (profitAt > 0 && bid >= profitAt) {
            return Reached::Profit;
        }
        return lossAt > 0 && bid <= lossAt ? Reached::Loss : Reached::None;
    };
    for (const Target &target : targets) {
        const std::optional<Quote> &market = quoteOf(target.code);
        if (!market || market->suspended || market->bidPriceFen[0] <= 0) {
            continue;
        }
        const qint64 bid = market->bidPriceFen[0];
        if (reached(target.profit, target.loss, bid) == Reached::None) {
            continue;
        }
        const bool sold = m_world.db.write([&](Transaction &tx) {
            // The targets as they are now: the owner may have changed or cancelled them since they were read.
            Statement current = tx.prepare("SELECT quantity - bought_today - frozen, stop_profit, stop_loss "
                                           "FROM holdings WHERE account_id = ? AND code = ?");
            current.bindAll(target.account, target.code);
            if (!current.step() || current.int64(0) <= 0) {
                return false;
            }
            // The whole sellable quantity is sold at bid 1, with the reached target logged as the
            // pre-sell price and no frozen shares released.
            const qint64 quantity = current.int64(0);
            const qint64 profitAt = current.int64(1);
            const qint64 lossAt = current.int64(2);
            const Reached which = reached(profitAt, lossAt, bid);
            if (which == Reached::None) {
                return false;
            }
            const bool profit = which == Reached::Profit;
            AuditLog::Change audit = AuditLog::Change::account(m_world, tx, target.account);
            if (!fillSell(tx, target.account, *market, quantity, bid, profit ? u"止盈卖出"_s : u"止损卖出"_s,
                          profit ? profitAt : lossAt, 0)) {
                return false;
            }
            audit.record(AuditLog::Actor::market(), profit ? u"stop-profit"_s : u"stop-loss"_s,
                         tradeDetail(*market, quantity, bid));
            return true;
        });
        fills += sold ? 1 : 0;
    }
    return fills;
}

// Settles every trading day whose close has passed and that is not yet recorded as settled. After
// 15:00 on a trading day under a normal clock, that day counts as closed; before then, the
// previous trading day does.
void TradingEngine::settleDueDays()
{
    const QDateTime china = m_world.clock.chinaNow();
    const QDate today = china.date();
    // The last trading day whose close has passed. With an always-open clock a day closes when the date
    // changes.
    const bool closedToday = MarketClock::isTradingDay(today) && china.time() >= QTime(15, 0) &&
                             m_world.clock.mode() != MarketClock::Mode::AlwaysOpen;
    const QDate closed = closedToday ? today : MarketClock::previousTradingDay(today);

    const std::optional<QDate> last = m_world.db.read([&](Transaction &tx) -> std::optional<QDate> {
        Statement row = tx.prepare("SELECT value FROM meta WHERE key = 'last_settled_day'");
        if (!row.step()) {
            return std::nullopt;
        }
        return QDate::fromString(row.text(0), Qt::ISODate);
    });
    // The stored day is compared as a date, so nothing is redone once it reaches the last close.
    if (last && *last >= closed) {
        return;
    }
    if (!last) {
        // A new database has nothing to settle from earlier days: start counting from the last close.
        settleDay(closed);
        return;
    }
    // Catch up on days the server was not running for, oldest first (at most a few weeks' worth).
    QDate day = MarketClock::nextTradingDay(*last);
    // Up to 30 days are settled oldest first. If more remain, the loop stops and the last close is
    // settled directly, so the days between are never settled one by one.
    for (int guard = 0; day <= closed && guard < 30; ++guard, day = MarketClock::nextTradingDay(day)) {
        settleDay(day);
    }
    if (day <= closed) {
        settleDay(closed);
    }
}

// Settles one day in a single write transaction. A day already recorded as settled is skipped, so
// calling it again is harmless.
void TradingEngine::settleDay(QDate day)
{
    const QDateTime close = closeOf(day);
    // An always-open day trades until midnight, so its evening orders end with it too.
    const QDateTime end = m_world.clock.mode() == MarketClock::Mode::AlwaysOpen
                              ? QDateTime(day, QTime(23, 59, 59, 999), QTimeZone(MarketClock::ChinaOffsetSeconds))
                              : close;
    const QString endText = Formatting::storedTime(end);
    m_world.db.write([&](Transaction &tx) {
        Statement done = tx.prepare("SELECT value FROM meta WHERE key = 'last_settled_day'");
        if (done.step() && QDate::fromString(done.text(0), Qt::ISODate) >= day) {
            return;
        }
        // Day orders placed before the day's end that have not been filled expire with the day.
        struct Expired
        {
            qint64 id, account;
            Quote stock;
            bool buy;
            qint64 price, quantity, frozen;
        };
        std::vector<Expired> expired;
        // Orders created up to the day's end are selected through their stored time text compared
        // with endText.
        Statement waiting = tx.prepare("SELECT id, account_id, code, name, side, price, quantity, frozen FROM orders "
                                       "WHERE status = 'waiting' AND created <= ?");
        waiting.bindAll(endText);
        while (waiting.step()) {
            Quote stock;
            stock.code = waiting.text(2);
            stock.name = waiting.text(3);
            expired.push_back({waiting.int64(0), waiting.int64(1), stock, waiting.text(4) == u"buy"_s, waiting.int64(5),
                               waiting.int64(6), waiting.int64(7)});
        }
        // Each expiry releases what the order froze exactly as cancel does, and is logged under
        // the expired-cancel result with the system as actor.
        for (const Expired &order : expired) {
            AuditLog::Change audit = AuditLog::Change::account(m_world, tx, order.account);
            if (order.buy) {
                tx.prepare("UPDATE accounts SET cash = cash + ?, frozen = frozen - ? WHERE id = ?")
                    .bindAll(order.frozen, order.frozen, order.account)
                    .run();
            } else {
                tx.prepare("UPDATE holdings SET frozen = frozen - ? WHERE account_id = ? AND code = ?")
                    .bindAll(order.quantity, order.account, order.stock.code)
                    .run();
            }
            tx.prepare("UPDATE orders SET status = 'cancelled', finished = ? WHERE id = ?")
                .bindAll(now(), order.id)
                .run();
            logTrade(tx, order.account, u"撤单"_s, order.buy ? u"埋单买入"_s : u"埋单卖出"_s, order.stock,
                     order.quantity, 0, 0, order.buy ? order.price : 0, order.buy ? 0 : order.price, 0, 0, 0,
                     order.buy ? order.frozen : 0, 0, u"过期撤单"_s);
            audit.record(AuditLog::Actor::system(), u"expire"_s,
                         u"order %1: "_s.arg(order.id) + tradeDetail(order.stock, order.quantity, order.price));
        }
        // Shares bought that day can be sold from the next trading day on.
        tx.prepare("UPDATE holdings SET bought_today = 0 WHERE bought_today > 0").run();
        // Total assets at the close: the base of the next day's gains and of rankings.
        std::vector<qint64> accounts;
        Statement all = tx.prepare("SELECT id FROM accounts");
        while (all.step()) {
            accounts.push_back(all.int64(0));
        }
        // Each account's assets are priced at the day's close and upserted, so settling a day
        // again overwrites its snapshot.
        for (qint64 account : accounts) {
            tx.prepare("INSERT INTO snapshots (account_id, day, value) VALUES (?, ?, ?) "
                       "ON CONFLICT (account_id, day) DO UPDATE SET value = excluded.value")
                .bindAll(account, day.toString(Qt::ISODate), totalAssetsFen(tx, account, close))
                .run();
        }
        // The day is marked settled in the same transaction as its changes, so a failure leaves it
        // unsettled for the next call.
        tx.prepare("INSERT INTO meta (key, value) VALUES ('last_settled_day', ?) "
                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
            .bindAll(day.toString(Qt::ISODate))
            .run();
    });
}

// Returns the market value of the account's holdings first and of its open shorts second, each at
// lastFen as quoted at `at`. A stock with no quote adds nothing. All rows are read before any
// quote is taken.
std::pair<qint64, qint64> TradingEngine::positionValuesFen(Transaction &tx, qint64 accountId, const QDateTime &at) const
{
    auto valueOf = [&](const char *sql) {
        qint64 total = 0;
        std::vector<std::pair<QString, qint64>> rows;
        Statement statement = tx.prepare(sql);
        statement.bindAll(accountId);
        while (statement.step()) {
            rows.emplace_back(statement.text(0), statement.int64(1));
        }
        for (const auto &[code, quantity] : rows) {
            const std::optional<Quote> market = m_world.market.quote(code, at);
            total += market ? market->lastFen * quantity : 0;
        }
        return total;
    };
    return {valueOf("SELECT code, quantity FROM holdings WHERE account_id = ?"),
            valueOf("SELECT code, quantity FROM shorts WHERE account_id = ? AND status = 'open'")};
}

// Cash plus frozen money plus holdings less what the open shorts would cost to buy back. For
// example, 500,000 cash and 200,000 frozen with a 100-share short now at 1,050 fen give 595,000.
// An unknown account counts 0.
qint64 TradingEngine::totalAssetsFen(Transaction &tx, qint64 accountId, const QDateTime &at) const
{
    Statement account = tx.prepare("SELECT cash, frozen FROM accounts WHERE id = ?");
    account.bindAll(accountId);
    if (!account.step()) {
        return 0;
    }
    const qint64 money = account.int64(0) + account.int64(1);
    const auto [longs, shorts] = positionValuesFen(tx, accountId, at);
    return money + longs - shorts;
}

} // namespace sim
