/*
 * Implements the clock's three modes behind one mutex: now() returns the stored UTC moment when
 * the clock is fixed, or is always-open and was given a moment, and otherwise the system time.
 * China time, the trading date and the control flags are all derived from now(). parse() and
 * text() convert between a clock and its configuration text, reading a time without a zone as
 * UTC+8. The static helpers convert to China time, compute the trading flags from the session
 * hours and step over weekends, because trading days are only Monday to Friday.
 */
#include "MarketClock.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// An ISO time; without a zone designator it is read as China time, never as the machine's local time
// (which could also fall into a daylight-saving gap).
QDateTime parseIsoMoment(const QString &text)
{
    // An empty text gives an invalid moment, which parse() rejects.
    if (text.isEmpty()) {
        return {};
    }
    // The zone is looked for only after the 'T', so the hyphens inside the date part are never
    // mistaken for a negative offset.
    static const QRegularExpression zoneSuffix(u"(Z|[+-]\\d{2}(:?\\d{2})?)$"_s);
    const qsizetype tee = text.indexOf(u'T');
    QString full = text;
    // A bare date means midnight China time: it gets T00:00:00 here, and because the original text
    // had no 'T' it also gets +08:00 below.
    if (tee < 0) {
        full += u"T00:00:00"_s;
    }
    const bool hasZone = tee >= 0 && zoneSuffix.match(text.mid(tee)).hasMatch();
    if (!hasZone) {
        full += u"+08:00"_s;
    }
    const QDateTime moment = QDateTime::fromString(full, Qt::ISODateWithMs);
    // Stored moments are kept in UTC; text that Qt cannot parse yields an invalid moment.
    return moment.isValid() ? moment.toUTC() : QDateTime();
}

} // namespace

// A fixed clock without a valid moment freezes at construction time, so Fixed mode never holds an
// invalid m_fixed. Other modes keep whatever moment was given, even an invalid one.
MarketClock::MarketClock(Mode mode, const QDateTime &fixed) : m_mode(mode), m_fixed(fixed.toUTC())
{
    if (m_mode == Mode::Fixed && !m_fixed.isValid()) {
        m_fixed = QDateTime::currentDateTimeUtc();
    }
}

// Only the source is locked; the new clock gets its own fresh mutex, since std::mutex cannot be
// copied.
MarketClock::MarketClock(const MarketClock &other)
{
    std::lock_guard lock(other.m_mutex);
    m_mode = other.m_mode;
    m_fixed = other.m_fixed;
}

MarketClock &MarketClock::operator=(const MarketClock &other)
{
    if (this != &other) {
        // scoped_lock takes both mutexes with deadlock avoidance, so two threads assigning in
        // opposite directions cannot deadlock. The self-check avoids locking one mutex twice.
        std::scoped_lock lock(m_mutex, other.m_mutex);
        m_mode = other.m_mode;
        m_fixed = other.m_fixed;
    }
    return *this;
}

std::optional<MarketClock> MarketClock::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(u"exchange"_s, Qt::CaseInsensitive) == 0) {
        return MarketClock(Mode::Exchange);
    }
    if (trimmed.compare(u"always-open"_s, Qt::CaseInsensitive) == 0) {
        return MarketClock(Mode::AlwaysOpen);
    }
    const QString prefix = u"fixed:"_s;
    if (trimmed.startsWith(prefix, Qt::CaseInsensitive)) {
        // The remainder is trimmed again so a space after "fixed:" is accepted; an unparseable
        // moment falls through to nullopt.
        const QDateTime moment = parseIsoMoment(trimmed.mid(prefix.size()).trimmed());
        if (moment.isValid()) {
            return MarketClock(Mode::Fixed, moment);
        }
    }
    return std::nullopt;
}

QString MarketClock::text() const
{
    std::lock_guard lock(m_mutex);
    switch (m_mode) {
    case Mode::Exchange:
        return u"exchange"_s;
    case Mode::AlwaysOpen:
        return u"always-open"_s;
    case Mode::Fixed:
        break;
    }
    // Printed with its +08:00 offset, which parseIsoMoment reads back to the same UTC moment.
    return u"fixed:"_s + toChinaTime(m_fixed).toString(Qt::ISODateWithMs);
}

MarketClock::Mode MarketClock::mode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}

QDateTime MarketClock::now() const
{
    {
        std::lock_guard lock(m_mutex);
        // Exchange mode ignores any stored moment, and so does an always-open clock built without
        // one.
        if (m_mode == Mode::Fixed || (m_mode == Mode::AlwaysOpen && m_fixed.isValid())) {
            return m_fixed;
        }
    }
    return QDateTime::currentDateTimeUtc();
}

QDateTime MarketClock::chinaNow() const
{
    return toChinaTime(now());
}

QDate MarketClock::tradingDate() const
{
    return chinaNow().date();
}

void MarketClock::setFixed(const QDateTime &moment)
{
    if (!moment.isValid()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_mode = Mode::Fixed;
    m_fixed = moment.toUTC();
}

MarketClock::Control MarketClock::control() const
{
    // Always-open reports a matching, in-session trading day at every hour, weekends included,
    // with no end-of-day window.
    if (mode() == Mode::AlwaysOpen) {
        return {1, 1, 0, 1, 1};
    }
    return controlAt(now());
}

MarketClock::Control MarketClock::controlAt(const QDateTime &moment)
{
    const QDateTime china = toChinaTime(moment);
    // On a weekend or for an invalid moment, only preBuySell is set: orders may be placed but
    // nothing is matched.
    if (!china.isValid() || !isTradingDay(china.date())) {
        return {0, 1, 0, 0, 0};
    }
    const QTime t = china.time();
    const bool inSession = (t >= QTime(9, 30) && t < QTime(11, 30)) || (t >= QTime(13, 0) && t < QTime(15, 0));
    // For a weekday: 10:00 gives {1,1,0,1,1}, 12:00 gives {0,1,0,1,0}, 16:00 gives {0,0,1,1,0} and
    // 18:00 gives {0,1,0,1,0}.
    const bool manage = t >= QTime(15, 0) && t < QTime(17, 0);
    return {inSession ? 1 : 0, manage ? 0 : 1, manage ? 1 : 0, 1, inSession ? 1 : 0};
}

QDateTime MarketClock::toChinaTime(const QDateTime &moment)
{
    // A fixed offset: no tzdata lookup, and China has kept no daylight saving since 1991.
    return moment.isValid() ? moment.toOffsetFromUtc(ChinaOffsetSeconds) : QDateTime();
}

bool MarketClock::isTradingDay(QDate day)
{
    return day.isValid() && day.dayOfWeek() <= 5;
}

QDate MarketClock::previousTradingDay(QDate day)
{
    if (!day.isValid()) {
        return {};
    }
    // The loop always moves at least one day and then skips weekends, so a Monday yields the
    // previous Friday. The validity check stops it at the end of QDate's range.
    do {
        day = day.addDays(-1);
    } while (day.isValid() && !isTradingDay(day));
    return day;
}

QDate MarketClock::nextTradingDay(QDate day)
{
    if (!day.isValid()) {
        return {};
    }
    do {
        day = day.addDays(1);
    } while (day.isValid() && !isTradingDay(day));
    return day;
}

} // namespace sim
