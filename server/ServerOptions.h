#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace sim {

/// The command line of simserver:
///   simserver [--config FILE] [--db PATH | --pg URL] [--listen HOST:PORT] [--clock
///   exchange|always-open|fixed:ISO-TIME]
///             [--seed N] [--data DIR] [--web DIR] [--public-base URL] [--server NAME=URL ...]
///             [--tls-cert FILE --tls-key FILE] [--session-idle N] [--single-login] [--plugins DIR]
///             [--files DIR] [--trusted-proxy ADDRESS ...]
///   simserver adduser NAME [PASSWORD] [--vip] [--starter-holdings] [--db PATH] [--data DIR] [--seed N]
///   simserver addstudents PREFIX COUNT [PASSWORD] [--vip] [--starter-holdings] [--db PATH]
///   simserver announce TEXT [--url URL] [--db PATH] | simserver announcements | simserver unannounce ID
///   simserver audit ACCOUNT|USER [--db PATH] | simserver audit --check [--db PATH]
///   simserver audit --reconcile [--db PATH]
///   simserver --help
/// Options also take the form --name=value. `--config FILE` reads `name=value` lines (the serve options without
/// their dashes) before the command line, which overrides them; the other commands take only their own options
/// from it (adduser its --db, --data and --seed).
class ServerOptions
{
public:
    enum class Command
    {
        Serve,
        AddUser,
        AddStudents,
        Announce,
        ListAnnouncements,
        Unannounce,
        Audit,
        Help,
    };

    /// What parse() made of a command line: options to run with, or a message and the exit code to leave with.
    struct Parsed;

    static constexpr int UsageExitCode = 64; ///< EX_USAGE

    Command command = Command::Serve;
    QString databasePath;
    /// A PostgreSQL database (libpq connection string or postgresql:// URL) instead of the SQLite file: several
    /// servers may share it.
    QString postgresUrl;
    /// Reverse proxies whose X-Forwarded-For names the client (servers behind nginx).
    QStringList trustedProxies;
    /// The folder GetFileData serves; empty: "files" beside the SQLite database.
    QString filesDir;
    QString listenHost = QStringLiteral("127.0.0.1");
    int listenPort = 8780;
    QString clock = QStringLiteral("exchange");
    quint64 seed = 1;
    QString dataDir;
    /// The folder of the browser-side packages (web/, with node_modules) that the quotes pages load.
    QString webDir;
    /// The client plug-ins offered, listed in plugins.ini there; empty offers none.
    QString pluginDir;
    /// As clients reach the server, without a trailing slash; empty means http(s)://HOST:PORT of the listener.
    QString publicBase;
    /// The trading servers offered at login, in order, as (name, service address); empty means this one alone.
    QList<QPair<QString, QString>> servers;
    /// PEM certificate and key: https instead of http. Both or neither.
    QString tlsCertFile;
    QString tlsKeyFile;
    /// Minutes without a call after which a login session ends.
    int sessionIdleMinutes = 120;
    /// A login ends the same user's sessions from other addresses (the heartbeat answer says so to clients).
    bool singleLogin = false;
    // adduser
    QString userName;
    QString password;
    /// adduser without PASSWORD: the program reads it from standard input.
    bool passwordFromInput = false;
    bool vip = false;
    bool starterHoldings = false;
    // announce, unannounce
    QString announcementText;
    QString announcementUrl;
    qint64 announcementId = 0;
    // audit: an account id or a user name, or --check for the whole log
    QString auditSubject;
    bool auditCheck = false;
    /// audit --reconcile: every account's books balance to the fen.
    bool auditReconcile = false;
    // addstudents: COUNT users named PREFIX0001, PREFIX0002, ... (password and --vip as adduser)
    QString studentPrefix;
    int studentCount = 0;
    static constexpr int MaxStudents = 100000;

    /// Reads the arguments after the program name. `executableDir` places the default data folder; empty
    /// means the running program's folder.
    static Parsed parse(const QStringList &commandLine, const QString &executableDir = QString());
    static QString usage();

    /// ~/.local/share/simserver/simserver.db, or the platform's equivalent.
    static QString defaultDatabasePath();
    /// The first that exists of <exe>/../share/simtrader/data (installed), <exe>/../../data or ../../../data (build
    /// trees bin folder beside the sources), else ./data.
    static QString defaultDataDir(const QString &executableDir);
    /// The same places for the web folder: <exe>/../share/simtrader/web, <exe>/../../web or ../../../web, else ./web.
    static QString defaultWebDir(const QString &executableDir);
};

struct ServerOptions::Parsed
{
    ServerOptions options;
    /// 0 to go on; otherwise the program ends with this code after printing `message`.
    int exitCode = 0;
    QString message;
};

} // namespace sim
