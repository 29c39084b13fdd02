#pragma once

#include <QString>

namespace Option {

/// The desktop session's autostart entry that starts the client when the user logs in.
class AutoStartEntry
{
public:
    /// <generic config folder>/autostart/明沼模拟炒股软件.desktop
    static QString filePath();
    /// (Re)writes the entry so that it starts program. False when it could not be written.
    static bool install(const QString &program);
    /// Deletes the entry; a missing entry is fine.
    static bool remove();
    /// The Exec= value that runs program with no arguments, quoted and escaped as desktop entries require.
    static QString execValue(const QString &program);
};

} // namespace Option
