/*
 * Audits the books. One query totals each account's cash, holdings, open shorts, waiting buys and
 * trade log, and three identities are checked per account. Four more queries list holdings, sells,
 * orders and shorts with impossible figures. Problems are collected per account id in a sorted
 * map, so the report lists accounts in id order, each with all its problems on one line.
 */
#include "Reconciliation.h"

#include "AccountFigures.h"
#include "Formatting.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

QString money(qint64 fen)
{
    return Formatting::fenText(fen);
}

// Sums come back as BIGINT on every store (PostgreSQL's SUM of a BIGINT is NUMERIC otherwise). Each table is
// summed once by account and joined, so an audit of many accounts reads each table once.
const char *const accountBooks =
    "SELECT a.id, u.name, a.cash, a.frozen, a.opening,"
    " CAST(COALESCE(h.cost, 0) AS BIGINT), CAST(COALESCE(s.proceeds, 0) AS BIGINT),"
    " CAST(COALESCE(s.frozen, 0) AS BIGINT), CAST(COALESCE(o.frozen, 0) AS BIGINT),"
    " CAST(COALESCE(t.pnl, 0) AS BIGINT), CAST(COALESCE(t.total, 0) AS BIGINT),"
    " CAST(COALESCE(t.deposits, 0) AS BIGINT), CAST(COALESCE(t.fees, 0) AS BIGINT)"
    " FROM accounts a LEFT JOIN users u ON u.id = a.user_id"
    " LEFT JOIN (SELECT account_id, SUM(cost) AS cost FROM holdings GROUP BY account_id) h ON h.account_id = a.id"
    " LEFT JOIN (SELECT account_id, SUM(proceeds) AS proceeds, SUM(frozen) AS frozen FROM shorts"
    "  WHERE status = 'open' GROUP BY account_id) s ON s.account_id = a.id"
    " LEFT JOIN (SELECT account_id, SUM(frozen) AS frozen FROM orders WHERE status = 'waiting' AND side = 'buy'"
    "  GROUP BY account_id) o ON o.account_id = a.id"
    " LEFT JOIN (SELECT account_id, SUM(pnl) AS pnl, SUM(total) AS total,"
    "  SUM(CASE WHEN kind = ? THEN total ELSE 0 END) AS deposits, SUM(fees) AS fees FROM trades"
    "  GROUP BY account_id) t ON t.account_id = a.id"
    " ORDER BY a.id";

// Holdings with a figure out of range, or shares frozen other than by the waiting pre-order sells.
const char *const badHoldings =
    "SELECT h.account_id, h.code, h.quantity, h.bought_today, h.frozen, h.cost, CAST(COALESCE(o.quantity, 0) AS BIGINT)"
    " FROM holdings h LEFT JOIN (SELECT account_id, code, SUM(quantity) AS quantity FROM orders"
    "  WHERE status = 'waiting' AND side = 'sell' GROUP BY account_id, code) o"
    "  ON o.account_id = h.account_id AND o.code = h.code"
    " WHERE h.quantity < 0 OR h.bought_today < 0 OR h.frozen < 0 OR h.cost < 0"
    "  OR h.bought_today + h.frozen > h.quantity OR h.frozen <> COALESCE(o.quantity, 0)"
    " ORDER BY h.account_id, h.code";

// This anti-join finds waiting sells whose account has no holding row for that code at all.
// badHoldings cannot see these rows, since it starts from holdings.
const char *const sellsWithoutShares = "SELECT o.account_id, o.code, CAST(SUM(o.quantity) AS BIGINT) FROM orders o"
                                       " LEFT JOIN holdings h ON h.account_id = o.account_id AND h.code = o.code"
                                       " WHERE o.status = 'waiting' AND o.side = 'sell' AND h.id IS NULL"
                                       " GROUP BY o.account_id, o.code ORDER BY o.account_id, o.code";

// Only waiting orders are judged; filled or cancelled ones keep whatever figures they ended with.
const char *const badOrders = "SELECT account_id, id, price, quantity, frozen FROM orders"
                              " WHERE status = 'waiting' AND (price <= 0 OR quantity <= 0 OR frozen < 0)"
                              " ORDER BY account_id, id";

const char *const badShorts = "SELECT account_id, id, quantity, proceeds, frozen FROM shorts"
                              " WHERE status = 'open' AND (quantity <= 0 OR proceeds < 0 OR frozen < 0)"
                              " ORDER BY account_id, id";

} // namespace

// For example, 10 accounts with 2 differing read "8 accounts reconciled, 2 differences".
QString Reconciliation::Report::summary() const
{
    const qsizetype differing = differences.size();
    return u"%1 accounts reconciled, %2 %3"_s.arg(accounts - differing)
        .arg(differing)
        .arg(differing == 1 ? u"difference"_s : u"differences"_s);
}

Reconciliation::Report Reconciliation::check(Transaction &tx)
{
    Report report;
    QMap<qint64, QString> owners;
    QMap<qint64, QStringList> problems;

    Statement books = tx.prepare(accountBooks);
    // The single parameter is the recharge kind, so the deposits column sums only recharge totals.
    books.bindAll(AccountFigures::rechargeKind());
    while (books.step()) {
        const qint64 id = books.int64(0);
        // Because of the LEFT JOIN, an account whose user row is missing still reconciles; it is
        // shown as "no user".
        owners.insert(id, books.isNull(1) ? u"no user"_s : books.text(1));
        ++report.accounts;
        // Column order follows the SELECT list of accountBooks. Indices 5 to 12 are the COALESCEd
        // sums, which are 0 when an account has no rows in that table.
        const qint64 cash = books.int64(2);
        const qint64 frozen = books.int64(3);
        const qint64 opening = books.int64(4);
        const qint64 holdingsCost = books.int64(5);
        const qint64 shortProceeds = books.int64(6);
        const qint64 shortFrozen = books.int64(7);
        const qint64 buyFrozen = books.int64(8);
        const qint64 realised = books.int64(9);
        const qint64 logTotal = books.int64(10);
        const qint64 deposits = books.int64(11);
        const qint64 fees = books.int64(12);
        // operator[] creates an empty list for every account, which is why empty lists are skipped
        // when the report is built.
        QStringList &found = problems[id];

        // Net worth at cost must equal the money put in plus the profit realised. For example,
        // opening 10000 + recharges 2000 + realised 500 = 12500 must match cash 11000 + frozen 300
        // + holdings 1500 − short proceeds 300.
        const qint64 worth = cash + frozen + holdingsCost - shortProceeds;
        const qint64 earned = opening + deposits + realised;
        if (worth != earned) {
            found.append(u"cash %1 + frozen %2 + holdings at cost %3 - open shorts' proceeds %4 = %5, but opening %6 "
                         "+ recharges %7 + realised profit %8 (after fees %9) = %10 (%11 apart)"_s
                             .arg(money(cash), money(frozen), money(holdingsCost), money(shortProceeds), money(worth),
                                  money(opening), money(deposits), money(realised), money(fees))
                             .arg(money(earned), money(worth - earned)));
        }
        // Cash held, free or frozen, must equal the opening plus the sum of the account's trade
        // log totals.
        if (cash + frozen != opening + logTotal) {
            found.append(u"cash + frozen %1, but opening + the trade log's totals %2"_s.arg(money(cash + frozen),
                                                                                            money(opening + logTotal)));
        }
        // Frozen cash has exactly two sources: waiting pre-order buys and open shorts.
        if (frozen != buyFrozen + shortFrozen) {
            found.append(u"frozen %1, but waiting pre-order buys hold %2 and open shorts %3"_s.arg(
                money(frozen), money(buyFrozen), money(shortFrozen)));
        }
        // Negative balances are reported even when all three identities balance.
        if (cash < 0) {
            found.append(u"cash is negative: %1"_s.arg(money(cash)));
        }
        if (frozen < 0) {
            found.append(u"frozen is negative: %1"_s.arg(money(frozen)));
        }
    }

    // A holding may be listed for a range problem alone; the mismatch with waiting sells is added
    // only when it applies.
    Statement holdings = tx.prepare(badHoldings);
    while (holdings.step()) {
        const qint64 quantity = holdings.int64(2);
        const qint64 boughtToday = holdings.int64(3);
        const qint64 frozenShares = holdings.int64(4);
        const qint64 cost = holdings.int64(5);
        const qint64 selling = holdings.int64(6);
        QString line = u"holding %1: quantity %2, bought today %3, frozen %4, cost %5"_s.arg(holdings.text(1))
                           .arg(quantity)
                           .arg(boughtToday)
                           .arg(frozenShares)
                           .arg(money(cost));
        if (frozenShares != selling) {
            line += u", but waiting pre-order sells hold %1"_s.arg(selling);
        }
        problems[holdings.int64(0)].append(line);
    }
    Statement orphans = tx.prepare(sellsWithoutShares);
    while (orphans.step()) {
        problems[orphans.int64(0)].append(
            u"waiting pre-order sells of %1 hold %2 shares it does not have"_s.arg(orphans.text(1))
                .arg(orphans.int64(2)));
    }
    Statement orders = tx.prepare(badOrders);
    while (orders.step()) {
        problems[orders.int64(0)].append(
            u"waiting pre-order %1: price %2, quantity %3, frozen %4"_s.arg(orders.int64(1))
                .arg(money(orders.int64(2)))
                .arg(orders.int64(3))
                .arg(money(orders.int64(4))));
    }
    Statement shorts = tx.prepare(badShorts);
    while (shorts.step()) {
        problems[shorts.int64(0)].append(u"open short %1: quantity %2, proceeds %3, frozen %4"_s.arg(shorts.int64(1))
                                             .arg(shorts.int64(2))
                                             .arg(money(shorts.int64(3)))
                                             .arg(money(shorts.int64(4))));
    }

    // QMap iterates in ascending account id.
    for (auto it = problems.cbegin(); it != problems.cend(); ++it) {
        if (it.value().isEmpty()) {
            continue;
        }
        // Rows of an account the accounts table lacks are a difference too, counted as an account.
        if (!owners.contains(it.key())) {
            ++report.accounts;
        }
        // owners holds only the accounts the first query returned, so an id seen only in holdings,
        // orders or shorts is labelled "no such account".
        report.differences.append(u"account %1 (%2): %3"_s.arg(it.key()).arg(
            owners.value(it.key(), u"no such account"_s), it.value().join(u"; "_s)));
    }
    return report;
}

} // namespace sim
