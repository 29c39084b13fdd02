/*
 * Reads and writes the client's settings section of an INI file and keeps the machine id in the
 * native store. The constructor picks the INI path: when the program folder's file cannot be
 * written, it switches to the per-user path and remembers the original file as a seed for the
 * first read. readFile loads the chosen file, or the seed's content in its place. LoadSettings
 * fills the text fields with defaults for missing keys. SaveSettings writes them back, falls back
 * to the user folder, then syncs the login auto-start entry and recomputes hookVirtualKey. The
 * destructor saves the settings and the nid.
 */
#include "SettingInfo.h"

#include "AutoStartEntry.h"
#include "IniFile.h"
#include "RegistryValues.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Option {

namespace {
QString boolText(bool value)
{
    // Flags are stored as the texts "True" and "False"; startsWithLogin ignores case when reading
    // them.
    return value ? u"True"_s : u"False"_s;
}

// What an atomic save needs: a writable folder for the new file, and no file in the way that may not be replaced.
bool canBeWritten(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // The save needs to create its new file in the folder, so the folder itself must be writable.
    if (!folder.isDir() || !folder.isWritable()) {
        return false;
    }
    // A path that names a folder, or a read-only file, cannot be replaced.
    return !file.exists() || (file.isFile() && file.isWritable());
}

} // namespace

// One letter or digit gives its own character code, not upper-cased ("a" gives 97); "Esc" gives
// 27; "F1" to "F12" give 112 to 123, so "F5" gives 116. Any other text keeps current.
qint32 hookVirtualKeyFor(const QString &keyCode, qint32 current)
{
    if (keyCode.size() == 1) {
        const char16_t c = keyCode.front().unicode();
        const bool known = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        return known ? qint32(c) : current;
    }
    if (keyCode == u"Esc") {
        return 27;
    }
    // At most three characters: "F1" up to "F12".
    if (keyCode.size() <= 3 && keyCode.startsWith(u'F')) {
        bool ok = false;
        const int n = keyCode.mid(1).toInt(&ok);
        // "F01" or "F+1" would parse as a number too, but they are no key names.
        if (ok && n >= 1 && n <= 12 && keyCode == u'F' + QString::number(n)) {
            return 111 + n;
        }
    }
    return current;
}

QString SettingInfo::userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/simtrader"_s;
}

QString SettingInfo::saveFailedText(const QString &path)
{
    return u"设置未能保存：无法写入 "_s + QDir::toNativeSeparators(path);
}

SettingInfo::SettingInfo(QString iniPath, QString executablePath, QString userIniPath)
    : version(QLatin1String(defaultVersion)), iniPath(std::move(iniPath)), nid(u"0"_s),
      m_userIniPath(std::move(userIniPath)), m_executablePath(std::move(executablePath))
{
    // By default a failed save is only logged; callers may replace this.
    saveFailed = [](const QString &text) { qWarning("%s", qUtf8Printable(text)); };
    // The user path is used only when one is given, differs from the program folder's path and
    // that path cannot be written.
    if (!m_userIniPath.isEmpty() && this->iniPath != m_userIniPath && !canBeWritten(this->iniPath)) {
        // The seed is kept only while the user file does not exist yet and the original really is
        // a file.
        if (!QFileInfo::exists(m_userIniPath) && QFileInfo(this->iniPath).isFile()) {
            m_seedPath = this->iniPath;
        }
        this->iniPath = m_userIniPath;
    }
    // The nid stays "0" unless the store holds a non-empty value.
    const QString stored = RegistryValues::read(RegistryValues::Name::Nid);
    if (!stored.isEmpty()) {
        nid = stored;
    }
}

SettingInfo::~SettingInfo()
{
    SaveSettings();
    WriteNid();
}

IniFile SettingInfo::readFile() const
{
    IniFile file(iniPath);
    // The seed stands in only when the chosen file could not be loaded because it does not exist;
    // an existing unreadable file gives an empty document instead.
    if (!file.load() && !m_seedPath.isEmpty() && !QFileInfo::exists(iniPath)) {
        IniFile seed(m_seedPath);
        seed.load();
        file.setContent(seed.content());
    }
    return file;
}

void SettingInfo::LoadSettings()
{
    // skin is reset to "None" on every load and is not read from the file.
    skin = u"None"_s;
    const IniFile file = readFile();
    const QString s = QLatin1String(section);
    upgradeName = file.value(s, u"upgradeName"_s, u"BrightFenUpgrade.exe"_s);
    exepath = file.value(s, u"exepath"_s);
    exekeyword = file.value(s, u"exekeyword"_s);
    hook_key = file.value(s, u"hook_key"_s, boolText(false));
    hook_keycode = file.value(s, u"hook_keycode"_s, u"Esc"_s);
    hook_alt = file.value(s, u"hook_alt"_s, boolText(false));
    hook_ctrl = file.value(s, u"hook_ctrl"_s, boolText(false));
    saveUser = file.value(s, u"saveUser"_s, u"0"_s);
    saveAccount = file.value(s, u"saveAccount"_s, u"0"_s);
    start_powon = file.value(s, u"start_powon"_s, boolText(true));
    LoginLogoPic = file.value(s, u"LoginLogoPic"_s);
    // When hook_keycode names no known key, hookVirtualKey keeps its previous value.
    hookVirtualKey = hookVirtualKeyFor(hook_keycode, hookVirtualKey);
}

bool SettingInfo::SaveSettings()
{
    // The file is read again, so other sections, unknown keys and comments are kept when it is
    // written.
    IniFile file = readFile();
    const QString s = QLatin1String(section);
    file.setValue(s, u"skin"_s, skin);
    file.setValue(s, u"exepath"_s, exepath);
    file.setValue(s, u"exekeyword"_s, exekeyword);
    file.setValue(s, u"hook_key"_s, hook_key);
    file.setValue(s, u"hook_keycode"_s, hook_keycode);
    file.setValue(s, u"hook_alt"_s, hook_alt);
    file.setValue(s, u"hook_ctrl"_s, hook_ctrl);
    file.setValue(s, u"saveUser"_s, saveUser);
    file.setValue(s, u"saveAccount"_s, saveAccount);
    file.setValue(s, u"upgradeName"_s, upgradeName);
    file.setValue(s, u"version"_s, version);
    file.setValue(s, u"start_powon"_s, start_powon);
    file.setValue(s, u"LoginLogoPic"_s, LoginLogoPic);
    // The user folder may not exist before the first save there.
    if (iniPath == m_userIniPath) {
        QDir().mkpath(QFileInfo(iniPath).absolutePath());
    }
    bool saved = file.save();
    QString lastTried = iniPath;
    // Only when the program folder's file was the target and could not be saved.
    if (!saved && !m_userIniPath.isEmpty() && iniPath != m_userIniPath) {
        // The program's folder refused: the whole file moves to the user's folder and stays there.
        QDir().mkpath(QFileInfo(m_userIniPath).absolutePath());
        IniFile moved(m_userIniPath);
        moved.setContent(file.content());
        saved = moved.save();
        lastTried = m_userIniPath;
        if (saved) {
            iniPath = m_userIniPath;
        }
    }
    if (saved) {
        // Once a save succeeded, later reads use the saved file rather than the seed.
        m_seedPath.clear();
    } else if (saveFailed) {
        saveFailed(saveFailedText(lastTried));
    }

    // The auto-start entry is brought in line with start_powon on every save, whether or not the
    // file was saved.
    if (startsWithLogin()) {
        AutoStartEntry::install(m_executablePath);
    } else {
        AutoStartEntry::remove();
    }
    hookVirtualKey = hookVirtualKeyFor(hook_keycode, hookVirtualKey);
    return saved;
}

bool SettingInfo::WriteNid()
{
    return RegistryValues::write(RegistryValues::Name::Nid, nid);
}

QString SettingInfo::folder() const
{
    return QFileInfo(iniPath).absolutePath();
}

bool SettingInfo::startsWithLogin() const
{
    // Any other text, "1" included, means no.
    return start_powon.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

} // namespace Option
