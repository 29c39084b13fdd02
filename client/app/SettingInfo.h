#pragma once

#include <QCoreApplication>
#include <QString>

namespace Option {

/// The virtual-key code of a boss-key name: "A".."Z", "a".."z" and "0".."9" give their character code,
/// "Esc" 27, "F1".."F12" 112..123 (names compared exactly). Any other name leaves current unchanged.
qint32 hookVirtualKeyFor(const QString &keyCode, qint32 current);

/// The client's options, kept in gp.ini (section "Settings") beside the program, and the machine id
/// kept in the per-user value store. Saving also applies the start-with-login choice.
/// Destroying it saves the options and the machine id.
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

    /// Reads only the machine id; the options stay empty (version: defaultVersion) until LoadSettings.
    /// executablePath is what the autostart entry starts.
    explicit SettingInfo(QString iniPath, QString executablePath = QCoreApplication::applicationFilePath());
    ~SettingInfo();
    SettingInfo(const SettingInfo &) = delete;
    SettingInfo &operator=(const SettingInfo &) = delete;

    /// Reads gp.ini; a missing, empty or damaged file gives the defaults.
    void LoadSettings();
    /// Writes the options into gp.ini, keeping everything else in the file, then applies the
    /// start-with-login choice. False when gp.ini could not be written.
    bool SaveSettings();
    bool WriteNid();

    bool startsWithLogin() const;

private:
    QString m_executablePath;
};

} // namespace Option
