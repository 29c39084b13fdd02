// Trading totals: what all users (or a group's members) bought and sold per stock, a member feature.
#include "Access.h"
#include "SimService.h"
#include "TradeLog.h"
#include "TradeTotals.h"

using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// A range longer than this is no stock-taking any window asks for.
constexpr int longestRangeDays = 400;
// A larger top is not refused: ranking cuts it down to this many rows.
constexpr int longestRanking = 100;

// Login is checked first. The caller then passes only if their users row has level 1 or more, or a
// nonzero contest. A caller with no users row is refused like a non-member.
void requireMember(World &world, const Caller &caller)
{
    Access::requireLogin(caller);
    const bool member = world.db.read([&](Transaction &tx) {
        Statement user = tx.prepare("SELECT level, contest FROM users WHERE id = ?");
        user.bindAll(caller.userId);
        return user.step() && (user.int64(0) >= 1 || user.int64(1) != 0);
    });
    if (!member) {
        Access::refuse(u"交易总量仅限VIP用户使用。"_s);
    }
}

QDateTime dayStart(const QString &text)
{
    const QDateTime start = TradeLog::dayStart(text);
    if (!start.isValid()) {
        // Only the first 40 characters of the bad text are echoed back in the message.
        Access::refuse(u"日期格式错误：%1"_s.arg(text.left(40)));
    }
    return start;
}

TradeTotals::Filter rangeFilter(const QString &date0, const QString &date1)
{
    TradeTotals::Filter filter;
    filter.from = dayStart(date0);
    // The end is the start of the day after date1, an exclusive bound, so date1 is counted in
    // full. Equal dates give a one-day range.
    filter.to = dayStart(date1).addDays(1);
    // daysTo runs from the first day's start to the exclusive end. A single day counts as 1, and
    // up to 400 days pass.
    if (filter.from.daysTo(filter.to) > longestRangeDays) {
        Access::refuse(u"日期跨度过大。"_s);
    }
    return filter;
}

// Surrounding spaces are dropped before the length check. An empty code, or one over 12
// characters, is refused. The trimmed code is what the filter uses.
QString stockCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 12) {
        Access::refuse(u"股票代码错误：%1"_s.arg(code.left(40)));
    }
    return trimmed;
}

// op must index one of TradeTotals' measures, 0 to MeasureCount-1. Here top only has a lower
// bound; the upper one is applied in ranking.
void checkRanking(int op, int top)
{
    if (op < 0 || op >= TradeTotals::MeasureCount) {
        Access::refuse(u"排行方式错误：%1"_s.arg(op));
    }
    if (top < 1) {
        Access::refuse(u"排行数量错误：%1"_s.arg(top));
    }
}

// Group ids must be positive. The int widens to qint64 for the filter.
qint64 groupOf(int groupid)
{
    if (groupid <= 0) {
        Access::refuse(u"团队编号错误：%1"_s.arg(groupid));
    }
    return groupid;
}

QString rangeLabel(const TradeTotals::Filter &filter)
{
    const QString first = filter.from.date().toString(Qt::ISODate);
    // The exclusive end is stepped back one day to name the last day included. One day shows a
    // single ISO date; a longer range shows first至last.
    const QString last = filter.to.addDays(-1).date().toString(Qt::ISODate);
    return first == last ? first : first + u"至"_s + last;
}

// Both single-stock queries share this body. The checks run in order: membership, date range, then
// code. Each one throws, so nothing is read unless all pass. A nullopt group means all users.
NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 oneStock(World &world, const Caller &caller, const QString &date0,
                                                              const QString &date1, const QString &code,
                                                              std::optional<qint64> group)
{
    requireMember(world, caller);
    TradeTotals::Filter filter = rangeFilter(date0, date1);
    filter.code = stockCode(code);
    filter.groupId = group;
    return world.db.read([&](Transaction &tx) { return TradeTotals::perDay(tx, filter); });
}

// Totals over the whole range are built in one read, then sorted by measure op and cut to the
// requested count.
NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 ranking(World &world, const Caller &caller, const QString &date0,
                                                             const QString &date1, int op, int top,
                                                             std::optional<qint64> group)
{
    requireMember(world, caller);
    checkRanking(op, top);
    TradeTotals::Filter filter = rangeFilter(date0, date1);
    filter.groupId = group;
    return world.db.read([&](Transaction &tx) {
        NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606 rows =
            TradeTotals::overRange(tx, filter, rangeLabel(filter));
        // For example, a top of 500 keeps only 100 rows.
        TradeTotals::rank(rows, op, std::min(top, longestRanking));
        return rows;
    });
}

} // namespace

NS_service::ResultType<NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606>
SimService::GuPiaoPanDian_queryOne20090606(const NS_service::String &date0, const NS_service::String &date1,
                                           const NS_service::String &code)
{
    return oneStock(m_world, m_caller, date0, date1, code, std::nullopt);
}

NS_service::ResultType<NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606>
SimService::GuPiaoPanDian_DayPH20090606(const NS_service::String &date, const NS_service::Int &op,
                                        const NS_service::Int &top)
{
    // The one-day form is the range form with the same date at both ends.
    return ranking(m_world, m_caller, date, date, op, top, std::nullopt);
}

NS_service::ResultType<NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606>
SimService::GuPiaoPanDian_queryPH20090606(const NS_service::String &date0, const NS_service::String &date1,
                                          const NS_service::Int &op, const NS_service::Int &top)
{
    return ranking(m_world, m_caller, date0, date1, op, top, std::nullopt);
}

NS_service::ResultType<NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606>
SimService::GuPiaoPanDian_queryOne20090606_forGroup(const NS_service::String &date0, const NS_service::String &date1,
                                                    const NS_service::String &code, const NS_service::Int &groupid)
{
    // groupOf is evaluated as an argument before oneStock runs. So a bad group id is refused even
    // before the login and membership checks.
    return oneStock(m_world, m_caller, date0, date1, code, groupOf(groupid));
}

NS_service::ResultType<NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606>
SimService::GuPiaoPanDian_DayPH20090606_forGroup(const NS_service::String &date, const NS_service::Int &op,
                                                 const NS_service::Int &top, const NS_service::Int &groupid)
{
    return ranking(m_world, m_caller, date, date, op, top, groupOf(groupid));
}

NS_service::ResultType<NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606>
SimService::GuPiaoPanDian_queryPH20090606_forGroup(const NS_service::String &date0, const NS_service::String &date1,
                                                   const NS_service::Int &op, const NS_service::Int &top,
                                                   const NS_service::Int &groupid)
{
    return ranking(m_world, m_caller, date0, date1, op, top, groupOf(groupid));
}

} // namespace sim
