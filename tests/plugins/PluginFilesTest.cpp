// The names plug-in downloads may use, and the pending list in gp.ini that installs them at start-up.
#include "IniFile.h"
#include "PluginFileName.h"
#include "PluginUpgradeList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One candidate name paired with whether isAcceptable should accept it.
struct NameCase
{
    const char *name;
    bool acceptable;
};

// Taken together, the cases accept only ASCII letters, digits, '.', '-' and '_', with a letter or
// digit first. They reject separators, spaces, non-ASCII text and a trailing newline. The reserved
// names are rejected only as exact names: gp.ini is rejected in any case, yet "simtrader.so"
// passes.
TEST(PluginFileNameTest, OnlyPlainNamesThatAreNeitherSettingsNorPrograms)
{
    const NameCase cases[] = {
        {"plugin_v3.zip", true},
        {"libsample.so", true},
        {"A-b.c_d", true},
        {"9", true},
        {"", false},
        {".hidden", false},
        {"-option", false},
        {"_x", false},
        {"..", false},
        {"a/b.so", false},
        {"a\\b.so", false},
        {"plug in.so", false},
        {"插件.so", false},
        {"gp.ini", false},
        {"GP.INI", false},
        {"simtrader", false},
        {"quoteview", false},
        {"Lumoranews", false},
        {"simtrader.so", true},
        {"a.so\n", false},
    };
    for (const NameCase &c : cases) {
        // Streaming the name makes a failing case identify itself in the output.
        EXPECT_EQ(PluginFileName::isAcceptable(QString::fromUtf8(c.name)), c.acceptable) << c.name;
    }
    // 64 characters are the most.
    EXPECT_TRUE(PluginFileName::isAcceptable(QString(64, u'a')));
    // 64 characters are accepted and 65 rejected, which pins the limit at exactly 64.
    EXPECT_FALSE(PluginFileName::isAcceptable(QString(65, u'a')));
}

TEST(PluginFileNameTest, LocalNameIsTheAddressesLastPart)
{
    EXPECT_EQ(PluginFileName::localName(u"http://host/a/b/plugin_v3.zip"_s), u"plugin_v3.zip"_s);
    EXPECT_EQ(PluginFileName::localName(u"https://host:8780/plugins/x.so.z"_s), u"x.so.z"_s);
    EXPECT_EQ(PluginFileName::localName(u"plugin.zip"_s), u"plugin.zip"_s);
    EXPECT_EQ(PluginFileName::localName(u"http://plugin.zip"_s), u"plugin.zip"_s);
    EXPECT_EQ(PluginFileName::localName(u"http://host/a/"_s), QString());
    EXPECT_EQ(PluginFileName::localName(u"http://host/gp.ini"_s), QString());
    EXPECT_EQ(PluginFileName::localName(u"http://host/a/..\\..\\x.so"_s), QString());
    EXPECT_EQ(PluginFileName::localName(u"http://host/x.zip?v=2"_s), QString());
}

// Each test gets a temporary folder that plays the program folder, with gp.ini inside it.
class PluginUpgradeListTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString ini() const { return path(u"gp.ini"_s); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // A bare zlib stream, as a download brings it.
    static QByteArray deflated(const QByteArray &bytes) { return qCompress(bytes).mid(4); }

    void writeIni(const QByteArray &text) const { writeFile(u"gp.ini"_s, text); }
    QString value(const QString &key) const
    {
        Option::IniFile file(ini());
        file.load();
        // "<absent>" separates a missing key from a key whose value is empty.
        return file.value(u"PluginUpgrade"_s, key, u"<absent>"_s);
    }

    QTemporaryDir m_dir;
};

// Each zip is inflated over its target, including the old a.so, and then deleted. num drops to 0,
// and the Settings section survives the rewrite of gp.ini.
TEST_F(PluginUpgradeListTest, InstallsEveryPendingFileAndEmptiesTheList)
{
    writeFile(u"a.zip"_s, deflated("first library"));
    writeFile(u"b.zip"_s, deflated("second library"));
    writeFile(u"a.so"_s, "old");
    writeIni("[Settings]\nhook_key=True\n[PluginUpgrade]\nnum=2\nfilezip00=a.zip\nfile00=a.so\n"
             "filezip01=b.zip\nfile01=b.so\n");

    EXPECT_TRUE(PluginUpgradeList(ini(), m_dir.path()).install());

    EXPECT_EQ(readFile(u"a.so"_s), QByteArray("first library"));
    EXPECT_EQ(readFile(u"b.so"_s), QByteArray("second library"));
    EXPECT_FALSE(QFile::exists(path(u"a.zip"_s)));
    EXPECT_FALSE(QFile::exists(path(u"b.zip"_s)));
    EXPECT_EQ(value(u"num"_s), u"0"_s);
    Option::IniFile file(ini());
    file.load();
    EXPECT_EQ(file.value(u"Settings"_s, u"hook_key"_s), u"True"_s);
}

// The failure at index 0 stops the run before b.zip is touched. gp.ini stays byte-for-byte as
// written, so a failed first entry does not rewrite it at all.
TEST_F(PluginUpgradeListTest, MissingFirstFileInstallsNothingAndKeepsTheList)
{
    writeFile(u"b.zip"_s, deflated("second library"));
    const QByteArray pending = "[PluginUpgrade]\nnum=2\nfilezip00=a.zip\nfile00=a.so\nfilezip01=b.zip\nfile01=b.so\n";
    writeIni(pending);

    EXPECT_FALSE(PluginUpgradeList(ini(), m_dir.path()).install());

    EXPECT_FALSE(QFile::exists(path(u"a.so"_s)));
    EXPECT_FALSE(QFile::exists(path(u"b.so"_s)));
    EXPECT_TRUE(QFile::exists(path(u"b.zip"_s)));
    EXPECT_EQ(readFile(u"gp.ini"_s), pending);
}

// Index 0 installs, index 1 fails because it is not a zlib stream, and index 2 is never tried. The
// entries still pending are renumbered from 00, giving num=2, while b.so keeps its old bytes.
TEST_F(PluginUpgradeListTest, InterruptedInstallationKeepsOnlyTheRestFromIndexZero)
{
    writeFile(u"a.zip"_s, deflated("first library"));
    writeFile(u"c.zip"_s, deflated("third library"));
    writeFile(u"b.zip"_s, "not a zlib stream");
    writeFile(u"b.so"_s, "old second");
    writeIni("[PluginUpgrade]\nnum=3\nfilezip00=a.zip\nfile00=a.so\nfilezip01=b.zip\nfile01=b.so\n"
             "filezip02=c.zip\nfile02=c.so\n");

    PluginUpgradeList list(ini(), m_dir.path());
    EXPECT_FALSE(list.install());

    EXPECT_EQ(readFile(u"a.so"_s), QByteArray("first library"));
    EXPECT_EQ(readFile(u"b.so"_s), QByteArray("old second"));
    EXPECT_FALSE(QFile::exists(path(u"c.so"_s))); // after the failure nothing more is tried
    EXPECT_EQ(value(u"num"_s), u"2"_s);
    EXPECT_EQ(value(u"filezip00"_s), u"b.zip"_s);
    EXPECT_EQ(value(u"file00"_s), u"b.so"_s);
    EXPECT_EQ(value(u"filezip01"_s), u"c.zip"_s);
    EXPECT_EQ(value(u"file01"_s), u"c.so"_s);

    // Once the damaged file is replaced, the next start finishes the list.
    writeFile(u"b.zip"_s, deflated("second library"));
    // Calling install() again on the same object completes both remaining entries.
    EXPECT_TRUE(list.install());
    EXPECT_EQ(readFile(u"b.so"_s), QByteArray("second library"));
    EXPECT_EQ(readFile(u"c.so"_s), QByteArray("third library"));
    EXPECT_EQ(value(u"num"_s), u"0"_s);
}

// The entries aimed at ../escaped.so and gp.ini are dropped without failing the run. The third
// entry still installs a.zip as a.so, and num ends at 0.
TEST_F(PluginUpgradeListTest, EntriesNamingFilesOutsideTheFolderAreDropped)
{
    QTemporaryDir outside;
    writeFile(u"a.zip"_s, deflated("library"));
    writeIni(
        QByteArray("[PluginUpgrade]\nnum=3\nfilezip00=a.zip\nfile00=../escaped.so\nfilezip01=a.zip\nfile01=gp.ini\n"
                   "filezip02=a.zip\nfile02=a.so\n"));

    EXPECT_TRUE(PluginUpgradeList(ini(), m_dir.path()).install());

    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).absoluteFilePath(u"../escaped.so"_s)));
    EXPECT_EQ(readFile(u"a.so"_s), QByteArray("library"));
    EXPECT_EQ(value(u"num"_s), u"0"_s);
}

// An empty file, a non-numeric count and a negative count all mean nothing is pending. install()
// then reports success, even when entries follow a negative count.
TEST_F(PluginUpgradeListTest, NoCountOrNonsenseCountMeansNothingPending)
{
    for (const QByteArray &text : {QByteArray(), QByteArray("[PluginUpgrade]\nnum=abc\n"),
                                   QByteArray("[PluginUpgrade]\nnum=-4\nfilezip00=a.zip\nfile00=a.so\n")}) {
        writeIni(text);
        PluginUpgradeList list(ini(), m_dir.path());
        EXPECT_EQ(list.count(), 0) << text.constData();
        EXPECT_TRUE(list.install());
    }
}

// New entries go after the one already pending, at indexes 01 and 02. Each filezip is the
// address's last part and each file is the paired listed name, so num becomes 3. Lists of unequal
// length are refused, and num stays unchanged.
TEST_F(PluginUpgradeListTest, DownloadIsAddedAfterThePendingEntries)
{
    writeIni("[PluginUpgrade]\nnum=1\nfilezip00=old.zip\nfile00=old.so\n");
    NS_service::PluginInfo info;
    info.ret = true;
    info.FileNameList = QStringList{u"x.so"_s, u"y.dat"_s};
    info.FileNameList_download = QStringList{u"http://h/a/b/plugin_v3.zip"_s, u"http://h/y.z"_s};

    PluginUpgradeList list(ini(), m_dir.path());
    EXPECT_TRUE(list.append(info));

    EXPECT_EQ(value(u"num"_s), u"3"_s);
    EXPECT_EQ(value(u"filezip00"_s), u"old.zip"_s);
    EXPECT_EQ(value(u"filezip01"_s), u"plugin_v3.zip"_s);
    EXPECT_EQ(value(u"file01"_s), u"x.so"_s);
    EXPECT_EQ(value(u"filezip02"_s), u"y.z"_s);
    EXPECT_EQ(value(u"file02"_s), u"y.dat"_s);

    info.FileNameList = QStringList{u"x.so"_s};
    EXPECT_FALSE(list.append(info)); // unequal lists
    EXPECT_EQ(value(u"num"_s), u"3"_s);
}

} // namespace
