#pragma once

#include "AppContext.h"
#include "Config.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

namespace Option {

/// The client's run from start to end: one instance only, options and configuration loaded, login,
/// main window, then options saved and the news program started for a user who logged in.
/// Each step that meets the user or the system is a seam; the defaults are the real ones.
class StartUp
{
public:
    struct Seams
    {
        /// Makes `title` the application's display name, the caption of every message box that brings none.
        /// Default: nothing (there is no window system here).
        std::function<void(const QString &)> setTitle;
        /// Shows a message and waits until the user closes it. Default: the text on stderr.
        std::function<void(const QString &)> showMessage;
        /// Starts a program detached; false when it could not be started. Default: QProcess::startDetached.
        std::function<bool(const QString &)> startProgram;
        /// Runs the login; true when a user logged in. Default: nobody logs in.
        std::function<bool(AppContext &)> login;
        /// Runs the main window until it closes. Default: returns at once.
        std::function<int(AppContext &)> mainWindow;
    };

    static QString applicationTitle();
    static QString alreadyRunningMessage();
    /// <runtime folder, else temporary folder>/brightfen4BCB.lock
    static QString defaultLockFilePath();

    /// systemConfigPath is the machine-wide configuration (tests point it elsewhere).
    explicit StartUp(Seams seams = {}, QString clientFolder = QCoreApplication::applicationDirPath(),
                     QString lockFilePath = defaultLockFilePath(), QString systemConfigPath = Config::systemFilePath());

    /// gp.ini beside the program; userIniPath is where it goes when the program's folder cannot be written.
    QString iniPath() const;
    QString userIniPath() const;
    QString configPath() const;
    /// Every configuration file, the most general first: the machine's, the user's, the one beside the program.
    QStringList configPaths() const;
    QString newsProgramPath() const;

    /// The whole run; returns the process exit code. The title is set first, so that every message of the
    /// run, the second instance's included, carries it.
    int run();

private:
    Seams m_seams;
    QString m_clientFolder;
    QString m_lockFilePath;
    QString m_systemConfigPath;
};

} // namespace Option
