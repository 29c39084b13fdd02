// The settings window: what it shows of gp.ini, and what "确定保存" and "取消" leave in gp.ini and in the
// autostart folder.
#include "AutoStartEntry.h"
#include "TSettingsFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test writes or removes gp.ini in a temporary folder, loads it into the context's
// SettingInfo with LoadSettings, and builds TSettingsFrm over that context. The window shows the
// loaded values. Its OK button writes them back to gp.ini and applies them to SettingInfo, while
// its return button changes neither. The autostart entry is not reset along with the temporary
// folder, so SetUp and TearDown remove it and each test starts and ends without it. child finds a
// named widget and records a failure naming it when the widget is missing.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { Option::AutoStartEntry::remove(); }
    void TearDown() override { Option::AutoStartEntry::remove(); }

    QString iniPath() const { return dir.filePath(u"gp.ini"_s); }

    // ASSERT_TRUE here leaves only writeIni, so a failed open ends the helper and the test goes
    // on.
    void writeIni(const QByteArray &text)
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readIni() const
    {
        QFile file(iniPath());
        // A missing file reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    template <class T> static T *child(QWidget &window, const QString &name)
    {
        T *found = window.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    QTemporaryDir dir;
    Option::SettingInfo settings{dir.filePath(u"gp.ini"_s), u"/opt/明沼/simtrader"_s};
    Option::OperatorInfo info;
    Option::Config config;
    Option::AppContext context{settings, info, config, u"simtrader"_s};
};

TEST_F(SettingsWindowTest, ShowsTheSavedSettings)
{
    struct Case
    {
        const char *name;
        QByteArray ini;
        QString key; // the key the list shows, empty for none
        bool enabled, alt, ctrl, powerOn;
    };
    const Case cases[] = {
        // No gp.ini: the defaults, autostart on.
        {"no file", QByteArray(), u"Esc"_s, false, false, false, true},
        {"all on", "[Settings]\nhook_key=True\nhook_alt=True\nhook_ctrl=True\nhook_keycode=F2\nstart_powon=True\n",
         u"F2"_s, true, true, true, true},
        {"any case", "[Settings]\nhook_key=TRUE\nhook_alt=false\nhook_ctrl=tRuE\nhook_keycode=7\nstart_powon=False\n",
         u"7"_s, true, false, true, false},
        // Names are compared exactly: "esc" is no key of the list.
        {"unknown key", "[Settings]\nhook_key=True\nhook_keycode=esc\n", QString(), true, false, false, true},
        // The first text that is no boolean leaves its box and the later ones unticked.
        {"no boolean", "[Settings]\nhook_key=True\nhook_alt=yes\nhook_ctrl=True\nstart_powon=True\nhook_keycode=Q\n",
         u"Q"_s, true, false, false, false},
        {"first is no boolean", "[Settings]\nhook_key=1\nhook_alt=True\nstart_powon=True\n", u"Esc"_s, false, false,
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file, so gp.ini from an earlier case cannot leak in.
        QFile::remove(iniPath());
        // A null array stands for no file; an empty but non-null one would write an empty file.
        if (!c.ini.isNull()) {
            writeIni(c.ini);
        }
        // Reloads before each window, since the window shows what SettingInfo holds.
        settings.LoadSettings();
        TSettingsFrm window(nullptr, context);
        EXPECT_EQ(window.windowTitle(), u"系统设置"_s);
        // A name the list does not hold leaves it with no current text.
        EXPECT_EQ(child<QComboBox>(window, u"comboBox_hookkey"_s)->currentText(), c.key);
        EXPECT_EQ(child<QCheckBox>(window, u"checkBox_keyenabled"_s)->isChecked(), c.enabled);
        EXPECT_EQ(child<QCheckBox>(window, u"checkBox_hookAlt"_s)->isChecked(), c.alt);
        EXPECT_EQ(child<QCheckBox>(window, u"checkBox_hookCtrl"_s)->isChecked(), c.ctrl);
        EXPECT_EQ(child<QCheckBox>(window, u"checkBox_startPOWERON"_s)->isChecked(), c.powerOn);
        // The key's controls are usable exactly while the boss key is on.
        for (const QString &name :
             {u"checkBox_hookAlt"_s, u"checkBox_hookCtrl"_s, u"comboBox_hookkey"_s, u"Label3"_s}) {
            EXPECT_EQ(child<QWidget>(window, name)->isEnabled(), c.enabled) << name.toStdString();
        }
    }
}

TEST_F(SettingsWindowTest, KeyListAndSwitchingTheBossKey)
{
    settings.LoadSettings();
    TSettingsFrm window(nullptr, context);
    window.show();
    auto *keys = child<QComboBox>(window, u"comboBox_hookkey"_s);
    // 49 keys: Esc, 26 letters, 10 digits and F1 to F12, that is 1 + 26 + 10 + 12.
    ASSERT_EQ(keys->count(), 49);
    EXPECT_EQ(keys->itemText(0), u"Esc"_s);
    EXPECT_EQ(keys->itemText(1), u"A"_s);
    EXPECT_EQ(keys->itemText(26), u"Z"_s);
    EXPECT_EQ(keys->itemText(27), u"0"_s);
    EXPECT_EQ(keys->itemText(36), u"9"_s);
    EXPECT_EQ(keys->itemText(37), u"F1"_s);
    EXPECT_EQ(keys->itemText(48), u"F12"_s);
    // The quote program's settings are not offered.
    EXPECT_FALSE(child<QWidget>(window, u"GroupBox1"_s)->isVisible());

    auto *enabled = child<QCheckBox>(window, u"checkBox_keyenabled"_s);
    // With no gp.ini the boss key starts off, so the first click turns it on and the second turns
    // it off again; the key list follows each time.
    QTest::mouseClick(enabled, Qt::LeftButton);
    EXPECT_TRUE(keys->isEnabled());
    QTest::mouseClick(enabled, Qt::LeftButton);
    EXPECT_FALSE(keys->isEnabled());
}

TEST_F(SettingsWindowTest, SaveWritesGpIniAndTheAutostartEntry)
{
    writeIni("[Settings]\nexepath=/opt/quotes/run\nexekeyword=行情\nsaveUser=1\n[PluginUpgrade]\nnum=1\n"
             "file00=a.so\nfilezip00=a.zip\n");
    settings.LoadSettings();
    // Without hook_keycode the key is Esc, virtual key 27.
    ASSERT_EQ(settings.hookVirtualKey, 27);
    TSettingsFrm window(nullptr, context);
    window.show();
    QTest::mouseClick(child<QCheckBox>(window, u"checkBox_keyenabled"_s), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(window, u"checkBox_hookAlt"_s), Qt::LeftButton);
    child<QComboBox>(window, u"comboBox_hookkey"_s)->setCurrentText(u"Q"_s);
    QTest::mouseClick(child<QCheckBox>(window, u"checkBox_startPOWERON"_s), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, u"button_ok"_s), Qt::LeftButton);

    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    // Q becomes virtual key 81.
    EXPECT_EQ(settings.hookVirtualKey, 81);
    // Keys already in the file keep their place and value, the PluginUpgrade section included; the
    // keys the window writes come after them in the Settings section.
    EXPECT_EQ(readIni(), QByteArray("[Settings]\n"
                                    "exepath=/opt/quotes/run\n"
                                    "exekeyword=行情\n"
                                    "saveUser=1\n"
                                    "skin=None\n"
                                    "hook_key=True\n"
                                    "hook_keycode=Q\n"
                                    "hook_alt=True\n"
                                    "hook_ctrl=False\n"
                                    "saveAccount=0\n"
                                    "upgradeName=BrightFenUpgrade.exe\n"
                                    "version=3.2.0\n"
                                    "start_powon=False\n"
                                    "LoginLogoPic=\n"
                                    "[PluginUpgrade]\nnum=1\nfile00=a.so\nfilezip00=a.zip\n"));
    // Autostart was on by default and the click turned it off, so no entry is written.
    EXPECT_FALSE(QFileInfo::exists(Option::AutoStartEntry::filePath()));

    // Ticking autostart again writes the entry.
    TSettingsFrm again(nullptr, context);
    again.show();
    QTest::mouseClick(child<QCheckBox>(again, u"checkBox_startPOWERON"_s), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(again, u"button_ok"_s), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(Option::AutoStartEntry::filePath()));
}

TEST_F(SettingsWindowTest, FailedSaveIsReportedAndTheChoiceStillApplies)
{
    // The folder named missing does not exist, so gp.ini cannot be written there.
    const QString unwritable = dir.filePath(u"missing/gp.ini"_s);
    Option::SettingInfo lost(unwritable, u"/opt/明沼/simtrader"_s);
    lost.LoadSettings();
    QStringList reported;
    // Collects the message of each failed save.
    lost.saveFailed = [&](const QString &text) { reported << text; };
    Option::AppContext lostContext{lost, info, config, u"simtrader"_s};
    {
        TSettingsFrm window(nullptr, lostContext);
        window.show();
        child<QComboBox>(window, u"comboBox_hookkey"_s)->setCurrentText(u"F5"_s);
        QTest::mouseClick(child<QPushButton>(window, u"button_ok"_s), Qt::LeftButton);
        // A failed write still accepts the window.
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    EXPECT_EQ(reported, QStringList{u"设置未能保存：无法写入 "_s + unwritable});
    // F5 is virtual key 116, applied in memory although the file was not written.
    EXPECT_EQ(lost.hookVirtualKey, 116);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
    // The callback refers to reported, a local of this test, so it is cleared before reported goes
    // away.
    lost.saveFailed = nullptr;
}

TEST_F(SettingsWindowTest, CancelLeavesEverythingAsItWas)
{
    const QByteArray before = "[Settings]\nhook_key=False\nhook_keycode=Esc\nstart_powon=False\n";
    writeIni(before);
    settings.LoadSettings();
    TSettingsFrm window(nullptr, context);
    window.show();
    // Every control is changed before cancelling, so that each one can be checked for being left
    // as it was.
    QTest::mouseClick(child<QCheckBox>(window, u"checkBox_keyenabled"_s), Qt::LeftButton);
    child<QComboBox>(window, u"comboBox_hookkey"_s)->setCurrentText(u"F5"_s);
    QTest::mouseClick(child<QCheckBox>(window, u"checkBox_startPOWERON"_s), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, u"button_return"_s), Qt::LeftButton);

    EXPECT_EQ(window.result(), QDialog::Rejected);
    // The file stays byte for byte as written.
    EXPECT_EQ(readIni(), before);
    EXPECT_EQ(settings.hook_key, u"False"_s);
    EXPECT_EQ(settings.hook_keycode, u"Esc"_s);
    EXPECT_EQ(settings.hookVirtualKey, 27);
    // Autostart was ticked on from False and then cancelled, so no entry appears.
    EXPECT_FALSE(QFileInfo::exists(Option::AutoStartEntry::filePath()));
}

} // namespace
