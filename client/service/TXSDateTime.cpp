#include "TXSDateTime.h"

#include <QRegularExpression>

namespace NS_service {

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
    const QString text = m_text.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid()) {
        value = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!value.isValid()) {
        // xs:dateTime allows any number of fraction digits; Qt reads at most three.
        static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
        QString shortened = text;
        shortened.replace(fraction, QStringLiteral("\\1"));
        value = QDateTime::fromString(shortened, Qt::ISODateWithMs);
    }
    return value.isValid() ? value.toLocalTime() : QDateTime();
}

} // namespace NS_service
