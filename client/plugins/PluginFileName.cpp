/*
 * Checks file names that come from the network before they are used in the plug-in folder.
 */
#include "PluginFileName.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

bool PluginFileName::isAcceptable(const QString &name)
{
    // \A and \z anchor the whole string, and the first character must be a letter or digit, so
    // "..", ".x" and any "/" fail; at most 64 characters.
    static const QRegularExpression pattern(u"\\A[A-Za-z0-9][A-Za-z0-9._-]{0,63}\\z"_s);
    static const QStringList reserved{u"gp.ini"_s,         u"simtrader"_s, u"quoteview"_s,
                                      u"simtrader-call"_s, u"simserver"_s, u"lumoranews"_s};
    return pattern.match(name).hasMatch() && !reserved.contains(name, Qt::CaseInsensitive);
}

QString PluginFileName::localName(const QString &address)
{
    QString rest = address;
    if (rest.startsWith(u"http://"_s, Qt::CaseInsensitive)) {
        rest.remove(0, 7);
    }
    const QString name = rest.mid(rest.lastIndexOf(u'/') + 1);
    return isAcceptable(name) ? name : QString();
}
