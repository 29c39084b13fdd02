// quoteview: shows the quotes page in one frameless window. It reads no arguments and exits with 0;
// the client starts it and embeds its window.
#include "Config.h"
#include "QtTranslation.h"
#include "QuoteViewWindow.h"
#include "ViewerFolders.h"
#include "WindowGoneWatcher.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    // The web engine refuses to start as root with its sandbox on; CI machines run everything as root.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("quoteview: running as root, so the web engine's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)\n",
                   stderr);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"quoteview"_s);
    QApplication::setWindowIcon(QIcon(u":/quoteview/quoteview.svg"_s));
    // Its menu and message boxes carry Qt's standard texts; they read Chinese like the client's.
    Option::QtTranslation::install(application);

    const QString folder = QCoreApplication::applicationDirPath();
    // Installed, the program folder is read-only: the viewer's own folders go to the user's data folder then.
    QString viewerFolder = folder;
    if (!QFileInfo(folder).isWritable()) {
        viewerFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(viewerFolder);
    }
    const ViewerFolders folders(viewerFolder);
    if (const QString message = folders.prepare(); !message.isEmpty()) {
        QMessageBox::warning(nullptr, u"quoteview"_s, message);
    }

    Option::Config config;
    // The same files as the client's, so the viewer shows the quotes of the server the client uses.
    config.loadAll(Option::Config::layeredPaths(folder));

    QuoteViewWindow window(QUrl(config.quoteViewPage), folders);
    // Loading first lets the view set up its drawing surface before the window exists, so the window is
    // created once; shown first, it would be replaced by a second one right after it appeared.
    window.start();
    window.show();

    // Embedded in the client, the window dies with the client: then there is nothing left to show.
    WindowGoneWatcher watcher;
    QObject::connect(&watcher, &WindowGoneWatcher::gone, &application, &QCoreApplication::quit);
    watcher.watch(&window);

    QApplication::exec();
    return 0;
}
