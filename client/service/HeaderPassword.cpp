/*
 * Converts text to and from the GBK code page and derives the header password by XOR-ing a user
 * name's GBK bytes with an eight-character key built from a date.
 */
#include "HeaderPassword.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace NS_service {

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QString headerPassword(const QString &userName, const QDate &date)
{
    // "%4d%02d%2d": the day is padded with a space, not a zero.
    const QByteArray key = QByteArray::number(date.year()).rightJustified(4, ' ') +
                           QByteArray::number(date.month()).rightJustified(2, '0') +
                           QByteArray::number(date.day()).rightJustified(2, ' ');
    const QByteArray name = toGbk(userName);
    QByteArray mixed(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Bytes past the key's end all reuse its last character: with an eight-character key, a
        // ten-byte name XORs both its ninth and tenth bytes with the key's eighth character.
        mixed[i] = char(name[i] ^ key[std::min<qsizetype>(i, key.size() - 1)]);
    }
    return QString::fromLatin1(mixed.toHex().toUpper());
}

} // namespace NS_service
