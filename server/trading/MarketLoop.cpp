#include "MarketLoop.h"

#include "TradingEngine.h"

#include <QDebug>

#include <algorithm>

namespace sim {

int MarketLoop::runOnce()
{
    // Of several servers on one database, only the leader fills and closes days; the others serve.
    if (!m_world.db.lead()) {
        return 0;
    }
    TradingEngine engine(m_world);
    return engine.matchOrders();
}

void MarketLoop::start()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) {
        return;
    }
    m_stopping = false;
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        // A passive checkpoint about every ten seconds: it never waits, and it catches up on what the
        // automatic one after commits could not copy while readers held old snapshots.
        const int checkpointEvery = std::max(1, 10000 / std::max(1, m_intervalMs));
        int passes = 0;
        while (!m_stopping) {
            lock.unlock();
            try {
                runOnce();
                if (++passes % checkpointEvery == 0) {
                    m_world.db.checkpoint();
                }
            } catch (const std::exception &error) {
                // A failed pass is retried on the next tick; the orders stay as they were.
                qWarning("market loop: %s", error.what());
            }
            lock.lock();
            m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_stopping; });
        }
    });
}

void MarketLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace sim
