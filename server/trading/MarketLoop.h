#pragma once

#include "World.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace sim {

/// The server's own heartbeat: a few times a second it fills the pre-orders the market has crossed,
/// executes stop targets and runs the end-of-day work when a day has closed. Where several servers share a
/// database, only the one that leads does this; another takes over within a pass or two of its end.
class MarketLoop
{
public:
    explicit MarketLoop(World &world, int intervalMs = 250) : m_world(world), m_intervalMs(intervalMs) {}
    ~MarketLoop() { stop(); }
    MarketLoop(const MarketLoop &) = delete;
    MarketLoop &operator=(const MarketLoop &) = delete;

    void start();
    /// Stops and joins the thread (the running pass finishes first).
    void stop();
    /// One pass, on the caller's thread; returns the number of fills (0 when another server leads).
    int runOnce();

private:
    World &m_world;
    int m_intervalMs;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

} // namespace sim
