/*
 * Caches whole responses by page name, valid only while the world's state tuple stays equal. get
 * first looks in the cache under m_mutex. On a miss it takes m_computeMutex, so only one
 * computation runs at a time, then looks again before computing. This way the callers that queued
 * behind a computation receive its result instead of repeating it. serve copies a cached or fresh
 * response into the caller's response.
 */
#include "PageSnapshot.h"

#include "SessionTime.h"

namespace sim {

PageSnapshot::State PageSnapshot::state() const
{
    const QDateTime now = m_world.clock.now();
    const SessionTime::Position position = SessionTime::locate(now);
    State state;
    state.day = position.day;
    state.phase = int(position.phase);
    state.minute = position.minute;
    state.step = position.step;
    // Including the clock's second means a kept page is reused for at most one clock second, even
    // when prices, overrides and data stand still.
    state.second = now.toSecsSinceEpoch();
    state.overrides = m_world.market.overrideGeneration();
    state.data = m_world.db.version();
    return state;
}

HttpResponse PageSnapshot::get(const QString &name, const std::function<void(HttpResponse &)> &compute)
{
    State now = state();
    {
        std::lock_guard lock(m_mutex);
        if (m_state == now) {
            if (const auto found = m_pages.constFind(name); found != m_pages.cend()) {
                return *found;
            }
        }
    }
    // One computation at a time: the viewers that arrive meanwhile find its result.
    std::lock_guard computing(m_computeMutex);
    // Read again after waiting, because the thread that held m_computeMutex may already have
    // stored this page for the newest state.
    now = state();
    {
        std::lock_guard lock(m_mutex);
        if (m_state == now) {
            if (const auto found = m_pages.constFind(name); found != m_pages.cend()) {
                return *found;
            }
        }
    }
    HttpResponse response;
    compute(response);
    std::lock_guard lock(m_mutex);
    ++m_computed;
    // A changed state, or a table already holding Capacity names, discards every kept page. With
    // 512 names stored at one state, the next new name starts a table holding only itself.
    if (!(m_state == now) || m_pages.size() >= Capacity) {
        m_pages.clear();
        m_state = now;
    }
    m_pages.insert(name, response);
    return response;
}

void PageSnapshot::serve(const QString &name, HttpResponse &response,
                         const std::function<void(HttpResponse &)> &compute)
{
    const HttpResponse page = get(name, compute);
    response.status = page.status;
    response.contentType = page.contentType;
    response.body = page.body;
    response.headers.append(page.headers);
}

quint64 PageSnapshot::computed() const
{
    std::lock_guard lock(m_mutex);
    return m_computed;
}

} // namespace sim
