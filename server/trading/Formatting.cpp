/*
 * Converts money, prices, share counts and times between the engine's integers and text. Fen are
 * printed and parsed digit by digit in integers, with bounds checked as each digit arrives. Prices
 * reuse the amount parser with a tighter range, or round away extra decimals. Times are stored as
 * UTC ISO text with milliseconds and shown in China time.
 */
#include "Formatting.h"

#include "World.h"

using namespace Qt::StringLiterals;

namespace sim {

QString Formatting::fenText(qint64 fen)
{
    // Unsigned arithmetic keeps the lowest qint64 printable.
    const quint64 magnitude = fen < 0 ? 0 - quint64(fen) : quint64(fen);
    return (fen < 0 ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

std::optional<qint64> Formatting::parseFen(const QString &decimalText)
{
    const QString text = decimalText.trimmed();
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == u'-';
    if (negative || (i < text.size() && text[i] == u'+')) {
        ++i;
    }
    quint64 yuan = 0;
    int integerDigits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        yuan = yuan * 10 + quint64(text[i].unicode() - u'0');
        // Stopping at the bound keeps the sum far from wrapping, however many digits follow.
        if (yuan > quint64(MaxAmountFen / 100)) {
            return std::nullopt;
        }
        ++integerDigits;
        ++i;
    }
    quint64 cents = 0;
    int fractionDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            const int digit = text[i].unicode() - u'0';
            ++fractionDigits;
            // Only the first two decimals count, and further zeros are accepted, so "1.230" is 123
            // fen while "1.235" is refused.
            if (fractionDigits <= 2) {
                cents = cents * 10 + quint64(digit);
            } else if (digit != 0) {
                return std::nullopt; // a third significant decimal is no amount of fen
            }
            ++i;
        }
    }
    // Trailing text, or no digits at all as in "-" or ".", is refused.
    if (i != text.size() || integerDigits + fractionDigits == 0) {
        return std::nullopt;
    }
    // A single decimal means tenths: "12.3" gives cents 3, scaled to 30, which makes 1230 fen.
    if (fractionDigits == 1) {
        cents *= 10;
    }
    const qint64 fen = qint64(yuan * 100 + cents);
    // The yuan were bounded one digit at a time, but the cents can still push the total up to 99
    // fen past the limit.
    if (fen > MaxAmountFen) {
        return std::nullopt;
    }
    return negative ? -fen : fen;
}

std::optional<qint64> Formatting::parsePriceFen(const QString &decimalText)
{
    const std::optional<qint64> fen = parseFen(decimalText);
    if (!fen || *fen < 0 || *fen > MaxPriceFen) {
        return std::nullopt;
    }
    return fen;
}

std::optional<qint64> Formatting::parsePriceFenRounded(const QString &decimalText, bool roundUp)
{
    const QString text = decimalText.trimmed();
    const qsizetype point = text.indexOf(u'.');
    if (point < 0 || text.size() - point - 1 <= 2) {
        return parsePriceFen(text);
    }
    // Whole fen first; the digits past them only decide the rounding.
    const QString rest = text.mid(point + 3);
    bool beyondFen = false;
    for (const QChar digit : rest) {
        if (digit < u'0' || digit > u'9') {
            return std::nullopt;
        }
        beyondFen = beyondFen || digit != u'0';
    }
    std::optional<qint64> fen = parsePriceFen(text.left(point + 3));
    // A negative price with extra decimals is refused here, so "-0.001" cannot round to a price of
    // 0 or 1 fen.
    if (!fen || (beyondFen && text.startsWith(u'-'))) {
        return std::nullopt;
    }
    if (beyondFen && roundUp) {
        ++*fen;
    }
    // Rounding up from exactly MaxPriceFen would step past the range, hence this second check.
    return *fen <= MaxPriceFen ? fen : std::nullopt;
}

std::optional<qint64> Formatting::parseQuantity(const QString &text)
{
    const QString digits = text.trimmed();
    // Only a plus sign is allowed; an empty text or a lone "+" is no count.
    qsizetype i = digits.startsWith(u'+') ? 1 : 0;
    if (i == digits.size()) {
        return std::nullopt;
    }
    qint64 count = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < u'0' || digits[i] > u'9') {
            return std::nullopt; // signs, decimals, exponents and non-ASCII digits are no count of shares
        }
        count = count * 10 + (digits[i].unicode() - u'0');
        // The bound is checked after every digit, so count never exceeds 10 × MaxQuantity + 9 and
        // cannot overflow.
        if (count > MaxQuantity) {
            return std::nullopt;
        }
    }
    return count;
}

QString Formatting::chinaTime(const QDateTime &utc)
{
    // China time is a fixed +8 hours with no daylight saving, so the offset is applied directly.
    return utc.toOffsetFromUtc(8 * 3600).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString Formatting::storedTime(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime Formatting::fromStored(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString Formatting::nowText(World &world)
{
    return storedTime(world.clock.now());
}

QString Formatting::phaseText(SessionTime::Phase phase)
{
    // Closed, and any value outside the enum, falls through to 已收盘.
    switch (phase) {
    case SessionTime::Phase::PreOpen:
        return u"未开盘"_s;
    case SessionTime::Phase::Open:
        return u"交易中"_s;
    case SessionTime::Phase::Lunch:
        return u"午间休市"_s;
    case SessionTime::Phase::Closed:
        break;
    }
    return u"已收盘"_s;
}

} // namespace sim
