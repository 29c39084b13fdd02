/*
 * Starts a whole simserver for tests: a database in a temporary folder, a free loopback port, the
 * given clock and seed, minimal password hashing and no request log. It then stops the server when
 * destroyed.
 */
#include "SimServerFixture.h"

#include <stdexcept>

SimServerFixture::SimServerFixture(const QString &clock, quint64 seed)
{
    // Throwing here fails construction instead of starting a server with no database folder.
    if (!m_dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    sim::ServerOptions options;
    options.databasePath = m_dir.filePath(QStringLiteral("sim.db"));
    options.listenHost = QStringLiteral("127.0.0.1");
    // Port 0 leaves the choice of a free port to the server.
    options.listenPort = 0;
    options.clock = clock;
    options.seed = seed;
    options.dataDir = QStringLiteral(SIMTRADER_SOURCE_DIR "/data");
    sim::SimServer::Setup setup;
    setup.hashing = sim::PasswordHasher::Strength::Minimal;
    setup.logRequests = false;
    m_server = std::make_unique<sim::SimServer>(options, setup);
    m_server->start();
}

SimServerFixture::~SimServerFixture()
{
    m_server->stop();
}

QString SimServerFixture::base() const
{
    QString address = url();
    address.chop(int(QStringLiteral("/webservice/service.asmx").size()));
    return address;
}

qint64 SimServerFixture::addUser(const QString &name, const QString &password, bool vip)
{
    return m_server->createUser(name, password, vip);
}
