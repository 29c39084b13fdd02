/*
 * Converts between moments and positions in the trading day, always in UTC+8 through MarketClock.
 * locate() sorts a moment into a phase and, inside a session, into a minute index and a 250 ms
 * step. moment() maps a minute and step back to a clock time, and priceTime() picks the moment
 * whose prices a position stands for.
 */
#include "SessionTime.h"

#include "MarketClock.h"

namespace sim {

SessionTime::Position SessionTime::locate(const QDateTime &moment)
{
    Position position;
    const QDateTime china = MarketClock::toChinaTime(moment);
    if (!china.isValid()) {
        return position;
    }
    const QDate date = china.date();
    if (!MarketClock::isTradingDay(date)) {
        // A weekend counts as after the close of the last trading day, so Saturday and Sunday both
        // point to Friday at minute 240.
        position.day = MarketClock::previousTradingDay(date);
        position.phase = Phase::Closed;
        position.minute = Minutes;
        return position;
    }
    position.day = date;
    const int ms = china.time().msecsSinceStartOfDay();
    constexpr int MinuteMs = 60 * 1000;
    constexpr int MorningOpen = (9 * 60 + 30) * MinuteMs;
    constexpr int MorningClose = (11 * 60 + 30) * MinuteMs;
    constexpr int AfternoonOpen = 13 * 60 * MinuteMs;
    constexpr int AfternoonClose = 15 * 60 * MinuteMs;
    int intoSession = 0;
    if (ms < MorningOpen) {
        position.phase = Phase::PreOpen;
        return position;
    } else if (ms < MorningClose) {
        intoSession = ms - MorningOpen;
    } else if (ms < AfternoonOpen) {
        position.phase = Phase::Lunch;
        position.minute = MorningMinutes;
        return position;
    } else if (ms < AfternoonClose) {
        // Afternoon minutes continue the morning count. For 14:15:30.600, intoSession is 4,530,600
        // + 7,200,000 = 11,730,600 ms, which gives minute 195 and step 30,600 / 250 = 122.
        intoSession = ms - AfternoonOpen + MorningMinutes * MinuteMs;
    } else {
        position.phase = Phase::Closed;
        position.minute = Minutes;
        return position;
    }
    position.phase = Phase::Open;
    position.minute = intoSession / MinuteMs;
    position.step = intoSession % MinuteMs / StepMs;
    return position;
}

QDateTime SessionTime::moment(QDate day, int minute, int step)
{
    // Minutes from 120 upwards, including 240, take the afternoon branch: 120 maps to 13:00 and
    // 240 to 15:00.
    const int sessionMinute = minute < MorningMinutes ? 9 * 60 + 30 + minute : 13 * 60 + minute - MorningMinutes;
    const QTime time = QTime::fromMSecsSinceStartOfDay(sessionMinute * 60 * 1000 + step * StepMs);
    return QDateTime(day, time, Qt::OffsetFromUTC, MarketClock::ChinaOffsetSeconds);
}

QDateTime SessionTime::priceTime(const Position &position)
{
    switch (position.phase) {
    case Phase::PreOpen:
        return moment(MarketClock::previousTradingDay(position.day), Minutes);
    case Phase::Open:
        return moment(position.day, position.minute, position.step);
    case Phase::Lunch:
        // Minute 119 plus 60 s gives 11:30, because moment() would map minute 120 to 13:00.
        return moment(position.day, MorningMinutes - 1).addSecs(60);
    case Phase::Closed:
        break;
    }
    return moment(position.day, Minutes);
}

} // namespace sim
