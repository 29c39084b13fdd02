// Stands in for the quote viewer in window-system tests: one plain top-level window, mapped at once.
// FAKE_VIEWER_EXIT_MS ends it after that many milliseconds (two minutes unless set), so a test that
// fails half-way leaves nothing running for long.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("fake quote viewer"));
    window.resize(320, 240);
    window.show();

    bool ok = false;
    const int exitAfter = qEnvironmentVariableIntValue("FAKE_VIEWER_EXIT_MS", &ok);
    QTimer::singleShot(ok && exitAfter > 0 ? exitAfter : 120000, &application, &QCoreApplication::quit);
    return QApplication::exec();
}
