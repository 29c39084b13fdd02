#pragma once

#include "HttpResponse.h"
#include "World.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>

namespace sim {

/// Pages and JSON made from the market and the accounts, computed once per state and served from there to
/// every viewer: a polling viewer costs a copy. A state is the market's price step (250 ms in a session),
/// the clock's second (the pages print the time), the market's overrides and the database's version; while
/// none of them moves, a page would come out the same. Callers compute on the database's reading
/// connection, so a page never holds up an order.
class PageSnapshot
{
public:
    struct State
    {
        QDate day;
        int phase = 0;
        int minute = 0;
        int step = 0;
        qint64 second = 0;
        quint64 overrides = 0;
        quint64 data = 0;

        bool operator==(const State &) const = default;
    };

    /// How many different pages (addresses) one state keeps; past it the oldest state's pages are dropped.
    static constexpr qsizetype Capacity = 512;

    explicit PageSnapshot(World &world) : m_world(world) {}

    /// The state the world is in now.
    State state() const;

    /// The response kept for `name` at the current state, or the one `compute` fills (then kept). Callers of
    /// one page at one state share one computation.
    HttpResponse get(const QString &name, const std::function<void(HttpResponse &)> &compute);
    /// get(), put into `response` (its headers so far are kept).
    void serve(const QString &name, HttpResponse &response, const std::function<void(HttpResponse &)> &compute);

    /// Computations made so far (for tests and the benchmark).
    quint64 computed() const;

private:
    World &m_world;
    mutable std::mutex m_mutex;
    std::mutex m_computeMutex;
    State m_state;
    QHash<QString, HttpResponse> m_pages;
    quint64 m_computed = 0;
};

} // namespace sim
