#pragma once

#include "Database.h"
#include "ServiceRecords.h"

#include <QDateTime>

#include <optional>

namespace sim {

/// Reading the transaction log: rows of one account or of a group's accounts, newest first, as the
/// service's records.
class TradeLog
{
public:
    struct Filter
    {
        std::optional<qint64> accountId;
        std::optional<qint64> groupId;
        QDateTime from; ///< inclusive, invalid = no bound
        QDateTime to;   ///< exclusive, invalid = no bound
        int limit = -1;
    };

    static NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB rows(Transaction &tx, const Filter &filter);
    static NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB_forExportExcel exportRows(Transaction &tx, const Filter &filter);

    /// A date argument ("2012/3/5", "2012-03-05", optionally with a time) as the start of that China day;
    /// invalid when unreadable.
    static QDateTime dayStart(const QString &text);
};

} // namespace sim
