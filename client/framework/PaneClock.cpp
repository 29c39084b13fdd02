/*
 * One process-wide pinned function: now calls it when one is set, else reads the system clock.
 */
#include "PaneClock.h"

namespace {

PaneClock::Clock &pinned()
{
    static PaneClock::Clock clock;
    return clock;
}

} // namespace

QDateTime PaneClock::now()
{
    return pinned() ? pinned()() : QDateTime::currentDateTime();
}

void PaneClock::pin(Clock clock)
{
    pinned() = std::move(clock);
}
