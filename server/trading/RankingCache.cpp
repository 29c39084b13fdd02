/*
 * Serves a ranking from a map keyed by period and name while it is younger than the keep time. The
 * mutex is held through make(), so concurrent callers wait for one computation.
 */
#include "RankingCache.h"

namespace sim {

void RankingCache::setKeep(std::chrono::milliseconds keep)
{
    std::lock_guard lock(m_mutex);
    m_keep = keep;
    m_kept.clear();
}

void RankingCache::setClock(Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
    m_kept.clear();
}

RankingCache::Ranking RankingCache::get(const QString &name, int period, const std::function<Ranking()> &make)
{
    std::lock_guard lock(m_mutex);
    if (m_keep.count() <= 0) {
        return make();
    }
    const qint64 now =
        m_clock
            ? m_clock()
            : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    const QString key = QString::number(period) + u'\t' + name;
    const auto found = m_kept.constFind(key);
    // For example, with keep at 3000 ms, a ranking made at 1000 is reused up to 3999 and remade at
    // 4000.
    if (found != m_kept.cend() && now - found->made < m_keep.count()) {
        return found->ranking;
    }
    Ranking ranking = make();
    m_kept.insert(key, Kept{now, ranking});
    return ranking;
}

} // namespace sim
