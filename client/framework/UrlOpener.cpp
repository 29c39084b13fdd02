#include "UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

struct TestState
{
    bool on = false;
    QStringList opened;
};

TestState &testState()
{
    static TestState state;
    return state;
}

} // namespace

bool UrlOpener::isOpenable(const QString &address)
{
    // Only web pages: a file path or another scheme handed to the desktop could start a program.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlOpener::open(const QString &address, bool maximised)
{
    Q_UNUSED(maximised) // the browser chooses its own window
    if (!isOpenable(address)) {
        return false;
    }
    TestState &state = testState();
    if (state.on) {
        state.opened.append(address.trimmed());
        return true;
    }
    return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

void UrlOpener::setTestMode(bool on)
{
    testState().on = on;
    testState().opened.clear();
}

QStringList UrlOpener::opened()
{
    return testState().opened;
}

void UrlOpener::clearOpened()
{
    testState().opened.clear();
}
