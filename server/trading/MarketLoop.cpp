#include "MarketLoop.h"

#include "TradingEngine.h"

#include <QDebug>

namespace sim {

int MarketLoop::runOnce()
{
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
        while (!m_stopping) {
            lock.unlock();
            try {
                runOnce();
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
