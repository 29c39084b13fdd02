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
        // 15 digits of yuan stay far inside qint64 fen.
        if (++integerDigits > 15) {
            return std::nullopt;
        }
        yuan = yuan * 10 + quint64(text[i].unicode() - u'0');
        ++i;
    }
    quint64 cents = 0;
    int fractionDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            const int digit = text[i].unicode() - u'0';
            ++fractionDigits;
            if (fractionDigits <= 2) {
                cents = cents * 10 + quint64(digit);
            } else if (digit != 0) {
                return std::nullopt; // a third significant decimal is no amount of fen
            }
            ++i;
        }
    }
    if (i != text.size() || integerDigits + fractionDigits == 0) {
        return std::nullopt;
    }
    if (fractionDigits == 1) {
        cents *= 10;
    }
    const qint64 fen = qint64(yuan * 100 + cents);
    return negative ? -fen : fen;
}

QString Formatting::chinaTime(const QDateTime &utc)
{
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
