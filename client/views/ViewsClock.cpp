/*
 * Holds one process-wide pinnable clock; now() calls it when set, else the system time.
 */
#include "ViewsClock.h"

namespace {

ViewsClock::Clock &pinned()
{
    static ViewsClock::Clock clock;
    return clock;
}

} // namespace

QDateTime ViewsClock::now()
{
    return pinned() ? pinned()() : QDateTime::currentDateTime();
}

void ViewsClock::pin(Clock clock)
{
    pinned() = std::move(clock);
}
