// simserver: the trading-simulation service, or `simserver adduser` to register a user.
#include "ServerOptions.h"
#include "SimServer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <pthread.h>

using namespace Qt::StringLiterals;

namespace {

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + (text.endsWith(u'\n') ? "" : "\n");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM are taken by sigwait() below; blocked before any thread starts, every thread inherits
    // the mask and none is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"simserver"_s);

    const sim::ServerOptions::Parsed parsed = sim::ServerOptions::parse(QCoreApplication::arguments().mid(1));
    if (parsed.options.command == sim::ServerOptions::Command::Help) {
        print(stdout, parsed.message);
        return 0;
    }
    if (parsed.exitCode != 0) {
        print(stderr, parsed.message);
        return parsed.exitCode;
    }
    const sim::ServerOptions &options = parsed.options;
    if (!options.postgresUrl.isEmpty()) {
        print(stderr, u"simserver: PostgreSQL support is not built in yet; use --db PATH for SQLite"_s);
        return 2;
    }

    if (options.command == sim::ServerOptions::Command::AddUser) {
        try {
            const qint64 id = sim::SimServer::createUser(options, options.userName, options.password, options.vip);
            print(stdout, u"user %1 created (id %2) in %3"_s.arg(options.userName).arg(id).arg(options.databasePath));
            if (options.starterHoldings) {
                const int fills = sim::SimServer::addStarterHoldings(options, id, options.userName);
                print(stdout, u"%1 starter holdings bought"_s.arg(fills));
            }
            return 0;
        } catch (const std::exception &error) {
            print(stderr, u"simserver: %1"_s.arg(QString::fromUtf8(error.what())));
            return 1;
        }
    }

    try {
        sim::SimServer server(options);
        server.start();
        print(stdout, u"simserver listening on %1"_s.arg(server.url()));
        int signal = 0;
        sigwait(&stopSignals, &signal);
        print(stderr, u"simserver: stopping"_s);
        if (!server.stop()) {
            // Requests still running past the time-out; the database survives an abrupt end (WAL).
            print(stderr, u"simserver: requests did not finish in time; exiting anyway"_s);
            std::_Exit(0);
        }
    } catch (const std::exception &error) {
        print(stderr, u"simserver: %1"_s.arg(QString::fromUtf8(error.what())));
        return 1;
    }
    return 0;
}
