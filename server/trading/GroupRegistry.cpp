/*
 * Creates groups and reads them back as the service's group records. create() checks the name and
 * the period, then in one write transaction checks the admin and name rules, inserts the group,
 * marks the admin a teacher and writes an audit record. All readers select through groupColumns,
 * and groupInfo() and listRows() rely on its column positions. Period dates pass through
 * storedDate()/dateOf() for the store and wireDate()/dateFromWire() for the wire.
 */
#include "GroupRegistry.h"

#include "AuditLog.h"
#include "Formatting.h"

#include <QTimeZone>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

[[noreturn]] void refuse(const QString &reason)
{
    throw std::invalid_argument(reason.toStdString());
}

// Column positions: 0 id, 1 name, 2 start, 3 end, 4 permission, 5 fee, 6 the admin's user name, 7
// approved members. The trailing space lets callers append WHERE or ORDER BY directly.
const char *const groupColumns = "SELECT g.id, g.name, g.start_time, g.end_time, g.permission, g.fee, u.name, "
                                 "(SELECT COUNT(*) FROM accounts a WHERE a.group_id = g.id AND a.group_pass = 2) "
                                 "FROM groups g JOIN users u ON u.id = g.admin_user_id ";

// Dates go from stored text to a UTC date and then to that date at 00:00 UTC, so any stored time
// of day is dropped.
NS_service::GroupInfo groupInfo(const Statement &row)
{
    NS_service::GroupInfo info;
    info.GroupID = QString::number(row.int64(0));
    info.GroupName = row.text(1);
    info.startTime = GroupRegistry::wireDate(GroupRegistry::dateOf(row.text(2)));
    info.endTime = GroupRegistry::wireDate(GroupRegistry::dateOf(row.text(3)));
    info.groupcount = row.int32(7);
    return info;
}

} // namespace

// An empty result means the name is acceptable. Emptiness is judged after trimming, but the length
// limit counts the name as given, in UTF-16 units.
QString GroupRegistry::nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty()) {
        return u"请输入团队名称。"_s;
    }
    if (name.size() > MaxNameLength) {
        return u"团队名称不能超过%1个字符。"_s.arg(MaxNameLength);
    }
    for (QChar c : name) {
        // Format characters, such as zero-width ones, are refused as well as control characters.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            return u"团队名称不能包含控制字符。"_s;
        }
    }
    return {};
}

qint64 GroupRegistry::create(World &world, qint64 adminUserId, const QString &name, QDate start, QDate end)
{
    // Malformed input is refused before any write transaction is opened.
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        refuse(problem);
    }
    if (!start.isValid() || !end.isValid()) {
        refuse(u"请填写比赛开始和结束日期。"_s);
    }
    if (start > end) {
        refuse(u"开始时间不能大于结束时间"_s);
    }
    return world.db.write([&](Transaction &tx) {
        // Both rules are checked in the same transaction as the insert they guard.
        if (groupOfAdmin(tx, adminUserId)) {
            refuse(u"每个用户只能管理一个团队。"_s);
        }
        // Uniqueness is checked on the trimmed form, which is the stored form, so " Team" and
        // "Team" collide.
        Statement taken = tx.prepare("SELECT COUNT(*) FROM groups WHERE name = ?");
        taken.bindAll(name.trimmed());
        taken.step();
        if (taken.int64(0) > 0) {
            refuse(u"团队名称“%1”已被使用。"_s.arg(name.trimmed()));
        }
        tx.prepare("INSERT INTO groups (name, admin_user_id, start_time, end_time, created) VALUES (?, ?, ?, ?, ?)")
            .bindAll(name.trimmed(), adminUserId, storedDate(start), storedDate(end), Formatting::nowText(world))
            .run();
        const qint64 id = tx.lastInsertId();
        AuditLog::Change audit = AuditLog::Change::user(world, tx, adminUserId);
        tx.prepare("UPDATE users SET is_teacher = 1 WHERE id = ?").bindAll(adminUserId).run();
        audit.record(AuditLog::Actor::user(adminUserId), u"create-group"_s,
                     u"group %1 %2"_s.arg(id).arg(name.trimmed()));
        return id;
    });
}

// Rows come lowest id first, so if several rows name this admin, the oldest group is returned.
std::optional<qint64> GroupRegistry::groupOfAdmin(Transaction &tx, qint64 userId)
{
    Statement group = tx.prepare("SELECT id FROM groups WHERE admin_user_id = ? ORDER BY id");
    group.bindAll(userId);
    return group.step() ? std::optional<qint64>(group.int64(0)) : std::nullopt;
}

bool GroupRegistry::exists(Transaction &tx, qint64 groupId)
{
    // COUNT(*) always yields one row, so the result of step() is not needed here.
    Statement group = tx.prepare("SELECT COUNT(*) FROM groups WHERE id = ?");
    group.bindAll(groupId);
    group.step();
    return group.int64(0) > 0;
}

int GroupRegistry::memberCount(Transaction &tx, qint64 groupId)
{
    Statement count = tx.prepare("SELECT COUNT(*) FROM accounts WHERE group_id = ? AND group_pass = 2");
    count.bindAll(groupId);
    count.step();
    return count.int32(0);
}

std::optional<NS_service::GroupInfo> GroupRegistry::info(Transaction &tx, qint64 groupId)
{
    static const std::string sql = std::string(groupColumns) + "WHERE g.id = ?";
    Statement row = tx.prepare(sql.c_str());
    row.bindAll(groupId);
    if (!row.step()) {
        return std::nullopt;
    }
    return groupInfo(row);
}

std::optional<NS_service::GroupInfo_201104> GroupRegistry::info201104(Transaction &tx, qint64 groupId)
{
    static const std::string sql = std::string(groupColumns) + "WHERE g.id = ?";
    Statement row = tx.prepare(sql.c_str());
    row.bindAll(groupId);
    if (!row.step()) {
        return std::nullopt;
    }
    const NS_service::GroupInfo base = groupInfo(row);
    NS_service::GroupInfo_201104 info;
    info.GroupID = base.GroupID;
    info.GroupName = base.GroupName;
    info.startTime = base.startTime;
    info.endTime = base.endTime;
    info.groupcount = base.groupcount;
    // Columns 4 and 5 add the permission and the fee; the fee is kept in fen and sent as the text
    // Formatting::fenText makes of it.
    info.quanxian = int(row.int64(4));
    info.feiyong = NS_service::TXSDecimal(Formatting::fenText(row.int64(5)));
    return info;
}

NS_service::ArrayOfGroupInfo GroupRegistry::all(Transaction &tx)
{
    static const std::string sql = std::string(groupColumns) + "ORDER BY g.id";
    Statement rows = tx.prepare(sql.c_str());
    NS_service::ArrayOfGroupInfo list;
    while (rows.step()) {
        list.append(groupInfo(rows));
    }
    return list;
}

NS_service::ArrayOfGroupListInfo4BCB GroupRegistry::listRows(Transaction &tx)
{
    static const std::string sql = std::string(groupColumns) + "ORDER BY g.id";
    Statement rows = tx.prepare(sql.c_str());
    NS_service::ArrayOfGroupListInfo4BCB list;
    while (rows.step()) {
        NS_service::GroupListInfo4BCB row;
        row.id = QString::number(rows.int64(0));
        row.name = rows.text(1);
        row.admin = rows.text(6);
        // This list carries ISO date strings and a text member count instead of TXSDateTime values
        // and an int.
        row.starttime = dateOf(rows.text(2)).toString(Qt::ISODate);
        row.endtime = dateOf(rows.text(3)).toString(Qt::ISODate);
        row.peopleCount = QString::number(rows.int64(7));
        list.append(row);
    }
    return list;
}

QString GroupRegistry::storedDate(QDate day)
{
    // The day is stored as midnight UTC, so dateOf(), which takes the UTC date, gets the same day
    // back whatever the server's zone.
    return Formatting::storedTime(QDateTime(day, QTime(0, 0), Qt::UTC));
}

QDate GroupRegistry::dateOf(const QString &stored)
{
    return Formatting::fromStored(stored).toUTC().date();
}

NS_service::TXSDateTime GroupRegistry::wireDate(QDate day)
{
    return NS_service::TXSDateTime::fromDateTime(QDateTime(day, QTime(0, 0), Qt::UTC));
}

QDate GroupRegistry::dateFromWire(const NS_service::TXSDateTime &value)
{
    // Unparsable text gives an invalid date. When the text has an offset, the UTC date is taken: a
    // day at 00:00+08:00 becomes the day before.
    const QDateTime moment = QDateTime::fromString(value.text().trimmed(), Qt::ISODateWithMs);
    if (!moment.isValid()) {
        return {};
    }
    // Without an offset the text is a wall-clock date-time: its date is the date meant.
    return moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toUTC().date();
}

} // namespace sim
