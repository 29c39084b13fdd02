#pragma once

#include "PasswordHasher.h"
#include "ServerOptions.h"

#include <QString>

#include <chrono>
#include <memory>

namespace sim {

class Database;
class HttpFront;
class Market;
class MarketClock;
class MarketLoop;
class Universe;
struct World;

/// A whole simserver: database, market, clock, the HTTP front with the SOAP endpoint and the web pages, and
/// the market loop. main() runs one; tests run one in-process on a free port.
class SimServer
{
public:
    struct Setup
    {
        PasswordHasher::Strength hashing = PasswordHasher::Strength::Interactive;
        bool logRequests = true;
    };

    /// Opens (creating its folder) and migrates the database and loads the stocks. Throws std::runtime_error
    /// with a message for the console when that fails.
    explicit SimServer(const ServerOptions &options);
    SimServer(const ServerOptions &options, Setup setup);
    ~SimServer();
    SimServer(const SimServer &) = delete;
    SimServer &operator=(const SimServer &) = delete;

    /// Listens, starts serving and starts the market loop; returns the bound port. Throws std::runtime_error
    /// when a fee rate of world().config is unusable (nothing is started then), the TLS certificate or key is
    /// missing, unreadable or mismatched, the web forms' secret beside the database (DB-websecret) cannot be
    /// read or made, or the address cannot be bound.
    int start();
    /// Stops the market loop and the front. False when the front's threads did not end within `timeout`.
    bool stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// The service address clients call: PUBLIC-BASE/webservice/service.asmx.
    QString url() const;
    World &world();

    /// Registers a user in this server's database; returns the user id. Throws std::invalid_argument with a
    /// Chinese message for a bad or taken name.
    qint64 createUser(const QString &name, const QString &password, bool vip = false);
    /// The same for `simserver adduser`, without starting a server, and with the registration page's rules
    /// (WebPages::registrationProblem: no formula-like name, a password of 6 characters or more).
    static qint64 createUser(const ServerOptions &options, const QString &name, const QString &password, bool vip,
                             PasswordHasher::Strength hashing = PasswordHasher::Strength::Interactive);

    /// Gives each account of the user a few holdings bought at the market on the previous trading morning,
    /// settled, so they can be sold today (a demo user can try every order at once). Returns the fills.
    static int addStarterHoldings(const ServerOptions &options, qint64 userId, const QString &name);

    /// The database of `options`, opened and migrated as the server does, for commands that only edit it.
    static std::unique_ptr<Database> openStore(const ServerOptions &options);

private:
    ServerOptions m_options;
    Setup m_setup;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Universe> m_universe;
    std::unique_ptr<Market> m_market;
    std::unique_ptr<MarketClock> m_clock;
    std::unique_ptr<World> m_world;
    std::unique_ptr<HttpFront> m_front;
    std::unique_ptr<MarketLoop> m_loop;
};

} // namespace sim
