#pragma once

#include "ServiceRecords.h"
#include "World.h"

namespace sim {

/// Looking at an expert's holdings and trades: members may open a few accounts a day for free; beyond
/// that each newly opened account costs coins (the user's points), and an opened account stays open for
/// a week. Every opening is one row of expert_views, so the coins spent on a day are derived from that
/// day's rows: the ones beyond the free ones were paid.
class ExpertViewing
{
public:
    static constexpr int FreeViewsPerDay = 3;
    static constexpr int CoinsPerView = 2;
    static constexpr int ValidDays = 7;

    /// Result codes of a view answer, as the client reads them.
    static constexpr int Refused = 0;
    static constexpr int Granted = 1;
    static constexpr int NeedsRecharge = -99;

    static NS_service::JiaoYiShiJianInfo_GaoShou20090502 terms();

    /// Whether the user may open the expert account now. With `commit` a new opening is recorded (and paid
    /// for); without it nothing changes and the answer says what opening it would cost.
    static NS_service::GaoShouViewInfo_20090502 view(World &world, Transaction &tx, qint64 userId,
                                                     qint64 expertAccountId, bool commit);
    /// Coins that `openings` openings on one day cost.
    static qint64 coinsForDay(qint64 openings)
    {
        return std::max<qint64>(0, openings - FreeViewsPerDay) * CoinsPerView;
    }
    /// Forgets openings that neither grant anything nor count for this year's spending any more.
    static void clean(World &world, Transaction &tx);
};

} // namespace sim
