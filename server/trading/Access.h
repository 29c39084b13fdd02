#pragma once

#include "Caller.h"
#include "Database.h"

#include <QString>

namespace sim {

/// The argument and identity checks the account, group and expert operations share. Every refusal is a
/// SOAP fault with the sender to blame, so a bad argument never reaches the database half-done.
class Access
{
public:
    /// A positive whole number argument (an account, group or record id), else a fault naming `what`.
    static qint64 id(const QString &argument, const QString &what);
    /// Faults unless the caller has logged in.
    static void requireLogin(const Caller &caller);
    /// Faults unless the caller has logged in as `userName` (the name an operation acts for).
    static void requireSelf(const Caller &caller, const QString &userName);
    /// The owner's user id of an account, or 0 when there is no such account.
    static qint64 ownerOf(Transaction &tx, qint64 accountId);
    /// Faults unless the account exists and the caller owns it.
    static void requireOwner(Transaction &tx, const Caller &caller, qint64 accountId);
    /// The administrator's user id of a group, or 0 when there is no such group.
    static qint64 adminOf(Transaction &tx, qint64 groupId);
    /// Faults unless the group exists and the caller administers it.
    static void requireAdmin(Transaction &tx, const Caller &caller, qint64 groupId);
    [[noreturn]] static void refuse(const QString &reason);
};

} // namespace sim
