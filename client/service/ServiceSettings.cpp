/*
 * Keeps one process-wide Values behind a mutex. Readers get a copy taken under the lock. Writers
 * replace the whole set or only the default address, so a caller never sees a half-written set.
 */
#include "ServiceSettings.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace NS_service {

namespace {
std::mutex g_mutex;
ServiceSettings::Values &current()
{
    // A function-local static, so it is built on first use and not at a point fixed by
    // static-initialization order.
    static ServiceSettings::Values values;
    return values;
}
} // namespace

ServiceSettings::Values ServiceSettings::values()
{
    std::lock_guard lock(g_mutex);
    return current();
}

void ServiceSettings::setValues(const Values &values)
{
    std::lock_guard lock(g_mutex);
    current() = values;
}

void ServiceSettings::setDefaultAddress(const QString &address)
{
    std::lock_guard lock(g_mutex);
    current().defaultAddress = address;
}

QString networkFailureText()
{
    return u"网络故障，请联系客服："_s + ServiceSettings::values().supportTelephone;
}

} // namespace NS_service
