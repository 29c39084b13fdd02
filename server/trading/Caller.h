#pragma once

#include "ServiceRecords.h"

#include <QDate>
#include <QString>

namespace sim {

/// Who is calling: the user whose name the header password encodes, from the client address the request
/// came from. The password is the login name's GBK bytes mixed with the date, so the name can be recovered;
/// the dates of yesterday, today and tomorrow are accepted (a client's clock near midnight, another time
/// zone). Since anyone can make that password, a user is named only with an open session from the address
/// (SimService::forHeader); an empty password is a caller who has not logged in yet.
struct Caller
{
    qint64 userId = 0;
    QString name;
    QString address;

    bool loggedIn() const { return userId != 0; }

    /// The names a header password can stand for, one per accepted date (duplicates removed).
    static QStringList candidateNames(const QString &password, const QDate &today);
};

} // namespace sim
