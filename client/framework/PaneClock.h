#pragma once

#include <QDateTime>

#include <functional>

/// Where panes and dialogs take "now" from (today's date ranges): the system clock unless a test pins it.
class PaneClock
{
public:
    using Clock = std::function<QDateTime()>;

    static QDateTime now();
    /// Pins the clock; an empty function restores the system clock.
    static void pin(Clock clock);
};
