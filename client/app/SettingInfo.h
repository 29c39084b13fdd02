#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

namespace Option {

class IniFile;

/// The virtual-key code of a boss-key name: "A".."Z", "a".."z" and "0".."9" give their character code,
/// "Esc" 27, "F1".."F12" 112..123 (names compared exactly). Any other name leaves current unchanged.
qint32 hookVirtualKeyFor(const QString &keyCode, qint32 current);

/// The client's options, kept in gp.ini (section "Settings"), and the machine id kept in the per-user value
/// store. Saving also applies the start-with-login choice. Destroying it saves the options and the machine id.
///
/// Where gp.ini lives, given a file beside the program and one in the user's folder:
/// - beside the program whenever it can be written there (the folder is writable and gp.ini is missing or
///   a writable file): read and written there, as a portable copy always did;
/// - otherwise the user's file. While that does not exist yet, a gp.ini beside the program is read instead
///   and its whole content (the plug-in list included) is carried into the user's file at the first save.
/// A save that fails beside the program is made in the user's file instead, which is used from then on.
/// Other files kept with the options (the login logo) go in the same folder as gp.ini.
class SettingInfo
{
public:
    static constexpr const char *section = "Settings";
    static constexpr const char *defaultVersion = "3.2.0";

    QString LoginLogoPic;
    QString upgradeName;
    QString version;
    QString skin;
    QString exepath;
    QString exekeyword;
    QString saveUser;
    QString saveAccount;
    QString hook_key;
    QString hook_keycode;
    qint32 hookVirtualKey = 0;
    QString hook_alt;
    QString hook_ctrl;
    QString start_powon;
    QString iniPath;
    QString nid;

    /// Told the text of every failed save; the main window shows it on its status line. Default: stderr.
    std::function<void(const QString &)> saveFailed;

    /// "<user's configuration folder>/simtrader"
    static QString userFolder();
    /// The text a failed save of the file at path reports.
    static QString saveFailedText(const QString &path);

    /// Reads only the machine id; the options stay empty (version: defaultVersion) until LoadSettings.
    /// executablePath is what the autostart entry starts. With a userIniPath, iniPath (the file beside the
    /// program) gives way to it as described above; without one, iniPath is the only file.
    explicit SettingInfo(QString iniPath, QString executablePath = QCoreApplication::applicationFilePath(),
                         QString userIniPath = {});
    ~SettingInfo();
    SettingInfo(const SettingInfo &) = delete;
    SettingInfo &operator=(const SettingInfo &) = delete;

    /// Reads gp.ini; a missing, empty or damaged file gives the defaults.
    void LoadSettings();
    /// Writes the options into gp.ini, keeping everything else in the file, then applies the
    /// start-with-login choice. False when gp.ini could not be written anywhere (saveFailed is told).
    bool SaveSettings();
    bool WriteNid();

    bool startsWithLogin() const;
    /// The folder gp.ini is in.
    QString folder() const;

private:
    IniFile readFile() const;

    /// The file read while iniPath does not exist yet: the copy beside the program, or empty.
    QString m_seedPath;
    QString m_userIniPath;
    QString m_executablePath;
};

} // namespace Option
