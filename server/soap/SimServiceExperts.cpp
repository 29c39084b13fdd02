// Experts: the accounts a user follows, and opening them for viewing under the viewing terms.
#include "Access.h"
#include "ExpertViewing.h"
#include "Formatting.h"
#include "SimService.h"

using namespace Qt::StringLiterals;

namespace sim {

// Requires only a login, then lets ExpertViewing::clean do the work inside one write transaction.
// It returns true once the write completes, however much or little was cleaned.
NS_service::ResultType<NS_service::Boolean> SimService::DOGaoShouView_Clean()
{
    Access::requireLogin(m_caller);
    m_world.db.write([&](Transaction &tx) { ExpertViewing::clean(m_world, tx); });
    return true;
}

// Removes the caller's follow of one account. myUserName is only checked against the caller; the
// row is matched by m_caller.userId.
NS_service::ResultType<NS_service::Boolean> SimService::GaoShou_delete(const NS_service::String &myUserName,
                                                                       const NS_service::String &gaoshouAcountID)
{
    Access::requireSelf(m_caller, myUserName);
    // The account id is parsed before any database work, so malformed text is refused without
    // opening a transaction.
    const qint64 expert = Access::id(gaoshouAcountID, u"账户编号"_s);
    return m_world.db.write([&](Transaction &tx) {
        tx.prepare("DELETE FROM follows WHERE user_id = ? AND expert_account_id = ?")
            .bindAll(m_caller.userId, expert)
            .run();
        // tx.changes() counts the rows removed by the DELETE. Removing a follow that does not
        // exist therefore returns false rather than raising an error.
        return tx.changes() > 0;
    });
}

// Adds a follow and raises the followed account's popularity in the same write transaction, so
// both change together or neither does. Every refusable case returns false.
NS_service::ResultType<NS_service::Boolean> SimService::GaoShou_AddNew(const NS_service::String &myUserName,
                                                                       const NS_service::String &gaoshouAcountID)
{
    Access::requireSelf(m_caller, myUserName);
    const qint64 expert = Access::id(gaoshouAcountID, u"账户编号"_s);
    return m_world.db.write([&](Transaction &tx) {
        Statement account = tx.prepare("SELECT user_id, is_public FROM accounts WHERE id = ?");
        account.bindAll(expert);
        // Unknown and private accounts cannot be followed, nor can one's own.
        if (!account.step() || account.int64(0) == m_caller.userId || account.int64(1) == 0) {
            return false;
        }
        // A repeated follow returns false before the INSERT. Without this check a second row would
        // be added and popularity would be raised a second time.
        Statement followed = tx.prepare("SELECT COUNT(*) FROM follows WHERE user_id = ? AND expert_account_id = ?");
        followed.bindAll(m_caller.userId, expert);
        followed.step();
        if (followed.int64(0) > 0) {
            return false;
        }
        tx.prepare("INSERT INTO follows (user_id, expert_account_id, created) VALUES (?, ?, ?)")
            .bindAll(m_caller.userId, expert, Formatting::nowText(m_world))
            .run();
        // Popularity goes up only on a new follow. GaoShou_delete leaves this counter untouched.
        tx.prepare("UPDATE accounts SET popularity = popularity + 1 WHERE id = ?").bindAll(expert).run();
        return true;
    });
}

// Lists the caller's follows in follow-record id order. The inner joins drop any follow whose
// account or owning user row is missing.
NS_service::ResultType<NS_service::ArrayOfGaoShouInfo_client>
SimService::GaoShou_query_listArray(const NS_service::String &myUserName)
{
    Access::requireSelf(m_caller, myUserName);
    return m_world.db.read([&](Transaction &tx) {
        Statement rows = tx.prepare("SELECT f.id, a.id, a.name, a.is_public, a.active, u.name FROM follows f "
                                    "JOIN accounts a ON a.id = f.expert_account_id JOIN users u ON u.id = a.user_id "
                                    "WHERE f.user_id = ? ORDER BY f.id");
        rows.bindAll(m_caller.userId);
        NS_service::ArrayOfGaoShouInfo_client list;
        while (rows.step()) {
            NS_service::GaoShouInfo_client expert;
            expert.gaoshouRecordID = QString::number(rows.int64(0));
            expert.gaoshoucountID = QString::number(rows.int64(1));
            expert.gaoshoucountname = rows.text(2);
            expert.gaoshouloginname = rows.text(5);
            // is_public is tested before active. An account with is_public = 0 and active = 0 gets
            // the first label, not the second.
            expert.status = rows.int64(3) == 0 ? u"未公开"_s : rows.int64(4) == 0 ? u"已停用"_s : u"正常"_s;
            list.append(expert);
        }
        return list;
    });
}

// Opens a view from a follow record, not from an account id. The record must belong to the caller;
// the f.user_id condition makes another user's record look absent.
NS_service::ResultType<NS_service::GaoShouViewInfo_20090502>
SimService::GaoShou_view20090502(const NS_service::String &gaoshouRecordID, const NS_service::String &loginname,
                                 const NS_service::String &GaoShouloginname)
{
    Access::requireSelf(m_caller, loginname);
    const qint64 record = Access::id(gaoshouRecordID, u"高手记录编号"_s);
    return m_world.db.write([&](Transaction &tx) {
        Statement follow = tx.prepare("SELECT f.expert_account_id, u.name FROM follows f JOIN accounts a ON "
                                      "a.id = f.expert_account_id JOIN users u ON u.id = a.user_id "
                                      "WHERE f.id = ? AND f.user_id = ?");
        follow.bindAll(record, m_caller.userId);
        // One refusal value serves both early exits; only its sm text differs between them.
        NS_service::GaoShouViewInfo_20090502 refused;
        refused.result = ExpertViewing::Refused;
        if (!follow.step()) {
            refused.sm = u"没有这条高手记录。"_s;
            return refused;
        }
        const qint64 expert = follow.int64(0);
        // The expected owner name is optional. A blank or all-space value skips the check.
        // Otherwise both sides are compared after trimming: " bob " matches an owner named "bob".
        if (!GaoShouloginname.trimmed().isEmpty() && follow.text(1) != GaoShouloginname.trimmed()) {
            refused.sm = u"高手数据不符。"_s;
            return refused;
        }
        // This path runs in a write transaction and passes true to view.
        // check_GaoShou_view20090502 uses a read transaction and passes false.
        return ExpertViewing::view(m_world, tx, m_caller.userId, expert, true);
    });
}

// Checks viewing straight from an account id, with no follow record. It only reads, so nothing is
// changed by the check.
NS_service::ResultType<NS_service::GaoShouViewInfo_20090502>
SimService::check_GaoShou_view20090502(const NS_service::String &loginname, const NS_service::String &gaoshoucountid)
{
    Access::requireSelf(m_caller, loginname);
    const qint64 expert = Access::id(gaoshoucountid, u"账户编号"_s);
    return m_world.db.read(
        [&](Transaction &tx) { return ExpertViewing::view(m_world, tx, m_caller.userId, expert, false); });
}

NS_service::ResultType<NS_service::JiaoYiShiJianInfo_GaoShou20090502> SimService::getJiaoYiShiJianInfo_GaoShou20090502()
{
    // No login or caller check is made here; the terms come from ExpertViewing alone.
    return ExpertViewing::terms();
}

} // namespace sim
