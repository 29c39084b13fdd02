#include "TXSDateTime.h"

#include <QRegularExpression>

namespace NS_service {

namespace {

// Qt's reading of xs:dateTime text: with its offset, or in local time when it has none.
QDateTime readIso(const QString &text)
{
    if (text.isEmpty()) {
        return {};
    }
    // xs:dateTime allows any number of fraction digits; they are cut to milliseconds, never rounded up into
    // the next second (Qt rounds ".9999" to a whole second more).
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString shortened = text;
    shortened.replace(fraction, QStringLiteral("\\1"));
    QDateTime value = QDateTime::fromString(shortened, Qt::ISODateWithMs);
    if (!value.isValid()) {
        value = QDateTime::fromString(shortened, Qt::ISODate);
    }
    return value;
}

} // namespace

TXSDateTime TXSDateTime::fromDateTime(const QDateTime &value)
{
    if (!value.isValid()) {
        return {};
    }
    QDateTime withOffset = value;
    if (value.timeSpec() == Qt::LocalTime) {
        // Write the local offset explicitly so the reader never has to guess the zone.
        withOffset = value.toOffsetFromUtc(value.offsetFromUtc());
    }
    return TXSDateTime(withOffset.toString(Qt::ISODateWithMs));
}

QDateTime TXSDateTime::toLocalDateTime() const
{
    const QDateTime value = readIso(m_text.trimmed());
    return value.isValid() ? value.toLocalTime() : QDateTime();
}

QDateTime TXSDateTime::toDateTime(const QTimeZone &unstated) const
{
    const QString text = m_text.trimmed();
    const QDateTime value = readIso(text);
    if (value.isValid() && value.timeSpec() != Qt::LocalTime) {
        return value;
    }
    // Without an offset Qt reads local time, which has no such time in this machine's daylight-saving gap;
    // read as UTC the fields are the ones written.
    const QDateTime fields = value.isValid() ? value : readIso(text + u'Z');
    return fields.isValid() ? QDateTime(fields.date(), fields.time(), unstated) : QDateTime();
}

} // namespace NS_service
