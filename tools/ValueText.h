#pragma once

#include "ServiceTypes.h"

#include <QString>

namespace NS_tools {

/// Scalar service values read from text, as a command-line argument or a JSON string carries them.
/// Each read is strict: it accepts exactly the lexical form of the value's XML Schema type and leaves the
/// value alone otherwise. describe() says what the text should have looked like.
class ValueText
{
public:
    static bool read(const QString &text, QString &value);
    static bool read(const QString &text, qint32 &value);
    static bool read(const QString &text, quint32 &value);
    static bool read(const QString &text, bool &value);
    /// Kept as written, so "12.50" stays "12.50".
    static bool read(const QString &text, NS_service::TXSDecimal &value);
    /// Kept as written; must be a full date and time ("2024-01-31T09:30:00", offset optional).
    static bool read(const QString &text, NS_service::TXSDateTime &value);
    /// Base64 text, decoded.
    static bool read(const QString &text, QByteArray &value);
    static bool read(const QString &text, NS_service::XmlFragment &value);

    static QString describe(const QString &);
    static QString describe(qint32);
    static QString describe(quint32);
    static QString describe(bool);
    static QString describe(const NS_service::TXSDecimal &);
    static QString describe(const NS_service::TXSDateTime &);
    static QString describe(const QByteArray &);
    static QString describe(const NS_service::XmlFragment &);
};

} // namespace NS_tools
