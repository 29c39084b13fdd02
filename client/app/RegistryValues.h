#pragma once

#include <QString>

namespace Option {

/// The few values the client keeps per user outside gp.ini: the machine id, the remembered login and the
/// height of the main window's work area.
/// Stored in the platform's native settings store, user scope, organisation "brightfen".
class RegistryValues
{
public:
    enum class Name
    {
        Nid,
        UserName,
        UserPW,
        UserSV,
        WorkAreaHeight,
    };

    static QString keyOf(Name name);

    /// The stored text, or defaultValue when the value is missing.
    static QString read(Name name, const QString &defaultValue = {});
    static bool write(Name name, const QString &value);
    static void remove(Name name);
};

} // namespace Option
