// Stands in for the quote viewer in window-system tests: one top-level window filled by an edit box,
// mapped at once. The window's title is "typed:" and what the box holds, so a test can see from outside
// which keys the viewer got. FAKE_VIEWER_EXIT_MS ends it after that many milliseconds (two minutes unless
// set), so a test that fails half-way leaves nothing running for long.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.setWindowTitle(QStringLiteral("typed:"));
    QObject::connect(edit, &QLineEdit::textChanged, &window,
                     [&window](const QString &text) { window.setWindowTitle(QStringLiteral("typed:") + text); });
    window.resize(320, 240);
    window.show();

    bool ok = false;
    const int exitAfter = qEnvironmentVariableIntValue("FAKE_VIEWER_EXIT_MS", &ok);
    QTimer::singleShot(ok && exitAfter > 0 ? exitAfter : 120000, &application, &QCoreApplication::quit);
    return QApplication::exec();
}
