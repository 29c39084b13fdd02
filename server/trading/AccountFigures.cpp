/*
 * Computes, in one pass inside a transaction, every account's figures for the account-detail
 * replies: cash, market value of holdings and shorts, total assets, gain and base for day, week,
 * month, quarter and year, recharges, expert-view spending and rankings. The constructor's loaders
 * must run in order, since positions need the accounts, periods need the totals and ranking needs
 * the gains. All rows live in m_rows keyed by account id. The later queries only read that map, so
 * every figure is as of construction.
 */
#include "AccountFigures.h"

#include "ExpertViewing.h"
#include "Formatting.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

QTimeZone china()
{
    // A fixed-offset zone, with no daylight-saving changes.
    return QTimeZone(MarketClock::ChinaOffsetSeconds);
}

QString chinaMidnight(QDate day)
{
    // China midnight of a day, in the stored UTC text form. Using the same form as the trade times
    // keeps the text comparisons in rechargedBetween in time order.
    return Formatting::storedTime(QDateTime(day, QTime(0, 0), china()));
}

/// Snapshots are taken at the close, so recharges after 15:00 belong to the next day's gain.
QString closeOf(const QString &day)
{
    return Formatting::storedTime(QDateTime(QDate::fromString(day, Qt::ISODate), QTime(15, 0), china()));
}

NS_service::TXSDecimal money(qint64 fen)
{
    return NS_service::TXSDecimal(Formatting::fenText(fen));
}

/// Counts travel in 32-bit wire fields: past the limit they arrive as the limit, never wrapped.
int clamped(qint64 value)
{
    // Example: 5,000,000,000 goes out as 2147483647.
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

int yuan(qint64 fen)
{
    // Integer division truncates toward zero: 12345 fen becomes 123 yuan, and -150 fen becomes -1.
    return clamped(fen / 100);
}

double rate(qint64 gain, qint64 base)
{
    // A zero or negative base gives a rate of 0, so such accounts rank as if they had no gain.
    return base > 0 ? double(gain) / double(base) : 0.0;
}

} // namespace

QString AccountFigures::rechargeKind()
{
    return u"充值"_s;
}

qint64 AccountFigures::Row::rechargedBetween(const QString &from, const QString &to) const
{
    // The range is half-open, [from, to), and an empty bound means unbounded. With from at 09:00
    // and to at 15:00, a recharge at 15:00 is left out and one at 09:00 is counted.
    qint64 sum = 0;
    for (const auto &[time, fen] : recharges) {
        if ((from.isEmpty() || time >= from) && (to.isEmpty() || time < to)) {
            sum += fen;
        }
    }
    return sum;
}

std::optional<AccountFigures::Period> AccountFigures::period(int type)
{
    // Anything outside Day..Year, for example a bad client value, yields no period.
    if (type < Day || type > Year) {
        return std::nullopt;
    }
    return Period(type);
}

QDate AccountFigures::periodStart(QDate today, Period period)
{
    switch (period) {
    case Day:
        return today;
    case Week:
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday). A Wednesday, 3, steps back two days to
        // Monday.
        return today.addDays(1 - today.dayOfWeek());
    case Month:
        return QDate(today.year(), today.month(), 1);
    case Quarter:
        // Finds the first month of the quarter: month 8 gives (7 / 3) * 3 + 1 = 7.
        return QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    case Year:
        return QDate(today.year(), 1, 1);
    }
    return today;
}

AccountFigures::AccountFigures(World &world, Transaction &tx)
    : m_world(world), m_now(world.clock.now()), m_today(world.clock.tradingDate())
{
    // Order matters: positions add to rows made by loadAccounts, periods use the totals, spending
    // fills rows, and rank sorts by the gains.
    loadAccounts(tx);
    loadPositions(tx);
    loadPeriods(tx);
    loadSpending(tx);
    rank();
}

void AccountFigures::loadAccounts(Transaction &tx)
{
    Statement rows = tx.prepare(
        "SELECT a.id, a.user_id, a.name, a.type, a.market, a.cash, a.frozen, a.opening, a.opened, a.is_public, "
        "a.paid_view, a.view_fee, a.group_id, a.group_pass, a.popularity, a.active, u.name, u.level, u.is_teacher, "
        "u.points, g.name FROM accounts a JOIN users u ON u.id = a.user_id LEFT JOIN groups g ON g.id = a.group_id");
    while (rows.step()) {
        Row row;
        row.id = rows.int64(0);
        row.userId = rows.int64(1);
        row.name = rows.text(2);
        row.type = rows.text(3);
        row.market = rows.text(4);
        row.cash = rows.int64(5);
        row.frozen = rows.int64(6);
        row.opening = rows.int64(7);
        row.opened = rows.text(8);
        row.isPublic = int(rows.int64(9));
        row.paidView = int(rows.int64(10));
        row.viewFee = rows.int64(11);
        // An account outside any group gets group id 0, the value inGroup and rank treat as no
        // group.
        row.groupId = rows.isNull(12) ? 0 : rows.int64(12);
        row.groupPass = int(rows.int64(13));
        row.popularity = rows.int32(14);
        row.active = int(rows.int64(15));
        row.userName = rows.text(16);
        row.level = int(rows.int64(17));
        row.isTeacher = int(rows.int64(18));
        row.points = rows.int64(19);
        row.groupName = rows.isNull(20) ? QString() : rows.text(20);
        m_rows.emplace(row.id, row);
    }
    // Recharges come from the trade log by kind. Rows for accounts the first query did not return
    // are ignored.
    Statement recharges = tx.prepare("SELECT account_id, time, amount FROM trades WHERE kind = ?");
    recharges.bindAll(rechargeKind());
    while (recharges.step()) {
        if (auto found = m_rows.find(recharges.int64(0)); found != m_rows.end()) {
            found->second.recharges.append({recharges.text(1), recharges.int64(2)});
        }
    }
}

void AccountFigures::loadPositions(Transaction &tx)
{
    // A stock without a price today counts as nothing, as in the end-of-day snapshots.
    QHash<QString, qint64> lastPrices;
    // Each code is quoted at most once per build. A code with no quote is cached as 0 too, so it
    // is not asked again.
    auto price = [&](const QString &code) {
        if (auto known = lastPrices.constFind(code); known != lastPrices.constEnd()) {
            return *known;
        }
        const std::optional<Quote> quote = m_world.market.quote(code, m_now);
        const qint64 last = quote ? quote->lastFen : 0;
        lastPrices.insert(code, last);
        return last;
    };
    Statement holdings = tx.prepare("SELECT account_id, code, quantity FROM holdings");
    while (holdings.step()) {
        if (auto found = m_rows.find(holdings.int64(0)); found != m_rows.end()) {
            found->second.stocks += price(holdings.text(1)) * holdings.int64(2);
        }
    }
    Statement shorts = tx.prepare("SELECT account_id, code, quantity FROM shorts WHERE status = 'open'");
    while (shorts.step()) {
        if (auto found = m_rows.find(shorts.int64(0)); found != m_rows.end()) {
            found->second.shorts += price(shorts.text(1)) * shorts.int64(2);
        }
    }
    for (auto &[id, row] : m_rows) {
        // Example: cash 1000, frozen 500, stocks 3000 and shorts 800 give a total of 3700 fen.
        // Short positions count against the account at today's price.
        row.total = row.cash + row.frozen + row.stocks - row.shorts;
    }
}

void AccountFigures::loadPeriods(Transaction &tx)
{
    struct Snapshot
    {
        QString day;
        qint64 value = 0;
    };
    // The latest snapshot of each account taken before a day.
    auto latestBefore = [&](const QString &day) {
        QHash<qint64, Snapshot> found;
        // The correlated subquery picks, per account, the latest snapshot day strictly before the
        // given day. Accounts with no earlier snapshot are absent from the result.
        Statement rows = tx.prepare("SELECT s.account_id, s.day, s.value FROM snapshots s WHERE s.day = "
                                    "(SELECT MAX(t.day) FROM snapshots t WHERE t.account_id = s.account_id "
                                    "AND t.day < ?)");
        rows.bindAll(day);
        while (rows.step()) {
            found.insert(rows.int64(0), Snapshot{rows.text(1), rows.int64(2)});
        }
        return found;
    };

    for (int p = 0; p < PeriodCount; ++p) {
        const QDate start = periodStart(m_today, Period(p));
        const QString startText = chinaMidnight(start);
        const QHash<qint64, Snapshot> snapshots = latestBefore(start.toString(Qt::ISODate));
        for (auto &[id, row] : m_rows) {
            QString since;
            if (auto snapshot = snapshots.constFind(id); snapshot != snapshots.constEnd()) {
                // With a snapshot, the base is the value at that close. Recharges after 15:00 of
                // that day are then taken out of the gain.
                row.base[p] = snapshot->value;
                since = closeOf(snapshot->day);
            } else {
                // With no snapshot, the base is the opening amount plus every recharge before the
                // period's start.
                row.base[p] = row.opening + row.rechargedBetween(QString(), startText);
                since = startText;
            }
            // Recharges are money added, not earned. Example: total 11000, base 10000, 500
            // recharged since → gain 500.
            row.gain[p] = row.total - row.base[p] - row.rechargedBetween(since, QString());
            // This figure counts from the period's China midnight, whatever base was chosen.
            row.recharged[p] = row.rechargedBetween(startText, QString());
        }
    }

    // Yesterday's gain: from the last snapshot before today back to the one before it.
    const QHash<qint64, Snapshot> last = latestBefore(m_today.toString(Qt::ISODate));
    for (auto &[id, row] : m_rows) {
        const auto yesterday = last.constFind(id);
        if (yesterday == last.constEnd()) {
            continue;
        }
        Statement before = tx.prepare("SELECT day, value FROM snapshots WHERE account_id = ? AND day < ? "
                                      "ORDER BY day DESC LIMIT 1");
        before.bindAll(id, yesterday->day);
        QString since;
        if (before.step()) {
            // The snapshot before yesterday's is the base. With none, the opening amount and the
            // opening time are used instead.
            row.yesterdayBase = before.int64(1);
            since = closeOf(before.text(0));
        } else {
            row.yesterdayBase = row.opening;
            since = row.opened;
        }
        // Example: yesterday's close 10800, base 10000, 300 recharged between the two closes →
        // gain 500. Accounts without a snapshot before today keep their default yesterday figures.
        row.yesterdayGain = yesterday->value - row.yesterdayBase - row.rechargedBetween(since, closeOf(yesterday->day));
    }
}

void AccountFigures::loadSpending(Transaction &tx)
{
    // Openings per user and China day; the ones beyond the free ones were paid for.
    const QDate yearStart = periodStart(m_today, Year);
    // Holds the number of expert-view openings per user and per China calendar day, for this year
    // only.
    QHash<qint64, QHash<QDate, qint64>> openings;
    Statement views = tx.prepare("SELECT user_id, created FROM expert_views WHERE created >= ?");
    views.bindAll(chinaMidnight(yearStart));
    while (views.step()) {
        const QDate day = Formatting::fromStored(views.text(1)).toTimeZone(china()).date();
        ++openings[views.int64(0)][day];
    }
    for (auto &[id, row] : m_rows) {
        // Spending belongs to the user, so each of a user's accounts shows the same figures.
        const QHash<QDate, qint64> days = openings.value(row.userId);
        for (auto day = days.constBegin(); day != days.constEnd(); ++day) {
            for (int p = 0; p < PeriodCount; ++p) {
                // A day counts in every period whose start it falls on or after. coinsForDay gets
                // that day's total count, so the free allowance applies per day.
                if (day.key() >= periodStart(m_today, Period(p))) {
                    row.spent[p] += ExpertViewing::coinsForDay(day.value());
                }
            }
        }
    }
}

bool AccountFigures::better(const Row &a, qint64 aGain, qint64 aBase, const Row &b, qint64 bGain, qint64 bBase)
{
    const double rateA = rate(aGain, aBase);
    const double rateB = rate(bGain, bBase);
    // The higher gain rate ranks first. An exact tie falls back to the lower account id, so the
    // order is the same on every build.
    if (rateA != rateB) {
        return rateA > rateB;
    }
    return a.id < b.id;
}

void AccountFigures::rank()
{
    QHash<QString, QList<Row *>> byName;
    QHash<qint64, QList<Row *>> byGroup;
    for (auto &[id, row] : m_rows) {
        // Name rankings include only active accounts. Group rankings include approved members
        // (pass 2), active or not.
        if (row.active != 0) {
            byName[row.name].append(&row);
        }
        if (row.groupId != 0 && row.groupPass == 2) {
            byGroup[row.groupId].append(&row);
        }
    }
    auto order = [](QList<Row *> &rows, const std::function<qint64(const Row &)> &gain,
                    const std::function<qint64(const Row &)> &base, const std::function<void(Row &, int)> &store) {
        std::sort(rows.begin(), rows.end(),
                  [&](const Row *a, const Row *b) { return better(*a, gain(*a), base(*a), *b, gain(*b), base(*b)); });
        // Ranks start at 1 and are positions, never shared, because ties are already broken by id.
        for (int i = 0; i < rows.size(); ++i) {
            store(*rows[i], i + 1);
        }
    };
    for (int p = 0; p < PeriodCount; ++p) {
        auto gain = [p](const Row &row) { return row.gain[p]; };
        auto base = [p](const Row &row) { return row.base[p]; };
        for (QList<Row *> &rows : byName) {
            order(rows, gain, base, [p](Row &row, int rank) { row.rank[p] = rank; });
        }
        for (QList<Row *> &rows : byGroup) {
            order(rows, gain, base, [p](Row &row, int rank) { row.groupRank[p] = rank; });
        }
    }
    // Yesterday's rank is computed among accounts of the same name only. It has no group form.
    for (QList<Row *> &rows : byName) {
        order(
            rows, [](const Row &row) { return row.yesterdayGain; }, [](const Row &row) { return row.yesterdayBase; },
            [](Row &row, int rank) { row.yesterdayRank = rank; });
    }
}

NS_service::AccountInfoDetail AccountFigures::build(const Row &row) const
{
    NS_service::AccountInfoDetail d;
    d.id = QString::number(row.id);
    d.loginName = row.userName;
    d.shichangleibie = row.market;
    d.tuantimingcheng = row.groupPass == 2 ? row.groupName : QString();
    d.xianjinyue = money(row.cash);
    d.gupiaoshizhi = money(row.stocks);
    d.gushishizhi = money(row.total);
    d.dongjiezijin = money(row.frozen);
    // Total profit is everything above the opening amount and all recharges ever made.
    d.yingkuizonge = money(row.total - row.opening - row.rechargedBetween(QString(), QString()));

    d.zuotianshizhi = money(row.base[Day]);
    d.jinrishouyi = money(row.gain[Day]);
    d.jintianpaihang = row.rank[Day];
    d.shangzhoushizhi = money(row.base[Week]);
    d.jinzhoushouyi = money(row.gain[Week]);
    d.jinzhoupaihang = row.rank[Week];
    d.shangyueshizhi = money(row.base[Month]);
    d.jinyueshouyi = money(row.gain[Month]);
    d.jinyuepaihang = row.rank[Month];
    d.shangjishizhi = money(row.base[Quarter]);
    d.jinjishouyi = money(row.gain[Quarter]);
    d.jinjipaihang = row.rank[Quarter];
    d.shangnianshizhi = money(row.base[Year]);
    d.jinnianshouyi = money(row.gain[Year]);
    d.jinnianpaihang = row.rank[Year];
    d.tuantijintianpaihang = row.groupRank[Day];
    d.tuantijinzhoupaihang = row.groupRank[Week];
    d.tuantijinyuepaihang = row.groupRank[Month];
    d.tuantijinjipaihang = row.groupRank[Quarter];
    d.tuantijinnianpaihang = row.groupRank[Year];

    d.zongzichan = money(row.total);
    d.huiyuanjibie = row.level >= 1 ? u"VIP会员"_s : u"普通会员"_s;
    d.jifen = clamped(row.points);
    d.renqi = row.popularity;
    // The holdings' share of the total assets, in percent.
    const qint64 basisPoints = row.total > 0 ? (row.stocks * 20000 + row.total) / (2 * row.total) : 0;
    d.gushishizhibeifen = money(basisPoints);
    d.shifougongkaizhanghu = row.isPublic != 0 ? u"是"_s : u"否"_s;
    d.grouppass = row.groupPass;
    d.groupid = int(row.groupId);
    d.fufeichakan = row.paidView;
    d.meicifeiyong = money(row.viewFee);
    d.jisuanpaihang = row.active != 0 ? 1 : 0;
    d.yijingbaoming = row.groupPass == 2 ? 1 : 0;
    d.isteacher = row.isTeacher;
    d.kaihujine = yuan(row.opening);
    // Dates travel as the China calendar date at 00:00 UTC: the client shows the UTC date.
    const QDate opened = Formatting::fromStored(row.opened).toTimeZone(china()).date();
    // The China calendar day, sent as midnight UTC so the client shows that same date.
    d.kaihuriqi = NS_service::TXSDateTime::fromDateTime(QDateTime(opened, QTime(0, 0), Qt::UTC));
    d.actived = row.active;
    d.jintianchongzhi = yuan(row.recharged[Day]);
    d.jinzhouchongzhi = yuan(row.recharged[Week]);
    d.jinrichongzhi = yuan(row.recharged[Month]);
    d.jinjichongzhi = yuan(row.recharged[Quarter]);
    d.jinnianchongzhi = yuan(row.recharged[Year]);
    d.jintianzhichu = clamped(row.spent[Day]);
    d.jinzhouzhichu = clamped(row.spent[Week]);
    d.jinyuezhichu = clamped(row.spent[Month]);
    d.jinjizhichu = clamped(row.spent[Quarter]);
    d.jinnianzhichu = clamped(row.spent[Year]);
    d.yestodaypaihang = row.yesterdayRank;
    return d;
}

std::optional<NS_service::AccountInfoDetail> AccountFigures::detail(qint64 accountId) const
{
    const auto found = m_rows.find(accountId);
    if (found == m_rows.end()) {
        return std::nullopt;
    }
    // An id missing from the map gives no detail.
    return build(found->second);
}

NS_service::ArrayOfAccountInfoDetail AccountFigures::details(const QList<qint64> &accountIds) const
{
    NS_service::ArrayOfAccountInfoDetail list;
    // Unknown ids are skipped without notice. The rest keep the caller's order.
    for (qint64 id : accountIds) {
        if (const auto found = m_rows.find(id); found != m_rows.end()) {
            list.append(build(found->second));
        }
    }
    return list;
}

qint64 AccountFigures::totalAssetsFen(qint64 accountId) const
{
    const auto found = m_rows.find(accountId);
    // 0 for an unknown account.
    return found == m_rows.end() ? 0 : found->second.total;
}

QList<qint64> AccountFigures::rankedByName(const QString &accountName, Period period) const
{
    QList<const Row *> rows;
    for (const auto &[id, row] : m_rows) {
        if (row.active != 0 && row.name == accountName) {
            rows.append(&row);
        }
    }
    // Sorts by the rank stored by rank(), which was computed over this same set: active accounts
    // of this name.
    std::sort(rows.begin(), rows.end(),
              [period](const Row *a, const Row *b) { return a->rank[period] < b->rank[period]; });
    QList<qint64> ids;
    for (const Row *row : rows) {
        ids.append(row->id);
    }
    return ids;
}

QList<qint64> AccountFigures::rankedInGroup(qint64 groupId, Period period) const
{
    QList<const Row *> rows;
    for (const auto &[id, row] : m_rows) {
        // Only approved members, matching the set rank() ranked.
        if (row.groupId == groupId && row.groupPass == 2) {
            rows.append(&row);
        }
    }
    std::sort(rows.begin(), rows.end(),
              [period](const Row *a, const Row *b) { return a->groupRank[period] < b->groupRank[period]; });
    QList<qint64> ids;
    for (const Row *row : rows) {
        ids.append(row->id);
    }
    return ids;
}

QList<qint64> AccountFigures::inGroup(qint64 groupId, int pass) const
{
    QList<qint64> ids;
    for (const auto &[id, row] : m_rows) {
        // Matches any pass value given, so 1 lists applicants and 2 lists members.
        if (row.groupId == groupId && row.groupPass == pass) {
            ids.append(id);
        }
    }
    return ids;
}

} // namespace sim
