#include "SettingInfo.h"

#include "AutoStartEntry.h"
#include "IniFile.h"
#include "RegistryValues.h"

using namespace Qt::StringLiterals;

namespace Option {

namespace {
QString boolText(bool value)
{
    return value ? u"True"_s : u"False"_s;
}
} // namespace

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

SettingInfo::SettingInfo(QString iniPath, QString executablePath)
    : version(QLatin1String(defaultVersion)), iniPath(std::move(iniPath)), nid(u"0"_s),
      m_executablePath(std::move(executablePath))
{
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

void SettingInfo::LoadSettings()
{
    skin = u"None"_s;
    IniFile file(iniPath);
    file.load();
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
    hookVirtualKey = hookVirtualKeyFor(hook_keycode, hookVirtualKey);
}

bool SettingInfo::SaveSettings()
{
    IniFile file(iniPath);
    file.load();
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
    const bool saved = file.save();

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

bool SettingInfo::startsWithLogin() const
{
    return start_powon.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

} // namespace Option
