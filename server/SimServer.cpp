/*
 * Builds a whole simulated trading server from parsed options and runs it, plus the one-off jobs
 * the command line needs without a server. The constructor parses the clock, opens and migrates
 * the database, loads the stocks and ties database, market and clock into one World whose
 * references stay valid because the members owning them outlive it. start() then checks the fees,
 * fetches the form secret, opens the HTTP listener, completes the shared configuration from the
 * bound port and registers the guarded handlers before starting the front and the market loop;
 * stop() undoes this in reverse. The static helpers assemble a short-lived World over a freshly
 * opened database instead.
 */
#include "SimServer.h"

#include "CsrfGuard.h"
#include "Database.h"
#include "ExpertPages.h"
#include "HttpFront.h"
#include "Market.h"
#include "MarketClock.h"
#include "MarketLoop.h"
#include "MarketPages.h"
#include "PageGuard.h"
#include "PluginFiles.h"
#include "QuotePages.h"
#include "Schema.h"
#include "SimService.h"
#include "SoapHandler.h"
#include "StarterHoldings.h"
#include "Universe.h"
#include "UserRegistry.h"
#include "WebPages.h"
#include "World.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// A PostgreSQL URL wins over databasePath; either store is migrated before it is returned, and any
// failure becomes a runtime_error worded for the console.
std::unique_ptr<Database> openDatabase(const ServerOptions &options)
{
    if (!options.postgresUrl.isEmpty()) {
        try {
            std::unique_ptr<Database> db = Database::openPostgres(options.postgresUrl);
            Schema::migrate(*db);
            return db;
        } catch (const std::exception &error) {
            // The URL may carry a password: the console gets the reason, never the URL.
            throw std::runtime_error(
                u"cannot open the PostgreSQL database: %1"_s.arg(QString::fromUtf8(error.what())).toStdString());
        }
    }
    const QString path = options.databasePath;
    // An in-memory SQLite store has no folder; for "/var/sim/sim.db" this creates "/var/sim" if
    // missing and succeeds when it already exists.
    if (path != u":memory:"_s && !QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw std::runtime_error(u"cannot create the folder of the database %1"_s.arg(path).toStdString());
    }
    try {
        std::unique_ptr<Database> db = Database::openSqlite(path);
        Schema::migrate(*db);
        return db;
    } catch (const std::exception &error) {
        throw std::runtime_error(
            u"cannot open the database %1: %2"_s.arg(path, QString::fromUtf8(error.what())).toStdString());
    }
}

/// The forms' signing secret lives beside the database, so it outlives restarts; an in-memory one has none.
QString csrfSecretPath(const QString &databasePath)
{
    // An empty path counts as in-memory too; "/var/sim/sim.db" keeps its secret in
    // "/var/sim/sim.db-websecret".
    const bool inMemory =
        databasePath.isEmpty() || databasePath == u":memory:"_s || databasePath.startsWith(u"file::memory:"_s);
    return inMemory ? QString() : databasePath + u"-websecret"_s;
}

bool isLoopback(const QString &host)
{
    return host == u"localhost"_s || host == u"::1"_s || host.startsWith(u"127."_s);
}

/// Clients need an address they can reach; a wildcard listener is reached through loopback at least.
QString baseFromListener(const QString &host, int port, bool tls)
{
    QString reachable = host;
    if (host == u"0.0.0.0"_s) {
        reachable = u"127.0.0.1"_s;
    } else if (host == u"::"_s) {
        reachable = u"::1"_s;
    }
    if (reachable.contains(u':')) {
        reachable = u'[' + reachable + u']';
    }
    return u"%1://%2:%3"_s.arg(tls ? u"https"_s : u"http"_s, reachable).arg(port);
}

} // namespace

SimServer::SimServer(const ServerOptions &options) : SimServer(options, Setup{}) {}

SimServer::SimServer(const ServerOptions &options, Setup setup) : m_options(options), m_setup(setup)
{
    // The clock is checked first, so a bad --clock value fails before the database is created or
    // migrated.
    const std::optional<MarketClock> clock = MarketClock::parse(options.clock);
    if (!clock) {
        throw std::runtime_error(u"unknown clock '%1'"_s.arg(options.clock).toStdString());
    }
    m_clock = std::make_unique<MarketClock>(*clock);
    m_db = openDatabase(options);

    QString error;
    const QString csv = Universe::csvPathIn(options.dataDir);
    // Load problems arrive through `error`; an empty universe is fatal, with that reason appended
    // when there is one.
    m_universe = std::make_unique<Universe>(Universe::load(csv, &error));
    if (m_universe->isEmpty()) {
        throw std::runtime_error(
            u"no stocks in %1%2"_s.arg(csv, error.isEmpty() ? QString() : u": "_s + error).toStdString());
    }
    m_market = std::make_unique<Market>(*m_universe, options.seed);
    m_world = std::make_unique<World>(World{*m_db, *m_market, *m_clock, PasswordHasher(setup.hashing), ServerConfig{}});
    // Example: --session-idle 30 ends a session after 30 minutes without a call.
    m_world->sessions->configure({std::chrono::minutes(options.sessionIdleMinutes), options.singleLogin});
}

SimServer::~SimServer()
{
    // Uses the default 10-second timeout; if the front does not stop in time, its own destructor
    // waits for it.
    stop();
}

int SimServer::start()
{
    // A mistyped fee rate would otherwise be charged as nothing, or fault every order.
    if (const QString problem = m_world->config.feeProblem(); !problem.isEmpty()) {
        throw std::runtime_error(problem.toStdString());
    }
    // Servers sharing a PostgreSQL database share the secret too: a form made by one is posted to another.
    const QByteArray csrfSecret = m_db->dialect() == Dialect::Postgres
                                      ? CsrfGuard::sharedSecret(*m_db)
                                      : CsrfGuard::loadSecret(csrfSecretPath(m_options.databasePath));
    // TLS is set up before listen(), so usesTls() below already tells which scheme the public base
    // gets.
    m_front = std::make_unique<HttpFront>();
    if (!m_options.tlsCertFile.isEmpty()) {
        m_front->useTls(m_options.tlsCertFile, m_options.tlsKeyFile);
    }
    if (!m_setup.logRequests) {
        // An empty sink turns request logging off; the front checks for one before every log line.
        m_front->setLogSink({});
    }
    m_front->trustProxies(m_options.trustedProxies);
    // The port actually bound, which differs from the option when that is 0 and the system picks
    // one.
    const int port = m_front->listen(m_options.listenHost, m_options.listenPort);
    for (const auto &[name, url] : m_options.servers) {
        NS_service::ServerInfo server;
        server.name = name;
        server.url = url;
        m_world->config.servers.append(server);
    }
    m_world->config.publicBase = m_options.publicBase.isEmpty()
                                     ? baseFromListener(m_options.listenHost, port, m_front->usesTls())
                                     : m_options.publicBase;
    // Reached from other machines with no address configured: hand out the one each request used.
    m_world->config.baseFromRequest = m_options.publicBase.isEmpty() && !isLoopback(m_options.listenHost);
    m_world->config.pluginDir = m_options.pluginDir;
    m_world->config.filesDir = m_options.filesDir;
    // Rankings of all accounts are shared for a few seconds: a class asking together costs one.
    m_world->rankings->setKeep(std::chrono::seconds(3));

    World &world = *m_world;
    // Every handler is wrapped in a PageGuard over the shared configuration, so the guard applies
    // to every page and the SOAP endpoint.
    const auto guarded = [&world](std::unique_ptr<IRequestHandler> handler) {
        return std::make_unique<PageGuard>(world.config, std::move(handler));
    };
    // The front asks handlers in this order and the first that handles a request answers, so the
    // SOAP endpoint is tried before the pages.
    m_front->addHandler(guarded(std::make_unique<SoapHandler>(
        [&world](const SoapCall &call) {
            return SimService::forHeader(world, call.header, call.remoteAddress, call.operation);
        },
        SoapHandler::AddressSource([&world] { return world.config.serviceAddress(); }))));
    m_front->addHandler(guarded(std::make_unique<WebPages>(world, csrfSecret)));
    m_front->addHandler(guarded(std::make_unique<MarketPages>(world)));
    m_front->addHandler(guarded(std::make_unique<QuotePages>(world, m_options.webDir)));
    m_front->addHandler(guarded(std::make_unique<ExpertPages>(world)));
    m_front->addHandler(guarded(std::make_unique<PluginFiles>(world)));
    m_front->start();

    // The market loop starts only after the front is serving.
    m_loop = std::make_unique<MarketLoop>(world);
    m_loop->start();
    return port;
}

bool SimServer::stop(std::chrono::milliseconds timeout)
{
    // The loop goes first and unconditionally; the front is released only once its threads have
    // ended, so a later stop() can retry a timed-out one.
    if (m_loop) {
        m_loop->stop();
        m_loop.reset();
    }
    // Never started, or already stopped: nothing to wait for.
    if (!m_front) {
        return true;
    }
    const bool stopped = m_front->stop(timeout);
    if (stopped) {
        m_front.reset();
    }
    return stopped;
}

QString SimServer::url() const
{
    return m_world->config.serviceAddress();
}

World &SimServer::world()
{
    return *m_world;
}

qint64 SimServer::createUser(const QString &name, const QString &password, bool vip)
{
    return UserRegistry::create(*m_world, name, password, vip);
}

qint64 SimServer::createUser(const ServerOptions &options, const QString &name, const QString &password, bool vip,
                             PasswordHasher::Strength hashing)
{
    // The same rules as the registration page, checked before the database is touched.
    if (const QString problem = WebPages::registrationProblem(name, password); !problem.isEmpty()) {
        throw std::invalid_argument(problem.toStdString());
    }
    std::unique_ptr<Database> db = openDatabase(options);
    // Registering touches neither prices nor time, so no stocks are loaded.
    const Universe noStocks;
    Market market(noStocks, options.seed);
    MarketClock clock;
    World world{*db, market, clock, PasswordHasher(hashing), ServerConfig{}};
    return UserRegistry::create(world, name, password, vip);
}

std::unique_ptr<Database> SimServer::openStore(const ServerOptions &options)
{
    return openDatabase(options);
}

int SimServer::addStarterHoldings(const ServerOptions &options, qint64 userId, const QString &name)
{
    std::unique_ptr<Database> db = openDatabase(options);
    QString error;
    const Universe universe = Universe::load(Universe::csvPathIn(options.dataDir), &error);
    if (universe.isEmpty()) {
        throw std::runtime_error(u"no stocks in %1"_s.arg(options.dataDir).toStdString());
    }
    Market market(universe, options.seed);
    // Today's date is taken in China time, then turned into the previous trading morning the
    // holdings are bought on.
    const QDateTime morning = StarterHoldings::buyingMorning(
        QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(MarketClock::ChinaOffsetSeconds)).date());
    // A fixed clock pins every trade of this World to that morning, whatever the real time.
    MarketClock clock(MarketClock::Mode::Fixed, morning);
    World world{*db, market, clock, PasswordHasher(PasswordHasher::Strength::Minimal), ServerConfig{}};
    // The returned count is the number of fills StarterHoldings::buy reports.
    return StarterHoldings::buy(world, userId, name, StarterHoldings::codes(market, morning));
}

} // namespace sim
