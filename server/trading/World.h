#pragma once

#include "Database.h"
#include "KnownUsers.h"
#include "LoginThrottle.h"
#include "Market.h"
#include "MarketClock.h"
#include "PasswordHasher.h"
#include "RankingCache.h"
#include "ServerConfig.h"
#include "SessionRegistry.h"

#include <memory>

namespace sim {

/// Everything a request works on: the database, the market, the clock and the configuration. One per
/// server, shared by all request threads (each member is thread-safe on its own).
struct World
{
    Database &db;
    Market &market;
    MarketClock &clock;
    PasswordHasher hasher;
    ServerConfig config;
    std::shared_ptr<KnownUsers> knownUsers = std::make_shared<KnownUsers>();
    std::shared_ptr<SessionRegistry> sessions = std::make_shared<SessionRegistry>(db);
    std::shared_ptr<LoginThrottle> loginThrottle = std::make_shared<LoginThrottle>(db);
    std::shared_ptr<RankingCache> rankings = std::make_shared<RankingCache>();
};

} // namespace sim
