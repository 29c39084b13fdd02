/*
 * Sums fills from the trades table by stock, or by stock and China day, split by side and by way
 * (pre-order, real-time, target). eachFill() streams matching rows in time order, classify() gives
 * each its side and way, and rows that are not fills are skipped. add() accumulates them into
 * Sums, and record() turns Sums into a service record. rank() then orders the records by one of
 * nine measures read back from the record fields and keeps the top ones.
 */
#include "TradeTotals.h"

#include "Formatting.h"
#include "MarketClock.h"

#include <QMap>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

struct Sums
{
    QString name;
    // The way index is the Way enum cast to int, so those values must lie in 0 to 2.
    qint64 shares[2][3] = {}; ///< [buy/sell][way]
    qint64 count[2][3] = {};
    qint64 amount[2][3] = {};
};

qint32 clampInt(qint64 value)
{
    // Saturates instead of wrapping: a total of 3,000,000,000 shares is reported as 2,147,483,647.
    return qint32(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

NS_service::JiaoYiLiuShuiInfo_pandian20090606 record(const QString &code, const QString &date, const Sums &s)
{
    enum
    {
        Buy = 0,
        Sell = 1
    };
    constexpr int pre = int(TradeTotals::Way::PreOrder);
    constexpr int now = int(TradeTotals::Way::RealTime);
    constexpr int target = int(TradeTotals::Way::Target);
    auto money = [](qint64 fen) { return NS_service::TXSDecimal(Formatting::fenText(fen)); };
    NS_service::JiaoYiLiuShuiInfo_pandian20090606 r;
    r.code = code;
    r.name = s.name;
    r.date0 = date;
    r.mr_maidan_sl = clampInt(s.shares[Buy][pre]);
    r.mr_maidan_count = clampInt(s.count[Buy][pre]);
    r.mr_maidan_je = money(s.amount[Buy][pre]);
    // A buy made by a target does not exist; should one appear it counts as real-time.
    r.mr_shishi_sl = clampInt(s.shares[Buy][now] + s.shares[Buy][target]);
    r.mr_shishi_count = clampInt(s.count[Buy][now] + s.count[Buy][target]);
    r.mr_shishi_je = money(s.amount[Buy][now] + s.amount[Buy][target]);
    r.mc_maidan_sl = clampInt(s.shares[Sell][pre]);
    r.mc_maidan_count = clampInt(s.count[Sell][pre]);
    r.mc_maidan_je = money(s.amount[Sell][pre]);
    r.mc_shishi_sl = clampInt(s.shares[Sell][now]);
    r.mc_shishi_count = clampInt(s.count[Sell][now]);
    r.mc_shishi_je = money(s.amount[Sell][now]);
    // Sells placed by a target order fill the mc_yingkui fields, kept apart from pre-order and
    // real-time sells.
    r.mc_yingkui_sl = clampInt(s.shares[Sell][target]);
    r.mc_yingkui_count = clampInt(s.count[Sell][target]);
    r.mc_yingkui_je = money(s.amount[Sell][target]);
    return r;
}

/// Walks the fills of the filter, handing each with its China day to `take`.
template <class Take> void eachFill(Transaction &tx, const TradeTotals::Filter &filter, Take &&take)
{
    // Only rows with a positive quantity in [from, to) are read. Each optional filter is bound
    // twice because every ? takes its own value. Time order makes the name kept for a code the
    // latest fill's name.
    Statement rows = tx.prepare(
        "SELECT t.kind, t.nature, t.code, t.name, t.quantity, t.amount, t.time FROM trades t "
        "JOIN accounts a ON a.id = t.account_id WHERE t.time >= ? AND t.time < ? AND (CAST(? AS TEXT) IS NULL OR "
        "t.code = ?) AND (CAST(? AS BIGINT) IS NULL OR (a.group_id = ? AND a.group_pass = 2)) AND t.quantity > 0 ORDER "
        "BY t.time, t.id");
    const QString from = Formatting::storedTime(filter.from);
    const QString to = Formatting::storedTime(filter.to);
    rows.bindAll(from, to, filter.code, filter.code, filter.groupId, filter.groupId);
    const QTimeZone china(MarketClock::ChinaOffsetSeconds);
    while (rows.step()) {
        const TradeTotals::Kind kind = TradeTotals::classify(rows.text(0), rows.text(1));
        // Rows whose nature marks no side, such as placements and cancellations, are skipped.
        if (kind.side == TradeTotals::Side::None) {
            continue;
        }
        // The day is the China date: a fill at 17:00 UTC counts on the next China day.
        const QDate day = Formatting::fromStored(rows.text(6)).toTimeZone(china).date();
        take(day, rows.text(2), rows.text(3), kind, rows.int64(4), rows.int64(5));
    }
}

void add(Sums &sums, const QString &name, TradeTotals::Kind kind, qint64 shares, qint64 amount)
{
    const int side = kind.side == TradeTotals::Side::Buy ? 0 : 1;
    const int way = int(kind.way);
    // Overwritten on every fill, so the name of the last fill in time order wins.
    sums.name = name;
    sums.shares[side][way] += shares;
    sums.count[side][way] += 1;
    sums.amount[side][way] += amount;
}

qint64 measure(const NS_service::JiaoYiLiuShuiInfo_pandian20090606 &r, int which)
{
    // Unparsable amounts count as 0.
    auto fen = [](const NS_service::TXSDecimal &d) { return Formatting::parseFen(d.text()).value_or(0); };
    const qint64 soldShares = qint64(r.mc_maidan_sl) + r.mc_shishi_sl + r.mc_yingkui_sl;
    const qint64 soldAmount = fen(r.mc_maidan_je) + fen(r.mc_shishi_je) + fen(r.mc_yingkui_je);
    const qint64 sells = qint64(r.mc_maidan_count) + r.mc_shishi_count + r.mc_yingkui_count;
    const qint64 boughtShares = qint64(r.mr_maidan_sl) + r.mr_shishi_sl;
    const qint64 boughtAmount = fen(r.mr_maidan_je) + fen(r.mr_shishi_je);
    const qint64 buys = qint64(r.mr_maidan_count) + r.mr_shishi_count;
    // 0 to 2 are sold shares, amount and count; 3 to 5 the same for buys; 6 and 7 the combined
    // shares and amount. Any other value gives the combined count.
    switch (which) {
    case 0:
        return soldShares;
    case 1:
        return soldAmount;
    case 2:
        return sells;
    case 3:
        return boughtShares;
    case 4:
        return boughtAmount;
    case 5:
        return buys;
    case 6:
        return soldShares + boughtShares;
    case 7:
        return soldAmount + boughtAmount;
    default:
        return sells + buys;
    }
}

} // namespace

TradeTotals::Kind TradeTotals::classify(const QString &kind, const QString &nature)
{
    // The log's nature says what changed hands; placements ("委托") and cancellations say otherwise.
    Kind result;
    if (nature == u"买入"_s) {
        result.side = Side::Buy;
    } else if (nature == u"卖出"_s) {
        result.side = Side::Sell;
    } else {
        return result;
    }
    // Kinds other than these prefixes keep the way that Kind starts with.
    if (kind.startsWith(u"埋单"_s)) {
        result.way = Way::PreOrder;
    } else if (kind.startsWith(u"止盈"_s) || kind.startsWith(u"止损"_s)) {
        result.way = Way::Target;
    }
    return result;
}

NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 TradeTotals::perDay(Transaction &tx, const Filter &filter)
{
    // The map orders keys by date, then code, so the rows come out by ascending day, then code.
    QMap<std::pair<QDate, QString>, Sums> totals;
    eachFill(tx, filter,
             [&](QDate day, const QString &code, const QString &name, Kind kind, qint64 shares, qint64 amount) {
                 add(totals[{day, code}], name, kind, shares, amount);
             });
    NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 rows;
    for (auto it = totals.constBegin(); it != totals.constEnd(); ++it) {
        rows.append(record(it.key().second, it.key().first.toString(Qt::ISODate), it.value()));
    }
    return rows;
}

NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 TradeTotals::overRange(Transaction &tx, const Filter &filter,
                                                                            const QString &label)
{
    QMap<QString, Sums> totals;
    eachFill(tx, filter, [&](QDate, const QString &code, const QString &name, Kind kind, qint64 shares, qint64 amount) {
        add(totals[code], name, kind, shares, amount);
    });
    NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 rows;
    for (auto it = totals.constBegin(); it != totals.constEnd(); ++it) {
        // The same label goes in date0 of every row.
        rows.append(record(it.key(), label, it.value()));
    }
    return rows;
}

void TradeTotals::rank(NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 &rows, int which, int top)
{
    // Stable sort, largest measure first, with ties ordered by ascending code; a missing code
    // sorts as empty.
    std::stable_sort(rows.begin(), rows.end(), [which](const auto &a, const auto &b) {
        const qint64 ma = measure(a, which);
        const qint64 mb = measure(b, which);
        return ma != mb ? ma > mb : a.code.value_or(QString()) < b.code.value_or(QString());
    });
    // A negative top keeps all rows. Top 10 of 25 keeps the 10 largest.
    if (top >= 0 && rows.size() > top) {
        rows.resize(top);
    }
}

} // namespace sim
