// Groups: listing and ranking them, applications and approvals, membership, and a group's data for export.
// Administration is the group administrator's alone; applying and leaving are the account owner's.
#include "Access.h"
#include "AccountFigures.h"
#include "DataSetBuilder.h"
#include "GroupRegistry.h"
#include "SimService.h"
#include "TradeLog.h"
#include "UserRegistry.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// Rankings by account name list the best accounts only.
constexpr int rankingLength = 100;

qint64 groupIdOf(const QString &argument)
{
    // Parses a group id, using the group-number label in any refusal message.
    return Access::id(argument, u"团队编号"_s);
}

AccountFigures::Period periodOf(int type)
{
    // AccountFigures::period maps the wire integer to a Period. An integer it does not know leads
    // to Access::refuse before the optional is dereferenced.
    const std::optional<AccountFigures::Period> period = AccountFigures::period(type);
    if (!period) {
        Access::refuse(u"排行类型错误：%1"_s.arg(type));
    }
    return *period;
}

// An account's place in a group, as this file reads and writes it. groupId 0 stands for a NULL
// group_id. pass is 0 for none, 1 for an application (set by Group_ShenQing) and 2 for a member
// (set by the approval methods).
struct Membership
{
    qint64 owner = 0;
    qint64 groupId = 0;
    int pass = 0;
};

// Refuses an unknown account rather than returning an empty Membership. A NULL group_id is turned
// into 0 so callers can test groupId != 0.
Membership membershipOf(Transaction &tx, qint64 accountId)
{
    Statement account = tx.prepare("SELECT user_id, group_id, group_pass FROM accounts WHERE id = ?");
    account.bindAll(accountId);
    if (!account.step()) {
        Access::refuse(u"没有这个账户：%1"_s.arg(accountId));
    }
    return {account.int64(0), account.isNull(1) ? 0 : account.int64(1), int(account.int64(2))};
}

/// The account's owner may act on it, and so may the administrator of the group it is in or applied to.
void requireOwnerOrAdmin(Transaction &tx, const Caller &caller, const Membership &membership)
{
    Access::requireLogin(caller);
    if (membership.owner == caller.userId) {
        return;
    }
    // Because group_id is already set while an application is pending, the admin of that group may
    // also act on applicants, not only on members.
    if (membership.groupId != 0 && Access::adminOf(tx, membership.groupId) == caller.userId) {
        return;
    }
    Access::refuse(u"账户不属于当前用户"_s);
}

void leaveGroup(Transaction &tx, qint64 accountId)
{
    // Both columns are cleared together, so an account leaving through here ends with groupId 0
    // and pass 0.
    tx.prepare("UPDATE accounts SET group_id = NULL, group_pass = 0 WHERE id = ?").bindAll(accountId).run();
}

} // namespace

NS_service::ResultType<NS_service::ArrayOfAccountInfoDetail>
SimService::Group_query_GroupData_Account4BCB(const NS_service::String &accountName, const NS_service::Int &type)
{
    // Any logged-in user may ask; the type is checked before the ranking is looked up.
    Access::requireLogin(m_caller);
    const AccountFigures::Period period = periodOf(type);
    const QString name = accountName.trimmed();
    // On the reading connection: a ranking reads every account, and orders need not wait for it.
    return m_world.rankings->get(name, int(period), [&] {
        return m_world.db.readSnapshot([&](Transaction &tx) {
            const AccountFigures figures(m_world, tx);
            // mid(0, rankingLength) keeps the first 100 ranked accounts. A shorter ranking is
            // returned whole.
            return figures.details(figures.rankedByName(name, period).mid(0, rankingLength));
        });
    });
}

NS_service::ResultType<NS_service::Group_query_GroupData_AccountResult>
SimService::Group_query_GroupData_Account(const NS_service::String &accountName, const NS_service::Int &type)
{
    NS_service::Group_query_GroupData_AccountResult result;
    // Each method without the 4BCB suffix wraps its 4BCB twin's records into a DataSet schema; the
    // two share their checks and their rows.
    result.schema = DataSetBuilder::fromRecords(Group_query_GroupData_Account4BCB(accountName, type));
    return result;
}

NS_service::ResultType<NS_service::ArrayOfAccountInfoDetail>
SimService::Group_query_GroupDataALL4BCB(const NS_service::String &groupID)
{
    const qint64 group = groupIdOf(groupID);
    return m_world.db.read([&](Transaction &tx) {
        // The admin check needs the database, so it runs inside the read transaction before any
        // figures are built.
        Access::requireAdmin(tx, m_caller, group);
        const AccountFigures figures(m_world, tx);
        // inGroup(group, 2) selects the accounts whose group_pass is 2, the approved members.
        return figures.details(figures.inGroup(group, 2));
    });
}

NS_service::ResultType<NS_service::Group_query_GroupDataALLResult>
SimService::Group_query_GroupDataALL(const NS_service::String &groupID)
{
    NS_service::Group_query_GroupDataALLResult result;
    result.schema = DataSetBuilder::fromRecords(Group_query_GroupDataALL4BCB(groupID));
    return result;
}

NS_service::ResultType<NS_service::ArrayOfAccountInfoDetail>
SimService::Group_query_GroupData4BCB(const NS_service::String &groupID, const NS_service::Int &type)
{
    // Unlike the _GroupManager variant below, which runs the same ranking, this one needs only a
    // login, not group administration.
    Access::requireLogin(m_caller);
    const qint64 group = groupIdOf(groupID);
    const AccountFigures::Period period = periodOf(type);
    return m_world.db.read([&](Transaction &tx) {
        const AccountFigures figures(m_world, tx);
        return figures.details(figures.rankedInGroup(group, period));
    });
}

NS_service::ResultType<NS_service::Group_query_GroupDataResult>
SimService::Group_query_GroupData(const NS_service::String &groupID, const NS_service::Int &type)
{
    NS_service::Group_query_GroupDataResult result;
    result.schema = DataSetBuilder::fromRecords(Group_query_GroupData4BCB(groupID, type));
    return result;
}

NS_service::ResultType<NS_service::ArrayOfAccountInfoDetail>
SimService::Group_query_GroupData4BCB_GroupManager(const NS_service::String &groupID, const NS_service::Int &type)
{
    const qint64 group = groupIdOf(groupID);
    const AccountFigures::Period period = periodOf(type);
    return m_world.db.read([&](Transaction &tx) {
        Access::requireAdmin(tx, m_caller, group);
        const AccountFigures figures(m_world, tx);
        return figures.details(figures.rankedInGroup(group, period));
    });
}

NS_service::ResultType<NS_service::ArrayOfGroupInfo> SimService::Group_query_GroupList()
{
    Access::requireLogin(m_caller);
    // Requires only a login; every group is returned.
    return m_world.db.read([&](Transaction &tx) { return GroupRegistry::all(tx); });
}

NS_service::ResultType<NS_service::Boolean> SimService::Group_Update_groupcount(const NS_service::String &groupID)
{
    const qint64 group = groupIdOf(groupID);
    // Member counts are counted when asked for, so there is nothing to bring up to date.
    return m_world.db.read([&](Transaction &tx) {
        // The admin check still runs, so a non-admin is refused even though nothing is written.
        Access::requireAdmin(tx, m_caller, group);
        return true;
    });
}

NS_service::ResultType<NS_service::Boolean> SimService::Group_modifyGroup(const NS_service::GroupInfo &info)
{
    // A missing GroupID goes to the parser as an empty string.
    const qint64 group = groupIdOf(info.GroupID.value_or(QString()));
    const QDate start = GroupRegistry::dateFromWire(info.startTime);
    const QDate end = GroupRegistry::dateFromWire(info.endTime);
    return m_world.db.write([&](Transaction &tx) {
        Access::requireAdmin(tx, m_caller, group);
        // Every false return comes before the first UPDATE, so a refused change leaves the group
        // row as it was. For example, a start date later than the end date returns false and no
        // name is written either.
        if (!start.isValid() || !end.isValid() || start > end) {
            return false;
        }
        // A name that is absent or blank keeps the current name; only the dates are then
        // rewritten.
        if (info.GroupName && !info.GroupName->trimmed().isEmpty()) {
            const QString name = info.GroupName->trimmed();
            if (!GroupRegistry::nameProblem(name).isEmpty()) {
                return false;
            }
            // The group's own id is excluded, so saving a group under its current name is not
            // counted as a clash.
            Statement taken = tx.prepare("SELECT COUNT(*) FROM groups WHERE name = ? AND id <> ?");
            taken.bindAll(name, group);
            taken.step();
            if (taken.int64(0) > 0) {
                return false;
            }
            tx.prepare("UPDATE groups SET name = ? WHERE id = ?").bindAll(name, group).run();
        }
        tx.prepare("UPDATE groups SET start_time = ?, end_time = ? WHERE id = ?")
            .bindAll(GroupRegistry::storedDate(start), GroupRegistry::storedDate(end), group)
            .run();
        return true;
    });
}

// An unknown user name and a user who administers no group both yield an empty result rather than
// a refusal.
NS_service::ResultType<NS_service::GroupInfo> SimService::Group_getGroupByAdminName(const NS_service::String &userName)
{
    Access::requireLogin(m_caller);
    return m_world.db.read([&](Transaction &tx) -> std::optional<NS_service::GroupInfo> {
        const std::optional<qint64> user = UserRegistry::userId(tx, userName.trimmed());
        const std::optional<qint64> group = user ? GroupRegistry::groupOfAdmin(tx, *user) : std::nullopt;
        return group ? GroupRegistry::info(tx, *group) : std::nullopt;
    });
}

NS_service::ResultType<NS_service::GroupInfo_201104>
SimService::Group_getGroupByAdminName_201104(const NS_service::String &userName)
{
    Access::requireLogin(m_caller);
    // Same lookup as Group_getGroupByAdminName, returning the GroupInfo_201104 shape instead.
    return m_world.db.read([&](Transaction &tx) -> std::optional<NS_service::GroupInfo_201104> {
        const std::optional<qint64> user = UserRegistry::userId(tx, userName.trimmed());
        const std::optional<qint64> group = user ? GroupRegistry::groupOfAdmin(tx, *user) : std::nullopt;
        return group ? GroupRegistry::info201104(tx, *group) : std::nullopt;
    });
}

NS_service::ResultType<NS_service::ArrayOfGroupListInfo4BCB> SimService::Group_query_DataSetAll4BCB()
{
    Access::requireLogin(m_caller);
    // Requires only a login; every group row is listed.
    return m_world.db.read([&](Transaction &tx) { return GroupRegistry::listRows(tx); });
}

NS_service::ResultType<NS_service::Group_query_DataSetAllResult> SimService::Group_query_DataSetAll()
{
    NS_service::Group_query_DataSetAllResult result;
    result.schema = DataSetBuilder::fromRecords(Group_query_DataSetAll4BCB());
    return result;
}

NS_service::ResultType<NS_service::ArrayOfAccountInfoDetail>
SimService::Group_getShenQingList4BCB(const NS_service::String &groupID)
{
    const qint64 group = groupIdOf(groupID);
    return m_world.db.read([&](Transaction &tx) {
        Access::requireAdmin(tx, m_caller, group);
        const AccountFigures figures(m_world, tx);
        // inGroup(group, 1) selects the pending applicants, those with group_pass 1.
        return figures.details(figures.inGroup(group, 1));
    });
}

NS_service::ResultType<NS_service::Group_getShenQingListResult>
SimService::Group_getShenQingList(const NS_service::String &groupID)
{
    NS_service::Group_getShenQingListResult result;
    result.schema = DataSetBuilder::fromRecords(Group_getShenQingList4BCB(groupID));
    return result;
}

NS_service::ResultType<NS_service::ArrayOfAccountInfoDetail>
SimService::Group_getPiZhunList4BCB(const NS_service::String &groupID)
{
    // The approved list is the admin-only member list, so both share the same check and rows.
    return Group_query_GroupDataALL4BCB(groupID);
}

NS_service::ResultType<NS_service::Group_getPiZhunListResult>
SimService::Group_getPiZhunList(const NS_service::String &groupID)
{
    NS_service::Group_getPiZhunListResult result;
    result.schema = DataSetBuilder::fromRecords(Group_getPiZhunList4BCB(groupID));
    return result;
}

// Withdraws a pending application. Only pass 1 qualifies: an approved member gets false and stays
// in the group.
NS_service::ResultType<NS_service::Boolean> SimService::Group_ShenQing_fan(const NS_service::String &accountID)
{
    const qint64 account = Access::id(accountID, u"账户编号"_s);
    return m_world.db.write([&](Transaction &tx) {
        const Membership membership = membershipOf(tx, account);
        requireOwnerOrAdmin(tx, m_caller, membership);
        if (membership.pass != 1) {
            return false;
        }
        leaveGroup(tx, account);
        return true;
    });
}

NS_service::ResultType<NS_service::Boolean> SimService::Group_ShenQing(const NS_service::String &groupID,
                                                                       const NS_service::String &accountID)
{
    // Both ids are parsed before the transaction starts.
    const qint64 group = groupIdOf(groupID);
    const qint64 account = Access::id(accountID, u"账户编号"_s);
    return m_world.db.write([&](Transaction &tx) {
        Access::requireOwner(tx, m_caller, account);
        const std::optional<NS_service::GroupInfo> info = GroupRegistry::info(tx, group);
        // Only an end date strictly before the trading date is refused, so a group whose period
        // ends today still takes applications.
        if (!info || GroupRegistry::dateFromWire(info->endTime) < m_world.clock.tradingDate()) {
            return false; // no such group, or its period is over
        }
        const Membership membership = membershipOf(tx, account);
        // Only membership of this same group is refused. An approved member of another group, or
        // an applicant to any group, falls through and is overwritten below.
        if (membership.groupId == group && membership.pass == 2) {
            return false; // already a member
        }
        // A new application replaces an earlier one and leaves the group the account was in.
        tx.prepare("UPDATE accounts SET group_id = ?, group_pass = 1 WHERE id = ?").bindAll(group, account).run();
        return true;
    });
}

NS_service::ResultType<NS_service::Boolean> SimService::Group_PiZhun(const NS_service::String &groupID,
                                                                     const NS_service::String &accountID,
                                                                     const NS_service::String &groupName)
{
    Q_UNUSED(groupName);
    // Forwards to the list form with a single account. The group name is ignored in both methods.
    return Group_PiZhunList(groupID, QStringList{accountID}, QString());
}

NS_service::ResultType<NS_service::Boolean> SimService::Group_PiZhunList(const NS_service::String &groupID,
                                                                         const NS_service::ArrayOfString &accountID,
                                                                         const NS_service::String &groupName)
{
    Q_UNUSED(groupName);
    const qint64 group = groupIdOf(groupID);
    QList<qint64> accounts;
    // Duplicates are dropped while order is kept: "5", "5", "7" gives accounts 5 and 7. A
    // malformed id is refused here, before any database work.
    for (const QString &text : accountID) {
        const qint64 account = Access::id(text, u"账户编号"_s);
        if (!accounts.contains(account)) {
            accounts.append(account);
        }
    }
    return m_world.db.write([&](Transaction &tx) {
        Access::requireAdmin(tx, m_caller, group);
        // An empty list returns false, but only after the admin check.
        if (accounts.isEmpty()) {
            return false;
        }
        // All or nothing: every account must have applied to this group.
        for (qint64 account : accounts) {
            Statement applied = tx.prepare("SELECT COUNT(*) FROM accounts WHERE id = ? AND group_id = ? "
                                           "AND group_pass = 1");
            applied.bindAll(account, group);
            applied.step();
            if (applied.int64(0) == 0) {
                return false;
            }
        }
        // Runs only after every account has passed the check above. Within the single write
        // transaction, one failing account therefore leaves all the others unapproved.
        for (qint64 account : accounts) {
            tx.prepare("UPDATE accounts SET group_pass = 2 WHERE id = ?").bindAll(account).run();
        }
        return true;
    });
}

// Leaving works for pass 1 and pass 2 alike, so it covers both applicants and members. An account
// already outside any group returns false.
NS_service::ResultType<NS_service::Boolean> SimService::Group_Quit(const NS_service::String &accountID)
{
    const qint64 account = Access::id(accountID, u"账户编号"_s);
    return m_world.db.write([&](Transaction &tx) {
        const Membership membership = membershipOf(tx, account);
        requireOwnerOrAdmin(tx, m_caller, membership);
        if (membership.pass == 0) {
            return false;
        }
        leaveGroup(tx, account);
        return true;
    });
}

NS_service::ResultType<NS_service::Boolean> SimService::DOTuanClear(const NS_service::String &tuanDuiName)
{
    Access::requireLogin(m_caller);
    return m_world.db.write([&](Transaction &tx) {
        // The group is found by trimmed name. An unknown name returns false before any admin check
        // is made.
        Statement group = tx.prepare("SELECT id FROM groups WHERE name = ?");
        group.bindAll(tuanDuiName.trimmed());
        if (!group.step()) {
            return false;
        }
        const qint64 id = group.int64(0);
        Access::requireAdmin(tx, m_caller, id);
        // Clears every account that has this group_id, applicants as well as members. The group
        // row itself is kept.
        tx.prepare("UPDATE accounts SET group_id = NULL, group_pass = 0 WHERE group_id = ?").bindAll(id).run();
        return true;
    });
}

NS_service::ResultType<NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB_forExportExcel>
SimService::JiaoYiLiuShui_query_DataSet_for_Group4BCB(const NS_service::String &groupID)
{
    const qint64 group = groupIdOf(groupID);
    return m_world.db.read([&](Transaction &tx) {
        Access::requireAdmin(tx, m_caller, group);
        // Member ids are held as decimal text because each log row carries its account id as text
        // in userID.
        QSet<QString> members;
        Statement rows = tx.prepare("SELECT id FROM accounts WHERE group_id = ? AND group_pass = 2");
        rows.bindAll(group);
        while (rows.step()) {
            members.insert(QString::number(rows.int64(0)));
        }
        TradeLog::Filter filter;
        filter.groupId = group;
        NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB_forExportExcel log = TradeLog::exportRows(tx, filter);
        // Applicants share the group id but not yet the group's log.
        log.removeIf([&](const auto &row) { return !members.contains(row.userID.value_or(QString())); });
        return log;
    });
}

NS_service::ResultType<NS_service::JiaoYiLiuShui_query_DataSet_for_GroupResult>
SimService::JiaoYiLiuShui_query_DataSet_for_Group(const NS_service::String &groupID)
{
    NS_service::JiaoYiLiuShui_query_DataSet_for_GroupResult result;
    // DataSet form of the member trade log above, with the same admin check.
    result.schema = DataSetBuilder::fromRecords(JiaoYiLiuShui_query_DataSet_for_Group4BCB(groupID));
    return result;
}

} // namespace sim
