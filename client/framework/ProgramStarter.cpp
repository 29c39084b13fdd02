/*
 * Starts programs detached through QProcess. In test mode it records each path in a static list
 * instead and answers from a queue of results, giving true once the queue is empty.
 */
#include "ProgramStarter.h"

#include <QFileInfo>
#include <QProcess>

namespace {

struct TestState
{
    bool on = false;
    QList<bool> results;
    QStringList started;
};

TestState &testState()
{
    static TestState state;
    return state;
}

} // namespace

bool ProgramStarter::start(const QString &program, qint64 *processId)
{
    // Zeroed first, so the caller reads 0 on the blank-path failure and in test mode as well.
    if (processId) {
        *processId = 0;
    }
    // A blank or all-space path fails before test mode records anything.
    if (program.trimmed().isEmpty()) {
        return false;
    }
    TestState &state = testState();
    if (state.on) {
        state.started.append(program);
        return state.results.isEmpty() || state.results.takeFirst();
    }
    // Programs started by path run in their own folder, where they look for their files.
    const QFileInfo info(program);
    // A bare name without '/' gets an empty folder, so it starts in the client's working
    // directory.
    const QString folder = program.contains(u'/') ? info.absolutePath() : QString();
    return QProcess::startDetached(program, {}, folder, processId);
}

void ProgramStarter::setTestMode(bool on)
{
    TestState &state = testState();
    state.on = on;
    state.results.clear();
    state.started.clear();
}

void ProgramStarter::setNextResult(bool started)
{
    testState().results.append(started);
}

QStringList ProgramStarter::started()
{
    return testState().started;
}

void ProgramStarter::clearStarted()
{
    testState().started.clear();
}
