#pragma once

#include <QDateTime>

#include <functional>

/// Where the views take "now" from: the system clock unless a test pins it.
class ViewsClock
{
public:
    using Clock = std::function<QDateTime()>;

    static QDateTime now();
    /// Pins the clock; an empty function restores the system clock.
    static void pin(Clock clock);
};
