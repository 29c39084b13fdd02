/*
 * Drives one run of the client. StartUp::run takes a single-instance lock, loads the layered
 * configuration and the options, and hands an AppContext to the login and main-window seams. It
 * then saves the options and the machine id, releases everything and starts the news program for a
 * user who logged in. withDefaults fills each empty seam, so run calls all five without checking
 * them. Every path comes from the client folder given at construction, except the user's gp.ini,
 * which lies under SettingInfo::userFolder.
 */
#include "StartUp.h"

#include "Config.h"
#include "OperatorInfo.h"
#include "SettingInfo.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace Option {

namespace {

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Each seam left empty gets a console-only replacement: the title is dropped, messages go to
// stderr, login reports failure and the main window returns at once.
StartUp::Seams withDefaults(StartUp::Seams seams)
{
    if (!seams.setTitle) {
        seams.setTitle = [](const QString &) {};
    }
    if (!seams.showMessage) {
        seams.showMessage = printLine;
    }
    if (!seams.startProgram) {
        seams.startProgram = [](const QString &program) { return QProcess::startDetached(program, {}, {}); };
    }
    if (!seams.login) {
        seams.login = [](AppContext &) {
            printLine(u"未登录"_s);
            return false;
        };
    }
    if (!seams.mainWindow) {
        seams.mainWindow = [](AppContext &) { return 0; };
    }
    return seams;
}

} // namespace

QString StartUp::applicationTitle()
{
    return u"明沼模拟炒股软件2012 标准版"_s;
}

QString StartUp::alreadyRunningMessage()
{
    return u"明沼模拟炒股软件已启动."_s;
}

QString StartUp::defaultLockFilePath()
{
    // Falls back to the temporary folder when the platform reports no runtime folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return folder + u"/brightfen4BCB.lock"_s;
}

// withDefaults runs here, so m_seams holds no empty function by the time run calls it.
StartUp::StartUp(Seams seams, QString clientFolder, QString lockFilePath, QString systemConfigPath)
    : m_seams(withDefaults(std::move(seams))), m_clientFolder(std::move(clientFolder)),
      m_lockFilePath(std::move(lockFilePath)), m_systemConfigPath(std::move(systemConfigPath))
{}

QString StartUp::iniPath() const
{
    return m_clientFolder + u"/gp.ini"_s;
}

QString StartUp::userIniPath() const
{
    return SettingInfo::userFolder() + u"/gp.ini"_s;
}

QString StartUp::configPath() const
{
    return m_clientFolder + u'/' + Config::fileName();
}

QStringList StartUp::configPaths() const
{
    return Config::layeredPaths(m_clientFolder, m_systemConfigPath);
}

QString StartUp::newsProgramPath() const
{
    return m_clientFolder + u"/news"_s;
}

int StartUp::run()
{
    m_seams.setTitle(applicationTitle());
    QLockFile lock(m_lockFilePath);
    // Only a living process holds the lock: one left by a crash is taken over at once.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        m_seams.showMessage(alreadyRunningMessage());
        // A second instance still exits with 0 after telling the user.
        return 0;
    }
    // Any other lock error (say an unwritable runtime folder) proves no second instance: run unguarded.

    const QString newsProgram = newsProgramPath();
    Config config;
    config.loadAll(configPaths());
    config.apply();
    // Held on the heap so it can be destroyed at a chosen point below, before the lock is
    // released.
    auto settings = std::make_unique<SettingInfo>(iniPath(), QCoreApplication::applicationFilePath(), userIniPath());
    auto operatorInfo = std::make_unique<OperatorInfo>(config.serviceAddress);
    settings->version = QLatin1String(SettingInfo::defaultVersion);
    settings->LoadSettings();

    AppContext context{*settings, *operatorInfo, config, applicationTitle()};
    bool loggedIn = false;
    int exitCode = 0;
    // A failing window must not cost the user their options: the shut-down below still runs.
    try {
        loggedIn = m_seams.login(context);
        if (loggedIn) {
            m_seams.mainWindow(context);
        }
    } catch (const std::exception &error) {
        printLine(QString::fromUtf8(error.what()));
        // Clearing loggedIn keeps a failed run from starting the news program, and the exit code
        // becomes 1.
        loggedIn = false;
        exitCode = 1;
    }

    // The windows that showed failed saves are gone: the last one is said in a message of its own.
    QString lastFailure;
    // Each failed save overwrites lastFailure, so only the last failure's text reaches the user.
    settings->saveFailed = [&lastFailure](const QString &text) { lastFailure = text; };
    settings->SaveSettings();
    settings->WriteNid();
    if (!lastFailure.isEmpty()) {
        m_seams.showMessage(lastFailure);
    }
    // Cleared before settings is destroyed, because destroying it saves again and that save must
    // no longer write into lastFailure.
    settings->saveFailed = nullptr;
    settings.reset();
    operatorInfo.reset();
    // The lock goes only after the options are saved and SettingInfo is destroyed, so an instance
    // that starts next reads them complete.
    lock.unlock();
    if (loggedIn) {
        // Started after the lock is gone; whether it started is not checked.
        m_seams.startProgram(newsProgram);
    }
    return exitCode;
}

} // namespace Option
