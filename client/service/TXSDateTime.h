#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace NS_service {

/// An xs:dateTime value. Keeps the received text so that a value read and written again is unchanged;
/// converts to and from QDateTime on demand. An empty text means "no date".
class TXSDateTime
{
public:
    TXSDateTime() = default;
    explicit TXSDateTime(QString text) : m_text(std::move(text)) {}

    /// The xs:dateTime text of a QDateTime, with its offset from UTC written out ("+08:00", "Z").
    static TXSDateTime fromDateTime(const QDateTime &value);

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    /// The value in local time; invalid when empty or unreadable. A text without an offset is taken as local time.
    QDateTime toLocalDateTime() const;
    /// The value as written: with the text's own offset, or, for a text without one, its date and time in
    /// `unstated`. Invalid when empty or unreadable.
    QDateTime toDateTime(const QTimeZone &unstated) const;

    bool operator==(const TXSDateTime &) const = default;

private:
    QString m_text;
};

} // namespace NS_service
