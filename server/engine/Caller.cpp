#include "Caller.h"

#include "SimService.h"

#include "HeaderPassword.h"
#include "ServiceErrors.h"

using namespace Qt::StringLiterals;

namespace sim {

QStringList Caller::candidateNames(const QString &password, const QDate &today)
{
    const QByteArray mixed = QByteArray::fromHex(password.toLatin1());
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
        if (!text.isEmpty() && NS_service::headerPassword(text, date) == password.toUpper() && !names.contains(text)) {
            names.append(text);
        }
    }
    return names;
}

std::unique_ptr<NS_service::ServiceSoap> SimService::forHeader(World &world, const NS_service::MyHeader &header)
{
    // Calls before login (quotes, the server list) and known names never touch the database.
    if (header.Password.value_or(QString()).trimmed().isEmpty()) {
        return std::make_unique<SimService>(world, Caller{});
    }
    // Today's reading of the password comes first: the same password can spell another name with
    // yesterday's or tomorrow's date ("bench001" today is "bench000" yesterday).
    for (const QString &name : Caller::candidateNames(header.Password->trimmed(), QDate::currentDate())) {
        std::optional<qint64> id = world.knownUsers->find(name);
        if (!id) {
            id = world.db.read([&](Transaction &tx) -> std::optional<qint64> {
                Statement user = tx.prepare("SELECT id FROM users WHERE name = ?");
                user.bindAll(name);
                return user.step() ? std::optional<qint64>(user.int64(0)) : std::nullopt;
            });
            if (id) {
                world.knownUsers->remember(name, *id);
            }
        }
        if (id) {
            return std::make_unique<SimService>(world, Caller{*id, name});
        }
    }
    throw NS_service::ServiceFault(u"header password names no known user"_s, u"soap:Sender"_s);
}

} // namespace sim
