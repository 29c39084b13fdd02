#pragma once

#include "ServiceRecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

namespace sim {

/// The rankings of all free or all VIP accounts. One ranking works out every account's figures, so a contest
/// asking many times a second would work them out as often. A ranking made is handed to everyone who asks
/// within `keep` of it (the figures of the day's periods, a few seconds old); one computation runs at a time,
/// so a crowd arriving together waits for one and shares it. Keeping nothing (the default) makes each anew.
class RankingCache
{
public:
    using Ranking = QList<NS_service::AccountInfoDetail>;
    /// Milliseconds of a steady clock; tests pin it.
    using Clock = std::function<qint64()>;

    void setKeep(std::chrono::milliseconds keep);
    void setClock(Clock clock);

    /// The ranking of accounts named `name` for `period`: the kept one while it is young enough, else
    /// `make()`'s, kept from now on.
    Ranking get(const QString &name, int period, const std::function<Ranking()> &make);

private:
    struct Kept
    {
        qint64 made = 0;
        Ranking ranking;
    };
    std::mutex m_mutex;
    std::chrono::milliseconds m_keep{0};
    Clock m_clock;
    QHash<QString, Kept> m_kept;
};

} // namespace sim
