#pragma once

#include <QStringList>

/// Starts other programs detached (they outlive the client). In test mode nothing is started: the paths
/// are recorded and the queued result is returned (success when none is queued).
class ProgramStarter
{
public:
    /// Starts `program` (a path) with no arguments; `processId` gets its id. False when it could not start.
    static bool start(const QString &program, qint64 *processId = nullptr);

    static void setTestMode(bool on);
    static void setNextResult(bool started);
    static QStringList started();
    static void clearStarted();
};
