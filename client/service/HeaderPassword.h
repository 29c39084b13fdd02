#pragma once

#include <QDate>
#include <QString>

namespace NS_service {

/// The MyHeader password: each GBK byte of the user name XOR the matching character of the date text
/// "%4d%02d%2d" (the 8th character for every byte after the 8th), as two upper-case hex digits.
/// An empty name gives an empty password.
QString headerPassword(const QString &userName, const QDate &date);

/// The bytes of a text in the GBK code page, where text leaves the program as bytes.
QByteArray toGbk(const QString &text);
/// A GBK byte string as text.
QString fromGbk(const QByteArray &bytes);

} // namespace NS_service
