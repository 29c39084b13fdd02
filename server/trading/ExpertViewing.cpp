/*
 * Decides whether a user may open an expert's account, and on commit records the opening, charges
 * coins beyond the daily free ones and raises the account's popularity. view() works inside the
 * caller's transaction and checks these in order: unknown account, own account, private account,
 * unknown viewer, non-member, an opening still valid, the free quota, then points. terms() reports
 * the same constants to the client. clean() prunes openings by their stored UTC text, which sorts
 * as time.
 */
#include "ExpertViewing.h"

#include "AuditLog.h"
#include "Formatting.h"
#include "UserRegistry.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// This is midnight of the day in China time, in stored form, so a day's openings are counted by
// China's calendar and not by UTC's.
QString chinaDayStart(QDate day)
{
    return Formatting::storedTime(QDateTime(day, QTime(0, 0), QTimeZone(MarketClock::ChinaOffsetSeconds)));
}

} // namespace

NS_service::JiaoYiShiJianInfo_GaoShou20090502 ExpertViewing::terms()
{
    NS_service::JiaoYiShiJianInfo_GaoShou20090502 info;
    info.shifouchakanshoufei = 1;
    info.shoufeijiage = CoinsPerView;
    info.youxiaoshijian = ValidDays;
    info.youxiaoshijiandanwei = u"d"_s;
    info.mianfeichakanshu = FreeViewsPerDay;
    return info;
}

NS_service::GaoShouViewInfo_20090502 ExpertViewing::view(World &world, Transaction &tx, qint64 userId,
                                                         qint64 expertAccountId, bool commit)
{
    NS_service::GaoShouViewInfo_20090502 answer;
    // The answer starts refused, so every early return below stays Refused, with only sm saying
    // why.
    answer.result = Refused;
    answer.gaoshoucountid = int(expertAccountId);

    Statement expert = tx.prepare("SELECT user_id, name, is_public FROM accounts WHERE id = ?");
    expert.bindAll(expertAccountId);
    if (!expert.step()) {
        answer.sm = u"没有这个账户。"_s;
        return answer;
    }
    const qint64 expertOwner = expert.int64(0);
    const bool isPublic = expert.int64(2) != 0;
    answer.gaoshoucountname = expert.text(1);

    // A grant always attaches the account's current figures as they stand in this transaction.
    auto grant = [&](const QString &text) {
        answer.result = Granted;
        answer.sm = text;
        answer.acountInfo = UserRegistry::account(tx, expertAccountId);
    };
    // Owners see their own account whether it is public or not, free of charge and without writing
    // a row.
    if (expertOwner == userId) {
        answer.DOGaoShou20090502_mfck = true;
        grant(u"这是您自己的账户。"_s);
        return answer;
    }
    if (!isPublic) {
        answer.sm = u"该账户没有公开。"_s;
        return answer;
    }
    Statement viewer = tx.prepare("SELECT level, contest, points FROM users WHERE id = ?");
    viewer.bindAll(userId);
    if (!viewer.step()) {
        answer.sm = u"没有这个用户。"_s;
        return answer;
    }
    // A viewer with a level of at least 1 passes this check, and so does one whose contest is
    // nonzero.
    if (viewer.int64(0) < 1 && viewer.int64(1) == 0) {
        answer.sm = u"此功能为VIP用户专属。"_s;
        return answer;
    }
    const qint64 points = viewer.int64(2);

    const QDateTime now = world.clock.now();
    // An opening made within the last ValidDays days is still valid. Viewing it again costs
    // nothing and writes nothing, and the answer carries the newest such row's id.
    Statement open = tx.prepare("SELECT id FROM expert_views WHERE user_id = ? AND expert_account_id = ? AND "
                                "created >= ? ORDER BY id DESC");
    open.bindAll(userId, expertAccountId, Formatting::storedTime(now.addDays(-ValidDays)));
    if (open.step()) {
        answer.souqangid = int(open.int64(0));
        answer.DOGaoShou20090502_mfck = true;
        grant(u"在有效期内，可以重复查看此账户。"_s);
        return answer;
    }

    // This counts every opening since China midnight of the trading date, paid ones included. With
    // 3 free views, openings number 1 to 3 are free, and from the 4th on openedToday is 3 or more,
    // so each costs CoinsPerView.
    Statement today = tx.prepare("SELECT COUNT(*) FROM expert_views WHERE user_id = ? AND created >= ?");
    today.bindAll(userId, chinaDayStart(world.clock.tradingDate()));
    today.step();
    const qint64 openedToday = today.int64(0);
    const bool free = openedToday < FreeViewsPerDay;
    if (!free && points < CoinsPerView) {
        answer.result = NeedsRecharge;
        answer.sm = u"今天的免费查看次数已用完，明沼币不足，请充值。"_s;
        return answer;
    }
    answer.DOGaoShou20090502_mfck = free;
    // In a dry run nothing is written. The text only predicts what a committed opening would cost.
    if (!commit) {
        grant(free ? u"今天还可以免费查看%1个账户。"_s.arg(FreeViewsPerDay - openedToday)
                   : u"查看此账户将扣除%1个明沼币。"_s.arg(CoinsPerView));
        return answer;
    }
    // The points go through AuditLog::Change, so the audit row with the points before and after
    // lands in this same transaction.
    if (!free) {
        AuditLog::Change audit = AuditLog::Change::user(world, tx, userId);
        tx.prepare("UPDATE users SET points = points - ? WHERE id = ?").bindAll(qint64(CoinsPerView), userId).run();
        audit.record(AuditLog::Actor::user(userId), u"expert-view"_s, u"account %1"_s.arg(expertAccountId));
        answer.DOGaoShou20090502_Cksf = true;
    }
    tx.prepare("INSERT INTO expert_views (user_id, expert_account_id, created) VALUES (?, ?, ?)")
        .bindAll(userId, expertAccountId, Formatting::storedTime(now))
        .run();
    answer.souqangid = int(tx.lastInsertId());
    tx.prepare("UPDATE accounts SET popularity = popularity + 1 WHERE id = ?").bindAll(expertAccountId).run();
    // The count left subtracts the opening just recorded. With 1 opened earlier today it is 3 - 1
    // - 1 = 1.
    grant(free ? u"免费查看，今天还可以免费查看%1个账户。"_s.arg(FreeViewsPerDay - openedToday - 1)
               : u"本次查看扣除%1个明沼币。"_s.arg(CoinsPerView));
    return answer;
}

void ExpertViewing::clean(World &world, Transaction &tx)
{
    // Rows go only when they are older than both the validity window and the start of the China
    // year. On 3 January the cutoff is 27 December, which keeps valid openings. In June it is 1
    // January, which keeps this year's rows for spending totals.
    const QDateTime yearStart(QDate(world.clock.tradingDate().year(), 1, 1), QTime(0, 0),
                              QTimeZone(MarketClock::ChinaOffsetSeconds));
    const QDateTime before = std::min(yearStart, world.clock.now().addDays(-ValidDays));
    tx.prepare("DELETE FROM expert_views WHERE created < ?").bindAll(Formatting::storedTime(before)).run();
}

} // namespace sim
