#include "SimService.h"

#include "KnownUsers.h"
#include "ServiceErrors.h"

using namespace Qt::StringLiterals;

namespace sim {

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
