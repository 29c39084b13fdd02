#pragma once

#include <QString>

/// The names a plug-in list or download may use for files in the plug-in folder. They come from the
/// network, so only plain names are taken: no folders, nothing hidden, not the settings file nor one of
/// the client's own programs.
class PluginFileName
{
public:
    /// [A-Za-z0-9][A-Za-z0-9._-]{0,63}, and not gp.ini or a program of ours (any letter case).
    static bool isAcceptable(const QString &name);
    /// The file name a download address is saved under: what follows its last "/" (the whole address when
    /// it has none). Empty when that name is not acceptable.
    static QString localName(const QString &address);
};
