// simserver: the trading-simulation service, or `simserver adduser` (and `addstudents`) to register users, the
// announcement commands, or the audits.
#include "AnnouncementBoard.h"
#include "AuditLog.h"
#include "BulkRegistration.h"
#include "Database.h"
#include "Market.h"
#include "MarketClock.h"
#include "Reconciliation.h"
#include "ServerOptions.h"
#include "SimServer.h"
#include "StarterHoldings.h"
#include "Universe.h"
#include "WebPages.h"
#include "World.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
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

// Appends a newline unless the text ends in one and flushes at once, so progress on stderr and
// results on stdout appear in the order they were printed.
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
            // remove reports false for an id that has no announcement, which gives status 1 rather
            // than 0.
            if (!Board::remove(*db, options.announcementId)) {
                print(stderr, u"simserver: there is no announcement %1"_s.arg(options.announcementId));
                return 1;
            }
            print(stdout, u"announcement %1 removed"_s.arg(options.announcementId));
            return 0;
        // The default covers ListAnnouncements, the only other command main sends here; each
        // notice is one tab-separated line of id, time, text and url.
        default:
            for (const Board::Announcement &notice : Board::list(*db)) {
                print(stdout, u"%1\t%2\t%3\t%4"_s.arg(notice.id).arg(notice.created, notice.text, notice.url));
            }
            return 0;
        }
    } catch (const std::exception &error) {
        // Any exception from opening the store or editing it ends in one stderr line and exit
        // status 1.
        print(stderr, u"simserver: %1"_s.arg(QString::fromUtf8(error.what())));
        return 1;
    }
}

/// audit: the changes to one account or user, or the replay of the whole log against the stored figures.
int audit(const sim::ServerOptions &options)
{
    // With no PostgreSQL URL the store is the file at databasePath; a missing file is reported
    // here before anything is opened.
    if (options.postgresUrl.isEmpty() && !QFileInfo::exists(options.databasePath)) {
        print(stderr, u"simserver: there is no database %1"_s.arg(options.databasePath));
        return 1;
    }
    try {
        const std::unique_ptr<sim::Database> db = sim::SimServer::openStore(options);
        // The options are tried in a fixed order: reconcile first, then check, and only without
        // either the trail of one subject.
        if (options.auditReconcile) {
            const sim::Reconciliation::Report report =
                db->read([](sim::Transaction &tx) { return sim::Reconciliation::check(tx); });
            for (const QString &line : report.differences) {
                print(stdout, line);
            }
            print(stdout, report.summary());
            // Status 1 when the replay and the stored figures differ, so a script can test the
            // outcome.
            return report.reconciled() ? 0 : 1;
        }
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
        // An empty trail is reported with status 1, the same as a failed check.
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

/// addstudents: many users with one password, in few transactions, with the time it took.
int addStudents(const sim::ServerOptions &options, const QString &password)
{
    // The registration page's rules as well (no formula-like name, a long enough password).
    const QString first = sim::BulkRegistration::studentName(options.studentPrefix, 1, options.studentCount);
    // Only the first generated name is checked against the registration rules; the password is the
    // same for every student, so one check covers it.
    if (const QString problem = sim::WebPages::registrationProblem(first, password); !problem.isEmpty()) {
        print(stderr, u"simserver: %1"_s.arg(problem));
        return 1;
    }
    try {
        const std::unique_ptr<sim::Database> db = sim::SimServer::openStore(options);
        // Registering touches neither prices nor time, so no stocks are loaded.
        const sim::Universe noStocks;
        sim::Market market(noStocks, options.seed);
        sim::MarketClock clock;
        sim::World world{*db, market, clock, sim::PasswordHasher(), sim::ServerConfig{}};
        QElapsedTimer timer;
        timer.start();
        const sim::BulkRegistration::Outcome outcome = sim::BulkRegistration::add(
            world, options.studentPrefix, options.studentCount, password, options.vip, [&](int done) {
                print(stderr, u"simserver: %1 of %2 students done"_s.arg(done).arg(options.studentCount));
            });
        print(stdout, u"%1 students added (%2 to %3), %4 existed already, in %5 s"_s.arg(outcome.created)
                          .arg(first, sim::BulkRegistration::studentName(options.studentPrefix, options.studentCount,
                                                                         options.studentCount))
                          .arg(outcome.existing)
                          .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
        // Nothing more happens unless starter holdings were asked for and outcome.users has
        // entries, so the stock data is loaded only when there is something to buy.
        if (!options.starterHoldings || outcome.users.empty()) {
            return 0;
        }
        // Bought on the previous trading morning at that morning's prices, through the engine.
        timer.restart();
        QString error;
        const sim::Universe universe = sim::Universe::load(sim::Universe::csvPathIn(options.dataDir), &error);
        // The students registered above are not undone here; only the buying is skipped.
        if (universe.isEmpty()) {
            print(stderr, u"simserver: no stocks in %1 %2"_s.arg(options.dataDir, error));
            return 1;
        }
        sim::Market prices(universe, options.seed);
        // The buying morning comes from today's date at China's UTC offset, not the machine's
        // local date, so it does not shift with the server's time zone.
        const QDateTime morning = sim::StarterHoldings::buyingMorning(
            QDateTime::currentDateTimeUtc().toOffsetFromUtc(sim::MarketClock::ChinaOffsetSeconds).date());
        // A fixed clock stands at that morning, so every purchase is dated and priced there rather
        // than now.
        sim::MarketClock then(sim::MarketClock::Mode::Fixed, morning);
        sim::World trading{*db, prices, then, sim::PasswordHasher(), sim::ServerConfig{}};
        const QStringList codes = sim::StarterHoldings::codes(prices, morning);
        qint64 fills = 0;
        for (size_t i = 0; i < outcome.users.size(); ++i) {
            fills += sim::StarterHoldings::buy(trading, outcome.users[i].first, outcome.users[i].second, codes);
            // (i + 1) counts users done, so a line appears after each full batch and none for a
            // final partial one.
            if ((i + 1) % sim::BulkRegistration::BatchSize == 0) {
                print(stderr, u"simserver: %1 students hold their starter shares"_s.arg(i + 1));
            }
        }
        print(stdout, u"%1 starter holdings bought (%2) in %3 s"_s.arg(fills)
                          .arg(codes.join(u", "_s))
                          .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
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
    // saved stays zeroed unless tcgetattr succeeded; the terminal flag records both conditions, so
    // the restore below runs only with real settings.
    termios saved = {};
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        termios quiet = saved;
        // Only echo is turned off; canonical input stays, so the line is still delivered at Enter.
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
        // The Enter the user pressed was not echoed, so a newline is written to keep later output
        // on its own line.
        std::fputs("\n", stderr);
    }
    // End of input with nothing read means no password; a last line without a newline is still
    // returned.
    if (c == EOF && line.isEmpty()) {
        return std::nullopt;
    }
    // Drops the carriage return of a CRLF line, such as one from a file written on Windows.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return QString::fromLocal8Bit(line);
}

/// The password of adduser and addstudents: on the command line (after `after`), else one line of input.
/// Nothing, with the reason printed, when the input ends first.
std::optional<QString> passwordOf(const sim::ServerOptions &options, const QString &after)
{
    // With the password on the command line no input is read at all, whether or not that password
    // is empty.
    if (!options.passwordFromInput) {
        return options.password;
    }
    const std::optional<QString> typed = readPassword();
    if (!typed) {
        // `after` names the argument the password would follow, so the hint fits the command:
        // COUNT for addstudents, NAME for adduser.
        print(stderr, u"simserver: no password given (give it after %1, or as one line of input)"_s.arg(after));
    }
    return typed;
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
    // Help is checked before the exit code, so its text goes to stdout with status 0 whatever
    // exitCode the parser set.
    if (parsed.options.command == sim::ServerOptions::Command::Help) {
        print(stdout, parsed.message);
        return 0;
    }
    // Any other parse failure prints the parser's message on stderr and returns its code
    // unchanged.
    if (parsed.exitCode != 0) {
        print(stderr, parsed.message);
        return parsed.exitCode;
    }
    const sim::ServerOptions &options = parsed.options;

    // The user commands, announcements and audits each return before a SimServer is constructed.
    if (options.command == sim::ServerOptions::Command::AddStudents) {
        const std::optional<QString> password = passwordOf(options, u"COUNT"_s);
        return password ? addStudents(options, *password) : 1;
    }
    if (options.command == sim::ServerOptions::Command::AddUser) {
        const std::optional<QString> given = passwordOf(options, u"NAME"_s);
        if (!given) {
            return 1;
        }
        const QString &password = *given;
        try {
            // The output names the database file, or just PostgreSQL when a URL is set, so the URL
            // itself is never printed.
            const qint64 id = sim::SimServer::createUser(options, options.userName, password, options.vip);
            print(stdout, u"user %1 created (id %2) in %3"_s.arg(options.userName)
                              .arg(id)
                              .arg(options.postgresUrl.isEmpty() ? options.databasePath : u"PostgreSQL"_s));
            if (options.starterHoldings) {
                // Runs only after createUser returned the id; an exception from either call lands
                // in the catch below with status 1.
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
        // An exception from constructing or starting the server ends the run with status 1 after
        // one stderr line.
        sim::SimServer server(options);
        server.start();
        print(stdout, u"simserver listening on %1"_s.arg(server.url()));
        int signal = 0;
        // `signal` receives which of the two arrived, but either leads to the same stop.
        sigwait(&stopSignals, &signal);
        print(stderr, u"simserver: stopping"_s);
        if (!server.stop()) {
            // Requests still running past the time-out; the database survives an abrupt end (WAL).
            print(stderr, u"simserver: requests did not finish in time; exiting anyway"_s);
            // std::_Exit ends the process at once with status 0, running neither the server's
            // destructor nor any exit handlers, so nothing waits further on the stuck requests.
            std::_Exit(0);
        }
    } catch (const std::exception &error) {
        print(stderr, u"simserver: %1"_s.arg(QString::fromUtf8(error.what())));
        return 1;
    }
    return 0;
}
