#pragma once

#include <QStringList>

/// Opens web pages in the user's browser. Only absolute http and https addresses are opened; anything
/// else is ignored (false). In test mode nothing is opened and the addresses are recorded.
class UrlOpener
{
public:
    /// `maximised` is a hint only: browsers choose their own window.
    static bool open(const QString &address, bool maximised = false);
    static bool isOpenable(const QString &address);

    static void setTestMode(bool on);
    static QStringList opened();
    static void clearOpened();
};
