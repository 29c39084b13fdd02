#pragma once

#include "ServiceRecords.h"
#include "World.h"

#include <QString>

#include <optional>

namespace sim {

/// Users and their trading accounts: registration, passwords and the account list. Refusals are
/// std::invalid_argument whose what() is a Chinese sentence (UTF-8) fit to show the user.
class UserRegistry
{
public:
    static constexpr int MaxNameLength = 20;
    static constexpr int MaxPasswordLength = 64;
    /// Account ids count from here, so they never look like small test numbers.
    static constexpr qint64 FirstAccountId = 10001;

    /// Registers a user with a free account ("免费账户", the configured free cash) and, for a member, a VIP
    /// account and membership level 1. One transaction; returns the user id.
    static qint64 create(World &world, const QString &name, const QString &password, bool vip);
    /// create()'s rows for a password already hashed, in the caller's transaction, which has checked the name
    /// (for registering many users in few transactions).
    static qint64 insert(World &world, Transaction &tx, const QString &name, const QString &hash, bool vip);
    /// Why a name cannot be a user name (empty when it can; being taken is checked by create()).
    static QString nameProblem(const QString &name);
    /// Why a password cannot be used (empty when it can).
    static QString passwordProblem(const QString &password);

    /// The user id when the password is the user's; nullopt for a wrong password or an unknown user
    /// (both take the same work, so the answer's timing tells nothing either).
    static std::optional<qint64> verify(World &world, const QString &name, const QString &password);
    /// verify() behind the login throttle: while too many recent failures stand against the name or the
    /// client address the answer is nullopt without a password check. A wrong password counts as a failure;
    /// a right one clears the name's failures.
    static std::optional<qint64> verifyThrottled(World &world, const QString &name, const QString &password,
                                                 const QString &address);
    /// Replaces the password after checking the old one.
    static void changePassword(World &world, const QString &name, const QString &oldPassword,
                               const QString &newPassword);

    static std::optional<qint64> userId(Transaction &tx, const QString &name);
    /// Opens an account for a user with `cashFen` of starting cash; returns its id.
    static qint64 openAccount(World &world, Transaction &tx, qint64 userId, const QString &name, const QString &type,
                              qint64 cashFen);
    /// The user's accounts in display order (the order they were opened).
    static NS_service::ArrayOfAccountInfo accounts(Transaction &tx, qint64 userId);
    /// One account; nullopt when there is none.
    static std::optional<NS_service::AccountInfo> account(Transaction &tx, qint64 accountId);
};

} // namespace sim
