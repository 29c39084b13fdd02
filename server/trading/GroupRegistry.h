#pragma once

#include "ServiceRecords.h"
#include "World.h"

#include <QDate>
#include <QString>

#include <optional>

namespace sim {

/// Groups (teams, classes, contests): creating one, and the group records the service answers with.
/// A group's period is a pair of China calendar dates; on the wire each travels as that date at 00:00 UTC,
/// which the client shows as the same date whatever its time zone. Refusals of create() are
/// std::invalid_argument with a Chinese what() (UTF-8).
class GroupRegistry
{
public:
    static constexpr int MaxNameLength = 30;

    /// Creates a group administered by the user, who becomes a teacher. A user administers one group at
    /// most; names are unique; the period must not end before it starts. Returns the group id.
    static qint64 create(World &world, qint64 adminUserId, const QString &name, QDate start, QDate end);
    static QString nameProblem(const QString &name);

    /// The group the user administers.
    static std::optional<qint64> groupOfAdmin(Transaction &tx, qint64 userId);
    static bool exists(Transaction &tx, qint64 groupId);
    /// Approved members (group_pass 2).
    static int memberCount(Transaction &tx, qint64 groupId);

    static std::optional<NS_service::GroupInfo> info(Transaction &tx, qint64 groupId);
    static std::optional<NS_service::GroupInfo_201104> info201104(Transaction &tx, qint64 groupId);
    static NS_service::ArrayOfGroupInfo all(Transaction &tx);
    static NS_service::ArrayOfGroupListInfo4BCB listRows(Transaction &tx);

    /// The stored form of a period date, and back.
    static QString storedDate(QDate day);
    static QDate dateOf(const QString &stored);
    /// A period date as it travels: the date at 00:00 UTC.
    static NS_service::TXSDateTime wireDate(QDate day);
    /// The date a client meant by a date-time it sent (its UTC date); invalid when unreadable.
    static QDate dateFromWire(const NS_service::TXSDateTime &value);
};

} // namespace sim
