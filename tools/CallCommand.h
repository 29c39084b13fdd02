#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace NS_tools {

/// simtrader-call: calls one operation of the service from the command line and prints the answer as
/// JSON, or prints the service's WSDL.
class CallCommand
{
public:
    enum ExitCode : int
    {
        Answered = 0,
        NetworkFailure = 2,
        Fault = 3,
        Usage = 64,
    };

    /// Runs one command line (the arguments after the program name). The answer, the WSDL or the help
    /// goes to `out`; messages go to `err`. Returns the exit code.
    static int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

    static QString usage();

    /// Operation names close to a mistyped one, best first.
    static QStringList similarOperations(const QString &name);
};

} // namespace NS_tools
