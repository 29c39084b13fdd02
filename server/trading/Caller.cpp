/*
 * Recovers the login names a header password can stand for. It tries the key of yesterday, today
 * and tomorrow, and keeps only the names that encode back to exactly the password that was given.
 */
#include "Caller.h"

#include "HeaderPassword.h"
#include "ServiceErrors.h"

using namespace Qt::StringLiterals;

namespace sim {

QStringList Caller::candidateNames(const QString &password, const QDate &today)
{
    const QByteArray mixed = QByteArray::fromHex(password.toLatin1());
    // An empty result, or a byte count that is not half the text's length, means the text was not
    // made only of hex pairs, so no name is returned.
    if (mixed.isEmpty() || mixed.size() * 2 != password.size()) {
        return {};
    }
    QStringList names;
    for (const QDate &date : {today, today.addDays(-1), today.addDays(1)}) {
        // The transformation is its own inverse: mixing the mixed bytes with the key gives the name back.
        const QByteArray key = NS_service::headerPassword(QString(mixed.size(), u'\0'), date).toLatin1();
        const QByteArray keyBytes = QByteArray::fromHex(key);
        QByteArray name(mixed.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < mixed.size(); ++i) {
            name[i] = char(mixed[i] ^ keyBytes[i]);
        }
        const QString text = NS_service::fromGbk(name);
        // The password is upper-cased before the comparison, so lower-case hex still matches. The
        // re-encoding also drops bytes that only decode to text under the wrong date's key.
        if (!text.isEmpty() && NS_service::headerPassword(text, date) == password.toUpper() && !names.contains(text)) {
            names.append(text);
        }
    }
    return names;
}

} // namespace sim
