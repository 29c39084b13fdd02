#pragma once

#include "Caller.h"
#include "ServiceSoap.h"
#include "World.h"

#include <string_view>

namespace sim {

/// The trading service for one request: every operation of the table, answered from the database and
/// the market on behalf of the caller. Operations that change an account check that the caller owns it.
/// The operations are defined by area: SimServiceTrading.cpp, SimServiceQuotes.cpp, SimServiceAccounts.cpp,
/// SimServiceGroups.cpp, SimServiceExperts.cpp, SimServiceStatistics.cpp and SimServiceMisc.cpp.
class SimService : public NS_service::ServiceSoap
{
public:
    SimService(World &world, Caller caller) : m_world(world), m_caller(std::move(caller)) {}

#define SERVICE_OPERATION(name_, result_, ...)                                                                         \
    NS_service::ResultType<NS_service::result_> name_(NS_FOR_EACH_COMMA(NS_PARAM_DECL, __VA_ARGS__)) override;
#include "ServiceOperations.def"
#undef SERVICE_OPERATION

    const Caller &caller() const
    {
        return m_caller;
    }

    /// What the SOAP endpoint calls for each request: the service running `operation` for the caller the
    /// header names, calling from `address`. The header password is made with the client's calendar date, not
    /// the simulated clock's. Every operation but the open ones needs the named user's session from that
    /// address (the call keeps it open); without one it faults with a plea to log in again.
    static std::unique_ptr<NS_service::ServiceSoap> forHeader(World &world, const NS_service::MyHeader &header,
                                                              const QString &address, std::string_view operation);
    /// The operations anyone may call without a session: logging in, quotes, the server list, the logo, fee
    /// rates, versions and plug-ins, announcements, served files, and the web-page addresses (which check
    /// the password they are given).
    static bool isOpen(std::string_view operation);

private:
    World &m_world;
    Caller m_caller;
};

} // namespace sim
