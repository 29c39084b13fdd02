#pragma once

#include "ServiceRecords.h"
#include "World.h"

#include <QDate>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace sim {

/// Every figure of every account at one moment: cash, positions at the last price, total assets, the
/// value each period started from and the gain since, and the rankings those gains give. Built from one
/// transaction, so all figures agree with each other.
///
/// - A period's starting value is the account's snapshot at the last close before the period began; an
///   account without one starts from its opening capital (plus what was recharged before the period).
/// - Recharged cash is no gain: it is taken off the gain of the period it arrived in.
/// - Rankings order accounts of the same name (all "免费账户", all "VIP账户") by the period's gain relative to
///   its starting value, best first; group rankings order a group's approved members the same way.
class AccountFigures
{
public:
    /// The ranking periods, numbered as the client names them.
    enum Period
    {
        Day = 0,
        Week = 1,
        Month = 2,
        Quarter = 3,
        Year = 4,
    };
    static constexpr int PeriodCount = 5;
    /// The transaction-log kind of a cash recharge.
    static QString rechargeKind();

    AccountFigures(World &world, Transaction &tx);

    bool contains(qint64 accountId) const { return m_rows.count(accountId) > 0; }
    std::optional<NS_service::AccountInfoDetail> detail(qint64 accountId) const;
    NS_service::ArrayOfAccountInfoDetail details(const QList<qint64> &accountIds) const;
    qint64 totalAssetsFen(qint64 accountId) const;

    /// Active accounts named `accountName`, best first in the period.
    QList<qint64> rankedByName(const QString &accountName, Period period) const;
    /// The group's approved members, best first in the period.
    QList<qint64> rankedInGroup(qint64 groupId, Period period) const;
    /// The group's accounts in one approval state (1 applied, 2 approved), in id order.
    QList<qint64> inGroup(qint64 groupId, int pass) const;

    /// The ranking type of the client (0 day ... 4 year); nullopt for any other number.
    static std::optional<Period> period(int type);
    /// The first China calendar day of the period that contains `today`.
    static QDate periodStart(QDate today, Period period);

private:
    struct Row
    {
        qint64 id = 0;
        qint64 userId = 0;
        QString name, type, market, opened, userName, groupName;
        qint64 cash = 0, frozen = 0, opening = 0, stocks = 0, shorts = 0, total = 0;
        qint64 groupId = 0;
        int groupPass = 0, isPublic = 0, paidView = 0, active = 0, popularity = 0, level = 0, isTeacher = 0;
        qint64 viewFee = 0, points = 0;
        QList<std::pair<QString, qint64>> recharges; ///< stored time, fen
        qint64 base[PeriodCount] = {};
        qint64 gain[PeriodCount] = {};
        int rank[PeriodCount] = {};
        int groupRank[PeriodCount] = {};
        qint64 recharged[PeriodCount] = {};
        qint64 spent[PeriodCount] = {};
        qint64 yesterdayBase = 0, yesterdayGain = 0;
        int yesterdayRank = 0;

        qint64 rechargedBetween(const QString &from, const QString &to) const;
    };

    void loadAccounts(Transaction &tx);
    void loadPositions(Transaction &tx);
    void loadPeriods(Transaction &tx);
    void loadSpending(Transaction &tx);
    void rank();
    NS_service::AccountInfoDetail build(const Row &row) const;
    static bool better(const Row &a, qint64 aGain, qint64 aBase, const Row &b, qint64 bGain, qint64 bBase);

    World &m_world;
    QDateTime m_now;
    QDate m_today;
    std::map<qint64, Row> m_rows;
};

} // namespace sim
