#pragma once

#include <QDate>
#include <QDateTime>

namespace sim {

/// Maps a moment to a place in the trading day. The day has 240 continuous-trading minutes (9:30-11:30 and
/// 13:00-15:00 China time), each cut into 240 steps of 250 ms: prices move once per step.
class SessionTime
{
public:
    static constexpr int Minutes = 240;
    static constexpr int MorningMinutes = 120;
    static constexpr int StepsPerMinute = 240;
    static constexpr int StepMs = 250;

    enum class Phase
    {
        PreOpen, ///< before 9:30 on a trading day: nothing traded yet
        Open,    ///< inside a session
        Lunch,   ///< 11:30-13:00: prices rest at the 11:30 value
        Closed   ///< after 15:00, or a non-trading day (then `day` is the last trading day)
    };

    struct Position
    {
        QDate day; ///< the trading day whose prices apply; invalid for an invalid moment
        Phase phase = Phase::PreOpen;
        int minute = 0; ///< 0..240; 240 is the close
        int step = 0;   ///< 0..239 inside `minute`

        bool isValid() const { return day.isValid(); }
    };

    static Position locate(const QDateTime &moment);
    /// The China-time moment of a step: minute 0 is 9:30, 120 is 13:00, 240 is 15:00.
    static QDateTime moment(QDate day, int minute, int step = 0);
    /// The moment the prices at `position` were last set: the step's start, 11:30 at lunch, 15:00 after
    /// the close, and the previous trading day's close before the open.
    static QDateTime priceTime(const Position &position);
};

} // namespace sim
