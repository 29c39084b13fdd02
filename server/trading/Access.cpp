/*
 * Turns raw SOAP arguments and the logged-in caller into checked ids and permissions, throwing a
 * sender-blamed fault at the first failure. The checks that take a transaction read accounts or
 * groups inside the caller's own unit of work, so a refusal there is an exception thrown out of
 * that work.
 */
#include "Access.h"

#include "ServiceErrors.h"

using namespace Qt::StringLiterals;

namespace sim {

void Access::refuse(const QString &reason)
{
    throw NS_service::ServiceFault(reason, u"soap:Sender"_s);
}

qint64 Access::id(const QString &argument, const QString &what)
{
    bool ok = false;
    // Spaces around the number are dropped. Text such as "12abc", "0" or "-3" is refused, and at
    // most 40 characters of the argument are echoed back.
    const qint64 value = argument.trimmed().toLongLong(&ok);
    if (!ok || value <= 0) {
        refuse(u"%1错误：%2"_s.arg(what, argument.left(40)));
    }
    return value;
}

void Access::requireLogin(const Caller &caller)
{
    if (!caller.loggedIn()) {
        refuse(u"请先登录。"_s);
    }
}

void Access::requireSelf(const Caller &caller, const QString &userName)
{
    requireLogin(caller);
    // Only the argument is trimmed, and the comparison is exact, so case counts.
    if (caller.name != userName.trimmed()) {
        refuse(u"只能以当前登录用户的身份操作。"_s);
    }
}

qint64 Access::ownerOf(Transaction &tx, qint64 accountId)
{
    Statement owner = tx.prepare("SELECT user_id FROM accounts WHERE id = ?");
    owner.bindAll(accountId);
    // A missing account yields 0. Because ids are positive, requireOwner can tell a missing
    // account apart from one owned by someone else.
    return owner.step() ? owner.int64(0) : 0;
}

void Access::requireOwner(Transaction &tx, const Caller &caller, qint64 accountId)
{
    requireLogin(caller);
    const qint64 owner = ownerOf(tx, accountId);
    if (owner == 0) {
        refuse(u"没有这个账户：%1"_s.arg(accountId));
    }
    if (owner != caller.userId) {
        refuse(u"账户不属于当前用户"_s);
    }
}

qint64 Access::adminOf(Transaction &tx, qint64 groupId)
{
    Statement admin = tx.prepare("SELECT admin_user_id FROM groups WHERE id = ?");
    admin.bindAll(groupId);
    // As with ownerOf, 0 stands for no such group.
    return admin.step() ? admin.int64(0) : 0;
}

void Access::requireAdmin(Transaction &tx, const Caller &caller, qint64 groupId)
{
    requireLogin(caller);
    const qint64 admin = adminOf(tx, groupId);
    if (admin == 0) {
        refuse(u"没有这个团队：%1"_s.arg(groupId));
    }
    if (admin != caller.userId) {
        refuse(u"只有团队管理员可以进行此操作。"_s);
    }
}

} // namespace sim
