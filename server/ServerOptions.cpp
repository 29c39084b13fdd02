/*
 * Turns simserver's command line, plus an optional --config file, into a ServerOptions value, or
 * into a usage error with its exit code and message. parse() first takes --config out and expands
 * the file into --name=value arguments placed ahead of the remaining ones. It then walks all
 * arguments once, filling the options and collecting positionals. Finally it picks the command
 * from the first positional and checks which options that command allows. File options are
 * recognised by their index, so their errors name the file line and they never block the
 * maintenance commands. Missing database, data and web paths get defaults only at the very end.
 */
#include "ServerOptions.h"

#include "MarketClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <boost/asio/ip/address.hpp>

#include <variant>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// Builds the failure every check returns: the usage exit code, and the message after the program
// name, followed by a hint line, e.g. "simserver: --seed needs a value" then "Try 'simserver
// --help'.".
ServerOptions::Parsed usageError(const QString &message)
{
    ServerOptions::Parsed parsed;
    parsed.exitCode = ServerOptions::UsageExitCode;
    parsed.message = u"simserver: %1\nTry 'simserver --help'."_s.arg(message);
    return parsed;
}

/// HOST:PORT, with IPv6 hosts in brackets ([::1]:8780).
bool parseListen(const QString &text, QString &host, int &port)
{
    // Splits at the last colon so IPv6 hosts keep their inner colons: "[::1]:8780" gives colon 5,
    // host "::1" once the brackets are stripped, and port 8780. A colon at index 0 means an empty
    // host and fails at once.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) {
        return false;
    }
    host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    // toInt fails on an empty or non-numeric port; 0 passes the range check, which the usage text
    // describes as picking a free port.
    port = text.mid(colon + 1).toInt(&ok);
    return ok && !host.isEmpty() && port >= 0 && port <= 65535;
}

/// The options a --config file gives: one `name=value` a line, the command line's option names without their
/// dashes; blank lines and lines starting with # or ; are skipped. Relative paths count from the file's
/// folder. Returns the arguments they stand for, each with the line it came from; an error text instead when
/// the file cannot be read or a line is not an option a file may set.
struct FileArgument
{
    // Always in the --name=value form, so each one takes exactly one slot in parse()'s argument
    // list.
    QString argument;
    // Reads "PATH line N" and is put in front of any error about this argument.
    QString origin;
};
std::variant<QList<FileArgument>, QString> readConfigFile(const QString &path)
{
    // Names that need a value in the file. url is absent, so a file cannot set an announcement
    // link, and single-login is handled apart as a yes/no setting.
    static const QStringList valued = {u"db"_s,           u"pg"_s,     u"listen"_s,       u"clock"_s,
                                       u"seed"_s,         u"data"_s,   u"web"_s,          u"plugins"_s,
                                       u"public-base"_s,  u"server"_s, u"tls-cert"_s,     u"tls-key"_s,
                                       u"session-idle"_s, u"files"_s,  u"trusted-proxy"_s};
    // The subset resolved against the file's folder; an absolute value comes out of
    // absoluteFilePath unchanged.
    static const QStringList paths = {u"db"_s,       u"data"_s,    u"web"_s,  u"plugins"_s,
                                      u"tls-cert"_s, u"tls-key"_s, u"files"_s};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return u"cannot read the configuration file %1: %2"_s.arg(path, file.errorString());
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    QList<FileArgument> arguments;
    // Splitting on the newline alone leaves a carriage return at the end of CRLF lines, which
    // trimmed() then drops.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Lines are counted from 1 for the messages, so the list index is number - 1.
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        QString line = QString::fromUtf8(lines[number - 1]).trimmed();
        // A UTF-8 byte order mark survives fromUtf8 as U+FEFF at the start of the first line and
        // would otherwise become part of the first option name.
        if (number == 1 && line.startsWith(QChar(0xFEFF))) {
            line = line.mid(1).trimmed();
        }
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) {
            continue;
        }
        const QString where = u"%1 line %2"_s.arg(path).arg(number);
        const qsizetype equals = line.indexOf(u'=');
        // With no '=', equals is -1 and left(-1) returns the whole line, so a bare word is
        // reported under its own text.
        const QString name = line.left(equals).trimmed();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        // Accepts true/yes/on/1 or false/no/off/0 in any letter case; only a yes value becomes an
        // argument, and a no value adds nothing.
        if (name == u"single-login"_s) {
            static const QStringList yes = {u"true"_s, u"yes"_s, u"on"_s, u"1"_s};
            static const QStringList no = {u"false"_s, u"no"_s, u"off"_s, u"0"_s};
            if (!yes.contains(value.toLower()) && !no.contains(value.toLower())) {
                return u"%1: single-login wants true or false, not '%2'"_s.arg(where, value);
            }
            if (yes.contains(value.toLower())) {
                arguments.append({u"--single-login"_s, where});
            }
            continue;
        }
        // A line is refused both when it has no '=' and when its name is not listed; the message
        // lists the names a file may set.
        if (equals < 0 || !valued.contains(name)) {
            return u"%1: '%2' is not an option the file can set (%3, single-login)"_s.arg(
                where, equals < 0 ? line : name, valued.join(u", "_s));
        }
        if (value.isEmpty()) {
            return u"%1: %2 needs a value"_s.arg(where, name);
        }
        // For a file in /etc/sim, "data = stocks" becomes "--data=/etc/sim/stocks", while "seed=7"
        // stays "--seed=7".
        arguments.append(
            {u"--%1=%2"_s.arg(name, paths.contains(name) ? folder.absoluteFilePath(value) : value), where});
    }
    return arguments;
}

} // namespace

// Returns at the first problem found, so a later one shows up only once the earlier ones are gone.
// --help returns as soon as it is reached, whatever follows it.
ServerOptions::Parsed ServerOptions::parse(const QStringList &commandLine, const QString &executableDir)
{
    // A --config file's options go first, so the command line overrides them; its servers give way to any
    // --server given there.
    QStringList arguments;
    // Matches the file's arguments only: while i is below its size, entry i is the origin of
    // arguments[i], because file arguments come first.
    QStringList origins;
    {
        QStringList rest;
        QString configPath;
        bool serverGiven = false;
        for (qsizetype i = 0; i < commandLine.size(); ++i) {
            const QString &argument = commandLine[i];
            // Everything from "--" on, the marker included, is kept as it is, so a --config after
            // it is a plain word. The main loop meets the marker again and ends the options there.
            if (argument == u"--"_s) {
                rest.append(commandLine.mid(i));
                break;
            }
            if (argument == u"--config"_s || argument.startsWith(u"--config="_s)) {
                if (!configPath.isEmpty()) {
                    return usageError(u"--config is given twice"_s);
                }
                // "--config" is eight characters, so anything longer here is "--config=..." and
                // the path starts at index 9. "--config=" alone gives an empty path and the error
                // below.
                const bool inlined = argument.size() > 8;
                if (!inlined && i + 1 >= commandLine.size()) {
                    return usageError(u"--config needs a value"_s);
                }
                configPath = inlined ? argument.mid(9) : commandLine[++i];
                if (configPath.isEmpty()) {
                    return usageError(u"--config needs a value"_s);
                }
                continue;
            }
            // Any --server on the command line, in either form, makes the file's server lines drop
            // out entirely rather than add to them.
            serverGiven = serverGiven || argument == u"--server"_s || argument.startsWith(u"--server="_s);
            rest.append(argument);
        }
        if (!configPath.isEmpty()) {
            const auto read = readConfigFile(configPath);
            if (const QString *error = std::get_if<QString>(&read)) {
                return usageError(*error);
            }
            for (const FileArgument &line : std::get<QList<FileArgument>>(read)) {
                // Only file --server lines are filtered. Single-valued file options are
                // overwritten when the same option comes again later from the command line, while
                // --trusted-proxy entries from both places add up.
                if (!serverGiven || !line.argument.startsWith(u"--server="_s)) {
                    arguments.append(line.argument);
                    origins.append(line.origin);
                }
            }
        }
        arguments.append(rest);
    }

    Parsed parsed;
    ServerOptions &options = parsed.options;
    QStringList positional;
    // Set only by a command-line --db, so a --db read from the file does not clash with --pg.
    bool databaseGiven = false;
    // Command-line options that only serving uses, in the order seen; the commands refuse the
    // first of them. File options never enter it.
    QStringList serveOnly;
    bool optionsEnded = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        // An option from the file: a bad value names its line; serve-only ones do not stop adduser and the rest.
        const bool fromFile = i < origins.size();
        const auto usageError = [&](const QString &message) {
            return ::sim::usageError(fromFile ? u"%1: %2"_s.arg(origins[i], message) : message);
        };
        if (optionsEnded) {
            positional.append(name);
            continue;
        }
        if (name == u"--"_s) {
            optionsEnded = true; // a password may start with '-'
            continue;
        }
        std::optional<QString> inlineValue;
        if (name.startsWith(u"--"_s) && name.contains(u'=')) {
            inlineValue = name.mid(name.indexOf(u'=') + 1);
            name = name.left(name.indexOf(u'='));
        }
        if (name == u"--help"_s || name == u"-h"_s) {
            parsed.options.command = Command::Help;
            parsed.message = usage();
            return parsed;
        }
        // Words not starting with '-', and a lone "-", are positionals: the command word and its
        // arguments.
        if (!name.startsWith(u'-') || name == u"-"_s) {
            positional.append(name);
            continue;
        }
        if (name == u"--vip"_s) {
            if (inlineValue) {
                return usageError(u"--vip takes no value"_s);
            }
            options.vip = true;
            continue;
        }
        if (name == u"--starter-holdings"_s) {
            if (inlineValue) {
                return usageError(u"--starter-holdings takes no value"_s);
            }
            options.starterHoldings = true;
            continue;
        }
        if (name == u"--check"_s) {
            if (inlineValue) {
                return usageError(u"--check takes no value"_s);
            }
            options.auditCheck = true;
            continue;
        }
        if (name == u"--reconcile"_s) {
            if (inlineValue) {
                return usageError(u"--reconcile takes no value"_s);
            }
            options.auditReconcile = true;
            continue;
        }
        // From the file, single-login still applies but is not marked serve-only, so adduser still
        // runs with such a file.
        if (name == u"--single-login"_s) {
            if (inlineValue) {
                return usageError(u"--single-login takes no value"_s);
            }
            options.singleLogin = true;
            if (!fromFile) {
                serveOnly.append(name);
            }
            continue;
        }
        if (name == u"--session-idle"_s) {
            if (!inlineValue && i + 1 >= arguments.size()) {
                return usageError(u"--session-idle needs a value"_s);
            }
            const QString value = inlineValue ? *inlineValue : arguments[++i];
            bool ok = false;
            options.sessionIdleMinutes = value.toInt(&ok);
            // 7 * 24 * 60 is 10080, one week in minutes, as the message states.
            if (!ok || options.sessionIdleMinutes < 1 || options.sessionIdleMinutes > 7 * 24 * 60) {
                return usageError(u"--session-idle wants minutes from 1 to 10080, not '%1'"_s.arg(value));
            }
            if (!fromFile) {
                serveOnly.append(name);
            }
            continue;
        }
        static const QStringList valued = {u"--db"_s,      u"--pg"_s,    u"--listen"_s,       u"--clock"_s,
                                           u"--seed"_s,    u"--data"_s,  u"--web"_s,          u"--public-base"_s,
                                           u"--server"_s,  u"--url"_s,   u"--tls-cert"_s,     u"--tls-key"_s,
                                           u"--plugins"_s, u"--files"_s, u"--trusted-proxy"_s};
        if (!valued.contains(name)) {
            return usageError(u"unknown option %1"_s.arg(name));
        }
        // A separate value is the next argument, consumed by ++i, so "--seed 5" takes two slots
        // and "--seed=5" one. An empty value is refused in either form.
        if (!inlineValue && i + 1 >= arguments.size()) {
            return usageError(u"%1 needs a value"_s.arg(name));
        }
        const QString value = inlineValue ? *inlineValue : arguments[++i];
        if (value.isEmpty()) {
            return usageError(u"%1 needs a value"_s.arg(name));
        }
        // The market's data and seed matter to adduser only for starter holdings, bought at its prices. Every
        // command works on either store.
        if (!fromFile && name != u"--db"_s && name != u"--pg"_s && name != u"--data"_s && name != u"--seed"_s) {
            serveOnly.append(name);
        }
        if (name == u"--db"_s) {
            options.databasePath = value;
            databaseGiven = databaseGiven || !fromFile;
        } else if (name == u"--pg"_s) {
            options.postgresUrl = value;
        } else if (name == u"--listen"_s) {
            if (!parseListen(value, options.listenHost, options.listenPort)) {
                return usageError(u"--listen wants HOST:PORT, not '%1'"_s.arg(value));
            }
        } else if (name == u"--clock"_s) {
            if (!MarketClock::parse(value)) {
                return usageError(u"--clock wants exchange, always-open or fixed:ISO-TIME, not '%1'"_s.arg(value));
            }
            options.clock = value;
        } else if (name == u"--seed"_s) {
            bool ok = false;
            options.seed = value.toULongLong(&ok);
            if (!ok) {
                return usageError(u"--seed wants a whole number, not '%1'"_s.arg(value));
            }
        } else if (name == u"--server"_s) {
            // With no '=', equals is -1, the whole value is parsed as the URL and the equals <= 0
            // test fails; a leading '=' fails the same way. The URL is stored as QUrl writes it
            // back.
            const qsizetype equals = value.indexOf(u'=');
            const QString serverName = value.left(equals).trimmed();
            const QUrl url(value.mid(equals + 1).trimmed(), QUrl::StrictMode);
            if (equals <= 0 || serverName.isEmpty() || !url.isValid() ||
                (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty()) {
                return usageError(
                    u"--server wants NAME=http://host:port/webservice/service.asmx, not '%1'"_s.arg(value));
            }
            options.servers.append({serverName, url.toString()});
        } else if (name == u"--tls-cert"_s) {
            options.tlsCertFile = value;
        } else if (name == u"--tls-key"_s) {
            options.tlsKeyFile = value;
        } else if (name == u"--data"_s) {
            options.dataDir = value;
        } else if (name == u"--web"_s) {
            options.webDir = value;
        } else if (name == u"--plugins"_s) {
            options.pluginDir = value;
        } else if (name == u"--files"_s) {
            options.filesDir = value;
        } else if (name == u"--trusted-proxy"_s) {
            boost::system::error_code error;
            // Only checks that the text parses as an address; the text as given is what gets
            // stored.
            boost::asio::ip::make_address(value.toStdString(), error);
            if (error) {
                return usageError(u"--trusted-proxy wants an IP address, not '%1'"_s.arg(value));
            }
            options.trustedProxies.append(value);
        } else if (name == u"--url"_s) {
            options.announcementUrl = value;
        } else {
            // The one valued name not matched above is --public-base.
            const QUrl url(value, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty()) {
                return usageError(u"--public-base wants an http:// or https:// address, not '%1'"_s.arg(value));
            }
            options.publicBase = value;
            while (options.publicBase.endsWith(u'/')) {
                options.publicBase.chop(1);
            }
        }
    }

    // The first positional picks the command. adduser with two positionals reads the password from
    // standard input; with three, it takes the third.
    if (!positional.isEmpty() && positional.first() == u"adduser"_s) {
        options.command = Command::AddUser;
        if (positional.size() != 2 && positional.size() != 3) {
            return usageError(u"adduser wants NAME and PASSWORD (or NAME alone, the password on standard input)"_s);
        }
        if (!serveOnly.isEmpty()) {
            return usageError(u"adduser takes only --vip, --starter-holdings, --db, --data and --seed, not %1"_s.arg(
                serveOnly.first()));
        }
        options.userName = positional[1];
        options.passwordFromInput = positional.size() == 2;
        options.password = options.passwordFromInput ? QString() : positional[2];
    } else if (!positional.isEmpty() && positional.first() == u"addstudents"_s) {
        options.command = Command::AddStudents;
        if (positional.size() != 3 && positional.size() != 4) {
            return usageError(
                u"addstudents wants PREFIX, COUNT and PASSWORD (or PREFIX and COUNT, the password on standard input)"_s);
        }
        if (!serveOnly.isEmpty()) {
            return usageError(
                u"addstudents takes only --vip, --starter-holdings, --db or --pg, --data and --seed, not %1"_s.arg(
                    serveOnly.first()));
        }
        bool ok = false;
        // The count must parse whole as a number: "0010" gives 10, while "10x" fails.
        options.studentCount = positional[2].toInt(&ok);
        if (!ok || options.studentCount < 1 || options.studentCount > MaxStudents) {
            return usageError(
                u"addstudents wants a COUNT from 1 to %1, not '%2'"_s.arg(MaxStudents).arg(positional[2]));
        }
        options.studentPrefix = positional[1];
        options.passwordFromInput = positional.size() == 3;
        options.password = options.passwordFromInput ? QString() : positional[3];
    } else if (!positional.isEmpty() &&
               (positional.first() == u"announce"_s || positional.first() == u"announcements"_s ||
                positional.first() == u"unannounce"_s)) {
        const QString command = positional.first();
        if (options.vip || options.starterHoldings) {
            return usageError(u"%1 belongs to adduser"_s.arg(options.vip ? u"--vip"_s : u"--starter-holdings"_s));
        }
        // Only announce may also carry --url; announcements and unannounce allow no serve-only
        // option. --db, --pg, --data and --seed never reach this list.
        const QStringList allowed = command == u"announce"_s ? QStringList{u"--url"_s} : QStringList();
        for (const QString &option : std::as_const(serveOnly)) {
            if (!allowed.contains(option)) {
                return usageError(u"%1 takes only %2--db, not %3"_s.arg(
                    command, command == u"announce"_s ? u"--url and "_s : QString(), option));
            }
        }
        if (command == u"announce"_s) {
            if (positional.size() != 2) {
                return usageError(u"announce wants one TEXT (quote it)"_s);
            }
            options.command = Command::Announce;
            options.announcementText = positional[1];
        } else if (command == u"announcements"_s) {
            if (positional.size() != 1) {
                return usageError(u"announcements takes no arguments"_s);
            }
            options.command = Command::ListAnnouncements;
        } else {
            bool ok = false;
            // Without exactly one ID, ok stays false and the check below fails, as it does for
            // zero, negative or non-numeric IDs.
            options.announcementId = positional.size() == 2 ? positional[1].toLongLong(&ok) : 0;
            if (!ok || options.announcementId <= 0) {
                return usageError(u"unannounce wants the ID that 'simserver announcements' shows"_s);
            }
            options.command = Command::Unannounce;
        }
    } else if (!positional.isEmpty() && positional.first() == u"audit"_s) {
        options.command = Command::Audit;
        if (options.vip || options.starterHoldings || !serveOnly.isEmpty()) {
            return usageError(u"audit takes only --check or --reconcile, and --db or --pg"_s);
        }
        // --check and --reconcile cover every account and take no subject, so audit then wants one
        // positional, and otherwise two. Both flags together are refused.
        const bool whole = options.auditCheck || options.auditReconcile;
        if (positional.size() != (whole ? 1 : 2) || (options.auditCheck && options.auditReconcile)) {
            return usageError(u"audit wants an ACCOUNT id or a USER name, or --check or --reconcile alone"_s);
        }
        options.auditSubject = whole ? QString() : positional[1];
    } else if (!positional.isEmpty()) {
        return usageError(u"unexpected argument '%1'"_s.arg(positional.first()));
    } else if (!options.announcementUrl.isEmpty()) {
        return usageError(u"--url belongs to announce"_s);
    } else if (options.vip || options.starterHoldings) {
        return usageError(u"%1 belongs to adduser"_s.arg(options.vip ? u"--vip"_s : u"--starter-holdings"_s));
    }
    // This can only be checked once the command is known, after every positional has been
    // collected.
    if ((options.auditCheck || options.auditReconcile) && options.command != Command::Audit) {
        return usageError(u"%1 belongs to audit"_s.arg(options.auditCheck ? u"--check"_s : u"--reconcile"_s));
    }
    // One TLS file without the other is an error; both or neither pass.
    if (options.tlsCertFile.isEmpty() != options.tlsKeyFile.isEmpty()) {
        return usageError(u"--tls-cert and --tls-key go together"_s);
    }
    if (databaseGiven && !options.postgresUrl.isEmpty()) {
        return usageError(u"--db and --pg exclude each other"_s);
    }

    // Defaults are filled in only after every check has passed, and the SQLite path is filled in
    // even when --pg is set.
    if (options.databasePath.isEmpty()) {
        options.databasePath = defaultDatabasePath();
    }
    QString exeDir = executableDir;
    if (exeDir.isEmpty()) {
        // The application's folder is asked for only when an application object exists; otherwise
        // the current folder is used.
        exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    }
    if (options.dataDir.isEmpty()) {
        options.dataDir = defaultDataDir(exeDir);
    }
    if (options.webDir.isEmpty()) {
        options.webDir = defaultWebDir(exeDir);
    }
    return parsed;
}

QString ServerOptions::usage()
{
    // %1 receives defaultDatabasePath(), so the help shows the real default for the user running
    // it.
    return u"Usage:\n"
           "  simserver [--config FILE] [--db PATH | --pg URL] [--listen HOST:PORT] [--clock MODE] [--seed N]\n"
           "            [--data DIR] [--web DIR] [--public-base URL] [--server NAME=URL ...]\n"
           "            [--tls-cert FILE --tls-key FILE] [--session-idle N] [--single-login]\n"
           "            [--plugins DIR] [--files DIR] [--trusted-proxy ADDRESS ...]\n"
           "  simserver adduser NAME [PASSWORD] [--vip] [--starter-holdings] [--db PATH]\n"
           "  simserver addstudents PREFIX COUNT [PASSWORD] [--vip] [--starter-holdings] [--db PATH]\n"
           "  simserver announce TEXT [--url URL] [--db PATH]\n"
           "  simserver announcements [--db PATH]\n"
           "  simserver unannounce ID [--db PATH]\n"
           "  simserver audit ACCOUNT|USER [--db PATH]\n"
           "  simserver audit --check [--db PATH]\n"
           "  simserver audit --reconcile [--db PATH]\n"
           "  simserver --help\n"
           "\n"
           "Runs the trading-simulation service, registers a user in its database, or adds, lists and\n"
           "removes the announcements its clients scroll.\n"
           "\n"
           "  --config FILE      read options from FILE first, one name=value a line (listen=0.0.0.0:8780,\n"
           "                     server=NAME=URL, single-login=true, ...); the command line overrides them\n"
           "  --db PATH          SQLite database (default %1)\n"
           "  --pg URL           PostgreSQL database instead (postgresql://USER@HOST/NAME or key=value\n"
           "                     pairs); several servers may share it (docs/scale.md)\n"
           "  --listen HOST:PORT address to listen on (default 127.0.0.1:8780; port 0 picks a free one)\n"
           "  --clock MODE       exchange (default), always-open, or fixed:2026-12-09T10:00:00 (China time)\n"
           "  --seed N           seed of the simulated market (default 1)\n"
           "  --data DIR         folder holding stocks.csv\n"
           "  --web DIR          folder holding the quotes pages' chart library (node_modules of web/)\n"
           "  --files DIR        folder of the files clients may download (default: files beside --db)\n"
           "  --trusted-proxy ADDRESS  a reverse proxy in front of this server (repeat for more): requests\n"
           "                     from it are from the address it appends to X-Forwarded-For\n"
           "  --plugins DIR      folder of the client plug-ins offered for download, listed in its\n"
           "                     plugins.ini (default: none offered)\n"
           "  --public-base URL  the server's address as clients reach it (default http://HOST:PORT, or\n"
           "                     https:// with --tls-cert)\n"
           "  --server NAME=URL  a trading server offered at login (repeat in list order; default: this\n"
           "                     server alone, named 明沼主站)\n"
           "  --tls-cert FILE    serve https with this PEM certificate (chain); needs --tls-key\n"
           "  --tls-key FILE     the certificate's PEM private key\n"
           "  --session-idle N   a login session ends after N minutes without a call (default 120)\n"
           "  --single-login     a login ends the same user's sessions from other addresses\n"
           "  PASSWORD           adduser: at least 6 characters; without it, one line of standard input\n"
           "                     (not echoed on a terminal)\n"
           "  --vip              adduser, addstudents: members, with a VIP account too\n"
           "  --starter-holdings adduser, addstudents: give each account a few settled holdings bought\n"
           "                     on the previous trading morning, so selling works at once (demos, contests)\n"
           "  PREFIX COUNT       addstudents: register COUNT users PREFIX0001, PREFIX0002, ... with one\n"
           "                     password (a contest); names that exist already are left as they are\n"
           "  --url URL          announce: the http:// or https:// page the announcement opens\n"
           "  ACCOUNT|USER       audit: print the changes to an account (its id), or to a user and all\n"
           "                     their accounts (a name)\n"
           "  --check            audit: replay the whole audit log from zero and compare every account's\n"
           "                     figures with the stored ones; exits 1 on any difference\n"
           "  --reconcile        audit: check that every account's cash, frozen cash and holdings at cost\n"
           "                     add up to its opening cash, recharges and realised profit to the fen, and\n"
           "                     that nothing is negative; exits 1 on any difference\n"_s.arg(defaultDatabasePath());
}

QString ServerOptions::defaultDatabasePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no generic data folder reported, the home folder is used instead, giving
    // <home>/simserver/simserver.db.
    return QDir(base.isEmpty() ? QDir::homePath() : base).filePath(u"simserver/simserver.db"_s);
}

namespace {

/// The first existing folder `name` of an installed tree or a build tree beside the sources, else ./`name`.
QString besideExecutable(const QString &executableDir, const QString &name)
{
    const QDir exe(executableDir);
    // Tried in order: an installed layout with a share folder beside bin, then two and three
    // levels above the executable. The first existing one wins, e.g. /opt/x/bin gives
    // /opt/x/share/simtrader/data for "data".
    for (const QString &candidate : {exe.filePath(u"../share/simtrader/"_s + name), exe.filePath(u"../../"_s + name),
                                     exe.filePath(u"../../../"_s + name)}) {
        if (QDir(candidate).exists()) {
            return QDir::cleanPath(candidate);
        }
    }
    // Returned even if it does not exist, so callers always get a path.
    return QDir::current().filePath(name);
}

} // namespace

QString ServerOptions::defaultDataDir(const QString &executableDir)
{
    return besideExecutable(executableDir, u"data"_s);
}

QString ServerOptions::defaultWebDir(const QString &executableDir)
{
    return besideExecutable(executableDir, u"web"_s);
}

} // namespace sim
