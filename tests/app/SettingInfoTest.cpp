/*
 * Tests SettingInfo, which loads and saves the client's [Settings] keys in gp.ini, along with
 * hookVirtualKeyFor, AutoStartEntry and RegistryValues. SandboxedTest puts the per-user value
 * store and autostart folder in temporary folders. SettingInfo takes the gp.ini path beside the
 * program, the program path and an optional user-folder path. LoadSettings reads keys over the
 * defaults. SaveSettings rewrites only the lines it owns, moves to the user path when gp.ini
 * cannot be written, and creates or deletes the autostart entry. Destruction also stores nid in
 * the user store.
 */
#include "SandboxedTest.h"

#include "AutoStartEntry.h"
#include "RegistryValues.h"
#include "SettingInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using Option::SettingInfo;

namespace {

// Program path given to every SettingInfo; it never has to exist, and its non-ASCII folder name
// tests encoding.
const QString kFakeProgram = u"/opt/明沼/simtrader"_s;

// The exact bytes a save writes to a new file: every key in save order, with the values
// LoadSettings gives when the file supplies nothing.
const QByteArray kDefaultSettings = "[Settings]\n"
                                    "skin=None\n"
                                    "exepath=\n"
                                    "exekeyword=\n"
                                    "hook_key=False\n"
                                    "hook_keycode=Esc\n"
                                    "hook_alt=False\n"
                                    "hook_ctrl=False\n"
                                    "saveUser=0\n"
                                    "saveAccount=0\n"
                                    "upgradeName=BrightFenUpgrade.exe\n"
                                    "version=3.2.0\n"
                                    "start_powon=True\n"
                                    "LoginLogoPic=\n";

class SettingInfoTest : public SandboxedTest
{
protected:
    QString iniPath() const { return filePath(u"gp.ini"_s); }

    // Load then save, as one run of the client does.
    void loadAndSave()
    {
        // No user path is passed, so a save stays at iniPath.
        SettingInfo settings(iniPath(), kFakeProgram);
        settings.LoadSettings();
        settings.SaveSettings();
    }
};

TEST_F(SettingInfoTest, NewFileHoldsTheSavedKeysInOrder)
{
    loadAndSave();
    EXPECT_EQ(readAll(iniPath()), kDefaultSettings);
}

struct DamagedCase
{
    const char *name;
    QByteArray content;
};

// Each file yields only defaults: non-text bytes, a header without keys, keys before the first
// header or in another section, lines without '=', and a header missing its ']'. Esc maps to
// virtual key 27.
TEST_F(SettingInfoTest, EmptyDamagedAndPartialFilesGiveDefaults)
{
    // The binary case gives an explicit length because the literal holds NUL bytes that would
    // otherwise end it.
    const DamagedCase cases[] = {
        {"empty", ""},
        {"binary", QByteArray("\x00\xff\xfe[Sett\x00ings]\n\x01=\x02\n", 16)},
        {"header only", "[Settings]"},
        {"keys outside the section", "upgradeName=x.exe\n[Other]\nhook_keycode=F5\n"},
        {"no equals signs", "[Settings]\nupgradeName\nhook_keycode F5\n"},
        {"unclosed header", "[Settings\nupgradeName=x.exe\n"},
    };
    for (const DamagedCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(iniPath(), c.content);
        SettingInfo settings(iniPath(), kFakeProgram);
        settings.LoadSettings();
        EXPECT_EQ(settings.upgradeName, u"BrightFenUpgrade.exe"_s);
        EXPECT_EQ(settings.hook_keycode, u"Esc"_s);
        EXPECT_EQ(settings.hookVirtualKey, 27);
        EXPECT_EQ(settings.hook_key, u"False"_s);
        EXPECT_EQ(settings.start_powon, u"True"_s);
        EXPECT_EQ(settings.saveUser, u"0"_s);
        EXPECT_EQ(settings.skin, u"None"_s);
        EXPECT_EQ(settings.exepath, QString());
    }
}

// The section name matches without regard to case, CR line ends are dropped and blanks around key
// and value are trimmed; F5 maps to 116, and keys the file lacks keep their defaults.
TEST_F(SettingInfoTest, PartialFileKeepsWhatItHasAndCrlfIsRead)
{
    writeAll(iniPath(), "[settings]\r\nhook_keycode = F5 \r\nsaveUser=1\r\nversion=9.9.9\r\nskin=Blue\r\n");
    SettingInfo settings(iniPath(), kFakeProgram);
    settings.LoadSettings();
    EXPECT_EQ(settings.hook_keycode, u"F5"_s);
    EXPECT_EQ(settings.hookVirtualKey, 116);
    EXPECT_EQ(settings.saveUser, u"1"_s);
    EXPECT_EQ(settings.upgradeName, u"BrightFenUpgrade.exe"_s);
    // Neither is taken from the file.
    EXPECT_EQ(settings.version, u"3.2.0"_s);
    EXPECT_EQ(settings.skin, u"None"_s);
}

// A save changes only keys it owns: other sections, comments, unknown keys with non-UTF-8 bytes
// and non-key lines stay put, and hook_keycode=F2 is kept in place rather than appended again. A
// final newline is added to the last line. Three more runs give the same bytes, so the output is a
// fixed point.
TEST_F(SettingInfoTest, EverythingElseInTheFileSurvivesByteForByte)
{
    const QByteArray before = "; written by the upgrader\n"
                              "[PluginUpgrade]\n"
                              "num=2\n"
                              "file01=plugin 甲.dll\n"
                              "filezip01=plugin01.zip\n"
                              "  spaced key = spaced value  \n"
                              "\n"
                              "[Settings]\n"
                              "# kept comment\n"
                              "unknownKey=\xff\xfe raw bytes\n"
                              "not a key line\n"
                              "hook_keycode=F2\n"
                              "\n"
                              "[Tail]\n"
                              "x=1";
    writeAll(iniPath(), before);
    loadAndSave();
    const QByteArray after = readAll(iniPath());
    // Missing keys go after the section's last entry, in save order; the rest is untouched.
    const QByteArray expected = "; written by the upgrader\n"
                                "[PluginUpgrade]\n"
                                "num=2\n"
                                "file01=plugin 甲.dll\n"
                                "filezip01=plugin01.zip\n"
                                "  spaced key = spaced value  \n"
                                "\n"
                                "[Settings]\n"
                                "# kept comment\n"
                                "unknownKey=\xff\xfe raw bytes\n"
                                "not a key line\n"
                                "hook_keycode=F2\n"
                                "skin=None\n"
                                "exepath=\n"
                                "exekeyword=\n"
                                "hook_key=False\n"
                                "hook_alt=False\n"
                                "hook_ctrl=False\n"
                                "saveUser=0\n"
                                "saveAccount=0\n"
                                "upgradeName=BrightFenUpgrade.exe\n"
                                "version=3.2.0\n"
                                "start_powon=True\n"
                                "LoginLogoPic=\n"
                                "\n"
                                "[Tail]\n"
                                "x=1\n";
    EXPECT_EQ(after, expected);
    for (int i = 0; i < 3; ++i) {
        loadAndSave();
        EXPECT_EQ(readAll(iniPath()), expected) << "after run " << i + 2;
    }
}

// Every string field survives a save and a fresh load, including spaces, a drive-style path and
// CJK text; SaveSettings also recomputes hookVirtualKey, F10 giving 121.
TEST_F(SettingInfoTest, ValuesRoundTrip)
{
    {
        SettingInfo settings(iniPath(), kFakeProgram);
        settings.LoadSettings();
        settings.LoginLogoPic = u"logo 图.png"_s;
        settings.upgradeName = u"up.exe"_s;
        settings.exepath = u"C:/程序/看盘 软件.exe"_s;
        settings.exekeyword = u"行情"_s;
        settings.saveUser = u"1"_s;
        settings.saveAccount = u"1"_s;
        settings.hook_key = u"True"_s;
        settings.hook_keycode = u"F10"_s;
        settings.hook_alt = u"True"_s;
        settings.hook_ctrl = u"True"_s;
        settings.start_powon = u"False"_s;
        EXPECT_TRUE(settings.SaveSettings());
        EXPECT_EQ(settings.hookVirtualKey, 121);
    }
    SettingInfo settings(iniPath(), kFakeProgram);
    settings.LoadSettings();
    EXPECT_EQ(settings.LoginLogoPic, u"logo 图.png"_s);
    EXPECT_EQ(settings.upgradeName, u"up.exe"_s);
    EXPECT_EQ(settings.exepath, u"C:/程序/看盘 软件.exe"_s);
    EXPECT_EQ(settings.exekeyword, u"行情"_s);
    EXPECT_EQ(settings.saveUser, u"1"_s);
    EXPECT_EQ(settings.saveAccount, u"1"_s);
    EXPECT_EQ(settings.hook_key, u"True"_s);
    EXPECT_EQ(settings.hook_keycode, u"F10"_s);
    EXPECT_EQ(settings.hookVirtualKey, 121);
    EXPECT_EQ(settings.hook_alt, u"True"_s);
    EXPECT_EQ(settings.hook_ctrl, u"True"_s);
    EXPECT_EQ(settings.start_powon, u"False"_s);
}

// Line breaks in a value are written as spaces, so exekeyword cannot start a new [Settings] header
// that overrides upgradeName on the next load.
TEST_F(SettingInfoTest, ALineBreakInAValueCannotSplitTheFile)
{
    {
        SettingInfo settings(iniPath(), kFakeProgram);
        settings.LoadSettings();
        settings.exekeyword = u"a\n[Settings]\nupgradeName=evil"_s;
        settings.SaveSettings();
    }
    SettingInfo settings(iniPath(), kFakeProgram);
    settings.LoadSettings();
    EXPECT_EQ(settings.upgradeName, u"BrightFenUpgrade.exe"_s);
    EXPECT_EQ(settings.exekeyword, u"a [Settings] upgradeName=evil"_s);
}

// Without a user path, a save into a missing folder returns false and creates neither the folder
// nor the file.
TEST_F(SettingInfoTest, UnwritableFileIsReportedAndLeftAlone)
{
    const QString missingFolder = filePath(u"missing/gp.ini"_s);
    SettingInfo settings(missingFolder, kFakeProgram);
    settings.LoadSettings();
    EXPECT_FALSE(settings.SaveSettings());
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
}

// The constructor keeps gp.ini beside the program while it can be written there, even when a user
// file exists. A folder in gp.ini's place or a missing program folder sends it to the user path,
// but only if one was given. folder() follows the chosen file.
TEST_F(SettingInfoTest, GpIniStaysBesideTheProgramWhileItCanBeWrittenThere)
{
    const QString userIni = filePath(u"user/gp.ini"_s);
    struct Case
    {
        const char *name;
        QString beside;
        bool folderInTheWay;
        bool userFileExists;
        bool withUserPath;
        QString expected;
    };
    const Case cases[] = {
        {"nothing yet", filePath(u"a/gp.ini"_s), false, false, true, filePath(u"a/gp.ini"_s)},
        {"a user file does not outrank a writable copy", filePath(u"b/gp.ini"_s), false, true, true,
         filePath(u"b/gp.ini"_s)},
        {"a folder in gp.ini's place", filePath(u"c/gp.ini"_s), true, false, true, userIni},
        {"no program folder", filePath(u"missing/gp.ini"_s), false, false, true, userIni},
        {"no user file to go to", filePath(u"d/gp.ini"_s), true, false, false, filePath(u"d/gp.ini"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(userIni);
        // Only the missing-folder case skips making the program folder.
        if (!c.beside.contains(u"/missing/"_s)) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(c.beside).absolutePath()));
        }
        if (c.folderInTheWay) {
            ASSERT_TRUE(QDir().mkpath(c.beside));
        }
        if (c.userFileExists) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(userIni).absolutePath()));
            writeAll(userIni, "[Settings]\nexekeyword=user\n");
        }
        SettingInfo settings(c.beside, kFakeProgram, c.withUserPath ? userIni : QString());
        EXPECT_EQ(settings.iniPath, c.expected);
        EXPECT_EQ(settings.folder(), QFileInfo(c.expected).absolutePath());
    }
}

// When gp.ini becomes unwritable after construction, SaveSettings switches iniPath to the user
// path, makes its folders, saves there, reports nothing and returns true. A restart that still
// finds gp.ini blocked starts from the user file and reads the moved value.
TEST_F(SettingInfoTest, SaveRefusedBesideTheProgramMovesToTheUserFolder)
{
    const QString userIni = filePath(u"user/simtrader/gp.ini"_s);
    QStringList reported;
    {
        SettingInfo settings(iniPath(), kFakeProgram, userIni);
        settings.saveFailed = [&](const QString &text) { reported << text; };
        settings.LoadSettings();
        ASSERT_EQ(settings.iniPath, iniPath());
        // Something takes gp.ini's place while the client runs.
        ASSERT_TRUE(QDir(folder()).mkdir(u"gp.ini"_s));
        settings.exekeyword = u"搬走"_s;
        EXPECT_TRUE(settings.SaveSettings());
        EXPECT_EQ(settings.iniPath, userIni);
        settings.saveFailed = nullptr;
    }
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(readAll(userIni).contains("\nexekeyword=搬走\n"));

    SettingInfo restarted(iniPath(), kFakeProgram, userIni);
    restarted.LoadSettings();
    EXPECT_EQ(restarted.exekeyword, u"搬走"_s);
}

TEST_F(SettingInfoTest, SaveFailingEverywhereIsReportedWithTheLastFileTried)
{
    // A file stands where the user's folder would be made.
    writeAll(filePath(u"user"_s), "in the way");
    const QString userIni = filePath(u"user/gp.ini"_s);
    for (const bool blockedWhileRunning : {false, true}) {
        SCOPED_TRACE(blockedWhileRunning ? "gp.ini blocked while running" : "gp.ini blocked from the start");
        // Removes the gp.ini folder the previous round left behind.
        QDir(iniPath()).removeRecursively();
        if (!blockedWhileRunning) {
            ASSERT_TRUE(QDir(folder()).mkdir(u"gp.ini"_s));
        }
        QStringList reported;
        SettingInfo settings(iniPath(), kFakeProgram, userIni);
        settings.saveFailed = [&](const QString &text) { reported << text; };
        settings.LoadSettings();
        if (blockedWhileRunning) {
            ASSERT_TRUE(QDir(folder()).mkdir(u"gp.ini"_s));
        }
        EXPECT_FALSE(settings.SaveSettings());
        EXPECT_EQ(reported, QStringList{u"设置未能保存：无法写入 "_s + userIni});
        settings.saveFailed = nullptr;
    }
}

// hookVirtualKeyFor accepts Esc, F1 to F12 without leading zeros (111 + n, so F1 is 112), and a
// single ASCII letter or digit, which gives its character code, so q is 113 and Q is 81. Any other
// name, including esc, f5, empty text, punctuation, a full-width letter or Space, returns the
// previous value passed in.
TEST(HookVirtualKey, KeyNamesMapToVirtualKeys)
{
    struct Case
    {
        QString name;
        qint32 expected;
    };
    constexpr qint32 previous = 1000;
    const Case cases[] = {
        {u"F10"_s, 121},      {u"F1"_s, 112},       {u"F12"_s, 123},      {u"Esc"_s, 27},      {u"Q"_s, 81},
        {u"q"_s, 113},        {u"A"_s, 65},         {u"z"_s, 122},        {u"5"_s, 53},        {u"0"_s, 48},
        {u"esc"_s, previous}, {u"ESC"_s, previous}, {u"F13"_s, previous}, {u"F0"_s, previous}, {u"F01"_s, previous},
        {u"f5"_s, previous},  {u""_s, previous},    {u"#"_s, previous},   {u"Ｑ"_s, previous}, {u"Space"_s, previous},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Option::hookVirtualKeyFor(c.name, previous), c.expected) << c.name.toStdString();
    }
}

TEST_F(SettingInfoTest, UnknownKeyNameKeepsThePreviousKey)
{
    // hookVirtualKey starts at 0; an unknown name on load keeps it, a save with Q sets 81, and a
    // later unknown name keeps 81.
    SettingInfo settings(iniPath(), kFakeProgram);
    EXPECT_EQ(settings.hookVirtualKey, 0);
    writeAll(iniPath(), "[Settings]\nhook_keycode=F13\n");
    settings.LoadSettings();
    EXPECT_EQ(settings.hookVirtualKey, 0);
    settings.hook_keycode = u"Q"_s;
    settings.SaveSettings();
    EXPECT_EQ(settings.hookVirtualKey, 81);
    writeAll(iniPath(), "[Settings]\nhook_keycode=Space\n");
    settings.LoadSettings();
    EXPECT_EQ(settings.hookVirtualKey, 81);
}

// SaveSettings writes the autostart .desktop entry under the sandboxed home when start_powon is
// True or TRUE, quoting a program path with a space, and deletes it for other values such as False
// or yes. Each save reapplies the choice whatever happened to the file since.
TEST_F(SettingInfoTest, EverySaveAppliesTheStartWithLoginChoice)
{
    const QString entry = Option::AutoStartEntry::filePath();
    ASSERT_TRUE(entry.startsWith(QString::fromLocal8Bit(qgetenv("HOME")))) << entry.toStdString();
    ASSERT_TRUE(entry.endsWith(u"/autostart/明沼模拟炒股软件.desktop"_s));

    SettingInfo settings(iniPath(), u"/opt/my apps/simtrader"_s);
    settings.LoadSettings();
    settings.SaveSettings();
    EXPECT_EQ(readAll(entry), "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=明沼模拟炒股软件\n"
                              "Exec=\"/opt/my apps/simtrader\"\n"
                              "X-GNOME-Autostart-enabled=true\n");
    // Removed by the user in between: the next save brings it back.
    ASSERT_TRUE(QFile::remove(entry));
    settings.start_powon = u"TRUE"_s;
    settings.SaveSettings();
    EXPECT_TRUE(QFileInfo::exists(entry));

    settings.start_powon = u"False"_s;
    settings.SaveSettings();
    EXPECT_FALSE(QFileInfo::exists(entry));
    // Put back by someone else: the next save deletes it again; a missing entry is fine.
    writeAll(entry, "[Desktop Entry]\n");
    settings.SaveSettings();
    EXPECT_FALSE(QFileInfo::exists(entry));
    settings.start_powon = u"yes"_s;
    settings.SaveSettings();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

// execValue leaves a path bare unless it holds a character needing quotes. Inside quotes a double
// quote, dollar or backslash gets a backslash, then every backslash is doubled, so a"b becomes
// a\\"b and one backslash becomes four. A % is doubled.
TEST(AutoStartEntry, ExecValueQuotesWhatTheDesktopEntryRulesRequire)
{
    struct Case
    {
        QString program;
        QString expected;
    };
    const Case cases[] = {
        {u"/opt/simtrader/simtrader"_s, u"/opt/simtrader/simtrader"_s},
        {u"/opt/明沼/simtrader"_s, u"/opt/明沼/simtrader"_s},
        {u"/opt/my apps/simtrader"_s, u"\"/opt/my apps/simtrader\""_s},
        // Escaped for the quotes, then every backslash doubled for the string value.
        {u"/opt/a\"b $c/x"_s, u"\"/opt/a\\\\\"b \\\\$c/x\""_s},
        {u"/opt/back\\slash"_s, u"\"/opt/back\\\\\\\\slash\""_s},
        {u"/opt/100%/x"_s, u"/opt/100%%/x"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Option::AutoStartEntry::execValue(c.program), c.expected) << c.program.toStdString();
    }
}

// nid reads 0 when the store holds nothing or an empty value; a set value is read back by the next
// constructor, before any LoadSettings.
TEST_F(SettingInfoTest, NidRoundTripsThroughTheUserStore)
{
    using Option::RegistryValues;
    {
        SettingInfo settings(iniPath(), kFakeProgram);
        EXPECT_EQ(settings.nid, u"0"_s);
        settings.LoadSettings();
        settings.nid = u"A1B2-机器"_s;
        // Destruction saves the id as well.
    }
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::Nid), u"A1B2-机器"_s);
    EXPECT_EQ(SettingInfo(iniPath(), kFakeProgram).nid, u"A1B2-机器"_s);

    ASSERT_TRUE(RegistryValues::write(RegistryValues::Name::Nid, QString()));
    EXPECT_EQ(SettingInfo(iniPath(), kFakeProgram).nid, u"0"_s);
}

TEST_F(SettingInfoTest, RegistryValuesAreSeparateAndRemovable)
{
    using Option::RegistryValues;
    // Each name is a separate entry: remove deletes just one, after which read returns the
    // fallback supplied, and a name never written reads as an empty string.
    RegistryValues::write(RegistryValues::Name::UserName, u"张三"_s);
    RegistryValues::write(RegistryValues::Name::UserPW, u"secret"_s);
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserName), u"张三"_s);
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserPW), u"secret"_s);
    RegistryValues::remove(RegistryValues::Name::UserPW);
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserPW, u"gone"_s), u"gone"_s);
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserSV), QString());
}

} // namespace
