// simtrader-call: one service operation from the command line; see CallCommand.
#include "CallCommand.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = NS_tools::CallCommand::run(application.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return code;
}
