// simserver: the trading-simulation service, or `simserver adduser` to register a user, or the announcement
// commands.
#include "AnnouncementBoard.h"
#include "AuditLog.h"
#include "Database.h"
#include "Schema.h"
#include "ServerOptions.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + (text.endsWith(u'\n') ? "" : "\n");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

/// announce, announcements and unannounce: they edit the database, a running server included (WAL).
int announcements(const sim::ServerOptions &options)
{
    using Board = sim::AnnouncementBoard;
    try {
        const std::unique_ptr<sim::Database> db = sim::SimServer::openStore(options);
        switch (options.command) {
        case sim::ServerOptions::Command::Announce: {
            const qint64 id =
                Board::add(*db, options.announcementText, options.announcementUrl, QDateTime::currentDateTimeUtc());
            print(stdout, u"announcement %1 added"_s.arg(id));
            return 0;
        }
        case sim::ServerOptions::Command::Unannounce:
            if (!Board::remove(*db, options.announcementId)) {
                print(stderr, u"simserver: there is no announcement %1"_s.arg(options.announcementId));
                return 1;
            }
            print(stdout, u"announcement %1 removed"_s.arg(options.announcementId));
            return 0;
        default:
            for (const Board::Announcement &notice : Board::list(*db)) {
                print(stdout, u"%1\t%2\t%3\t%4"_s.arg(notice.id).arg(notice.created, notice.text, notice.url));
            }
            return 0;
        }
    } catch (const std::exception &error) {
        print(stderr, u"simserver: %1"_s.arg(QString::fromUtf8(error.what())));
        return 1;
    }
}

/// audit: the changes to one account or user, or the replay of the whole log against the stored figures.
int audit(const sim::ServerOptions &options)
{
    if (!QFileInfo::exists(options.databasePath)) {
        print(stderr, u"simserver: there is no database %1"_s.arg(options.databasePath));
        return 1;
    }
    try {
        const std::unique_ptr<sim::Database> db = sim::Database::openSqlite(options.databasePath);
        sim::Schema::migrate(*db);
        if (options.auditCheck) {
            const QStringList differences = db->read([](sim::Transaction &tx) { return sim::AuditLog::check(tx); });
            for (const QString &line : differences) {
                print(stdout, line);
            }
            if (!differences.isEmpty()) {
                print(stderr,
                      u"simserver: %1 differences between the audit log and the accounts"_s.arg(differences.size()));
                return 1;
            }
            print(stdout, u"the audit log reconciles with every account and user"_s);
            return 0;
        }
        const QStringList trail =
            db->read([&](sim::Transaction &tx) { return sim::AuditLog::trail(tx, options.auditSubject); });
        if (trail.isEmpty()) {
            print(stderr, u"simserver: the audit log has nothing for %1"_s.arg(options.auditSubject));
            return 1;
        }
        for (const QString &line : trail) {
            print(stdout, line);
        }
        return 0;
    } catch (const std::exception &error) {
        print(stderr, u"simserver: %1"_s.arg(QString::fromUtf8(error.what())));
        return 1;
    }
}

/// One line of standard input, without its line ending; not echoed when it comes from a terminal. Empty
/// optional at the end of input with nothing read.
std::optional<QString> readPassword()
{
    termios saved = {};
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QByteArray line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        line.append(char(c));
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    if (c == EOF && line.isEmpty()) {
        return std::nullopt;
    }
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return QString::fromLocal8Bit(line);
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
        QString password = options.password;
        if (options.passwordFromInput) {
            const std::optional<QString> typed = readPassword();
            if (!typed) {
                print(stderr, u"simserver: no password given (give it after NAME, or as one line of input)"_s);
                return 1;
            }
            password = *typed;
        }
        try {
            const qint64 id = sim::SimServer::createUser(options, options.userName, password, options.vip);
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

    if (options.command == sim::ServerOptions::Command::Announce ||
        options.command == sim::ServerOptions::Command::ListAnnouncements ||
        options.command == sim::ServerOptions::Command::Unannounce) {
        return announcements(options);
    }
    if (options.command == sim::ServerOptions::Command::Audit) {
        return audit(options);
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
