#pragma once

#include "Database.h"
#include "Market.h"
#include "MarketClock.h"
#include "PasswordHasher.h"
#include "ServerConfig.h"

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
};

} // namespace sim
