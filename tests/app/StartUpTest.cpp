/*
 * Drives StartUp::run end to end inside the sandbox folder. Seams replace its outside effects and
 * record messages, started programs, and login and main-window calls. The fixture snapshots the
 * process-wide service settings before each test and restores them afterwards, because a run
 * rewrites them from the configuration files. Each test takes recordingSeams, overrides the parts
 * it inspects and calls run. Run uses the sandbox folder or a given client folder, a sandbox lock
 * file and a system configuration path in a private temporary directory. The tests then check the
 * ini file, registry values, the lock and the recordings.
 */
#include "SandboxedTest.h"

#include "AutoStartEntry.h"
#include "Config.h"
#include "OperatorInfo.h"
#include "RegistryValues.h"
#include "StartUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

#include <unistd.h>

using namespace Qt::StringLiterals;
using Option::AppContext;
using Option::StartUp;

namespace {

// gtest builds a fresh fixture for every test, so the counters and lists below always start empty.
// Only the static service settings need explicit saving and restoring.
class StartUpTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Taken before any run can change the process-wide defaults, for example the service
        // address that a configuration file sets.
        m_savedService = NS_service::ServiceSettings::values();
    }
    void TearDown() override
    {
        // Restored before the sandbox is torn down, so the next test starts from the same service
        // defaults whatever this one loaded.
        NS_service::ServiceSettings::setValues(m_savedService);
        SandboxedTest::TearDown();
    }

    // The instance lock lives in the sandbox, so a test can hold it, plant a stale one, or check
    // that run released it.
    QString lockPath() const { return filePath(u"instance.lock"_s); }
    // The settings file beside the program folder, whose presence and content the tests inspect
    // after run.
    QString iniPath() const { return filePath(u"gp.ini"_s); }
    // Stands in for /etc/simtrader.conf.
    QString systemConfPath() const { return m_etc.filePath(u"simtrader.conf"_s); }
    // The per-user folder as the settings code resolves it. Tests put the user-level configuration
    // there and expect the fallback gp.ini there too.
    static QString userFolder() { return Option::SettingInfo::userFolder(); }

    // Seams that record what happened; login and the main window are set per test.
    StartUp::Seams recordingSeams()
    {
        // Every seam records into the fixture's members through this. Tests that capture locals
        // replace the seam with their own lambda.
        StartUp::Seams seams;
        seams.showMessage = [this](const QString &text) { messages.append(text); };
        // The starter tries the lock with a zero timeout at the moment a program would be
        // launched. This shows whether StartUp had already released its instance lock. The
        // QLockFile unlocks again when the lambda returns, and nothing is actually launched.
        seams.startProgram = [this](const QString &program) {
            started.append(program);
            QLockFile lock(lockPath());
            lockFreeWhenStarting = lock.tryLock(0);
            return false;
        };
        // Declining by default means run stops after login, which most tests rely on to check what
        // is saved with nothing else running.
        seams.login = [this](AppContext &) {
            ++logins;
            return false;
        };
        // Counting only, so tests can tell whether the main-window stage was reached at all.
        seams.mainWindow = [this](AppContext &) {
            ++mainWindows;
            return 0;
        };
        return seams;
    }

    int run(const StartUp::Seams &seams, const QString &clientFolder = {})
    {
        // An empty clientFolder falls back to the sandbox folder. The lock and system
        // configuration paths always come from the fixture, so no run reaches the real system
        // files.
        return StartUp(seams, clientFolder.isEmpty() ? folder() : clientFolder, lockPath(), systemConfPath()).run();
    }

    QStringList messages;
    QStringList started;
    // Written only inside startProgram, so it stays false in any test where no program start was
    // attempted.
    bool lockFreeWhenStarting = false;
    int logins = 0;
    int mainWindows = 0;

private:
    NS_service::ServiceSettings::Values m_savedService;
    // Stays empty unless a test writes to systemConfPath, so by default there is no machine-level
    // layer.
    QTemporaryDir m_etc;
};

// The lock held here makes this run the second instance. Run must return 0 after a single message
// and leave every other trace untouched.
TEST_F(StartUpTest, SecondInstanceOnlySaysSoAndLeavesNoTrace)
{
    QLockFile first(lockPath());
    ASSERT_TRUE(first.tryLock(0));

    EXPECT_EQ(run(recordingSeams()), 0);
    EXPECT_EQ(messages, QStringList({u"明沼模拟炒股软件已启动."_s}));
    EXPECT_EQ(logins, 0);
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    // Reading with a default that start-up never writes shows that the Nid was not stored at all.
    EXPECT_EQ(Option::RegistryValues::read(Option::RegistryValues::Name::Nid, u"none"_s), u"none"_s);
    EXPECT_FALSE(QFileInfo::exists(Option::AutoStartEntry::filePath()));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(StartUpTest, TheTitleNamesTheApplicationBeforeAnythingIsShown)
{
    // Message boxes without a caption of their own read the name given here, the already-running one too.
    for (const bool secondInstance : {true, false}) {
        // Both passes share one fixture, so the recordings in shown are local to each pass rather
        // than kept in the fixture's lists.
        SCOPED_TRACE(secondInstance ? "second instance" : "first instance");
        QStringList shown;
        StartUp::Seams seams = recordingSeams();
        // The title seam appends first, so the expected list also checks that the title is set
        // before the message or the login.
        seams.setTitle = [&](const QString &title) { shown << u"title: "_s + title; };
        seams.showMessage = [&](const QString &text) { shown << text; };
        seams.login = [&](AppContext &) {
            shown << u"login"_s;
            return false;
        };
        // Declared outside the if so that, in the second-instance pass, the lock is still held
        // while run executes. It is released at the end of each pass.
        QLockFile first(lockPath());
        if (secondInstance) {
            ASSERT_TRUE(first.tryLock(0));
        }
        run(seams);
        EXPECT_EQ(shown, (QStringList{u"title: 明沼模拟炒股软件2012 标准版"_s,
                                      secondInstance ? u"明沼模拟炒股软件已启动."_s : u"login"_s}));
    }
}

TEST_F(StartUpTest, LockOfADeadProcessDoesNotBlock)
{
    // What a crashed client leaves behind: its id, name and host, and no process behind them.
    writeAll(lockPath(), "2147483000\nsimtrader\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // The planted lock names no live process, so StartUp must take it over silently and go
    // straight to one login.
    EXPECT_EQ(run(recordingSeams()), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(logins, 1);
}

TEST_F(StartUpTest, DeclinedLoginStillSavesButRunsNothingElse)
{
    StartUp::Seams seams = recordingSeams();
    QString urlAtLogin;
    QString versionAtLogin;
    // Captures the context at the moment of login. Defaults for server, hook key, version and
    // title must already be loaded before the login dialog appears.
    seams.login = [&](AppContext &context) {
        ++logins;
        urlAtLogin = context.operatorInfo.currentServer.url.value_or(QString());
        versionAtLogin = context.settings.version;
        EXPECT_EQ(context.operatorInfo.currentServer.name, u"明沼主站"_s);
        EXPECT_EQ(context.settings.hook_keycode, u"Esc"_s);
        EXPECT_EQ(context.applicationTitle, u"明沼模拟炒股软件2012 标准版"_s);
        return false;
    };
    // A declined login is no error: run still returns 0.
    EXPECT_EQ(run(seams), 0);

    EXPECT_EQ(logins, 1);
    EXPECT_EQ(mainWindows, 0);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(urlAtLogin, u"http://127.0.0.1:8780/webservice/service.asmx"_s);
    EXPECT_EQ(versionAtLogin, u"3.2.0"_s);

    // The newline-framed matches check whole lines, so a key with a longer value would not pass.
    const QByteArray ini = readAll(iniPath());
    EXPECT_TRUE(ini.contains("\nversion=3.2.0\n"));
    EXPECT_TRUE(ini.contains("\nskin=None\n"));
    // The Nid default is stored in the registry even though the user never logged in.
    EXPECT_EQ(Option::RegistryValues::read(Option::RegistryValues::Name::Nid), u"0"_s);
    // The lock must be free once run returns, or the next start would count as a second instance.
    QLockFile lock(lockPath());
    EXPECT_TRUE(lock.tryLock(0));
}

TEST_F(StartUpTest, ConfigurationFileChoosesTheServer)
{
    // A configuration file beside the program is the only layer here. Its address must reach the
    // config, the operator's current server and the process-wide service defaults.
    writeAll(filePath(u"simtrader.conf"_s), "[service]\naddress=http://192.0.2.1:81/service.asmx\n");
    StartUp::Seams seams = recordingSeams();
    QString urlAtLogin;
    QString bindingAtLogin;
    seams.login = [&](AppContext &context) {
        urlAtLogin = context.operatorInfo.currentServer.url.value_or(QString());
        bindingAtLogin = NS_service::ServiceSettings::values().defaultAddress;
        EXPECT_EQ(context.config.serviceAddress, u"http://192.0.2.1:81/service.asmx"_s);
        return false;
    };
    run(seams);
    EXPECT_EQ(urlAtLogin, u"http://192.0.2.1:81/service.asmx"_s);
    EXPECT_EQ(bindingAtLogin, u"http://192.0.2.1:81/service.asmx"_s);
}

// Each key comes from the most specific file that sets it, in the order machine, user, program
// folder. Home is set by machine and user, so the user wins. Vip is set by all three, so the
// program folder wins. The address, CA file and timeout appear only at machine level.
TEST_F(StartUpTest, MachineUserAndProgramConfigurationsLayerWithTheMostSpecificLast)
{
    writeAll(systemConfPath(), "[service]\n"
                               "address=http://192.0.2.10:8780/webservice/service.asmx\n"
                               "tlsCaFile=class-ca.pem\n"
                               "connectTimeoutSeconds=4\n"
                               "[pages]\n"
                               "home=http://192.0.2.10:8780/\n"
                               "vip=http://192.0.2.10:8780/vip\n");
    // The sandbox does not create the user folder, so it must exist before the user-level file is
    // written.
    ASSERT_TRUE(QDir().mkpath(userFolder()));
    writeAll(userFolder() + u"/simtrader.conf"_s, "[pages]\nhome=http://user.test/\nvip=http://user.test/vip\n");
    writeAll(filePath(u"simtrader.conf"_s), "[pages]\nvip=http://beside.test/vip\n");

    StartUp::Seams seams = recordingSeams();
    Option::Config seen;
    QString urlAtLogin;
    seams.login = [&](AppContext &context) {
        seen = context.config;
        urlAtLogin = context.operatorInfo.currentServer.url.value_or(QString());
        return false;
    };
    run(seams);
    EXPECT_EQ(urlAtLogin, u"http://192.0.2.10:8780/webservice/service.asmx"_s);
    EXPECT_EQ(NS_service::ServiceSettings::values().defaultAddress,
              u"http://192.0.2.10:8780/webservice/service.asmx"_s);
    // The relative CA file name is resolved against the folder of the file that named it, not the
    // program folder.
    EXPECT_EQ(seen.tlsCaFile, QFileInfo(systemConfPath()).absolutePath() + u"/class-ca.pem"_s);
    EXPECT_EQ(seen.connectTimeoutSeconds, 4);
    EXPECT_EQ(seen.homePage, u"http://user.test/"_s);
    EXPECT_EQ(seen.vipPage, u"http://beside.test/vip"_s);
    // Set by no file: on the service's server.
    EXPECT_EQ(seen.chatPage, u"http://192.0.2.10:8780/chat/login"_s);
}

// Two ways of making the gp.ini beside the program unwritable. In both, the settings must be saved
// to the user folder's gp.ini and read back from there on the next run.
TEST_F(StartUpTest, UnwritableProgramFolderKeepsTheSettingsAcrossARestart)
{
    const QString userIni = userFolder() + u"/gp.ini"_s;
    const QByteArray besideCopy =
        "[Settings]\nexekeyword=老师的\n[PluginUpgrade]\nnum=1\nfile00=a.so\nfilezip00=a.zip\n";
    struct Case
    {
        const char *name;
        bool needsNonRoot;
        bool withCopyBeside;
        std::function<void(const QString &)> block;
    };
    const Case cases[] = {
        {"read-only folder with a gp.ini beside", true, true,
         [](const QString &program) {
             ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
         }},
        // Permissions do not stop root: a folder in gp.ini's place makes it just as impossible.
        {"a folder in gp.ini's place", false, false,
         [](const QString &program) { ASSERT_TRUE(QDir(program).mkdir(u"gp.ini"_s)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores folder permissions, so the read-only case cannot block anything then and is
        // skipped.
        if (c.needsNonRoot && ::geteuid() == 0) {
            continue;
        }
        // Removed so each case starts with no user-level copy left over from the previous one.
        QFile::remove(userIni);
        // Each case gets its own program folder, named after the case, so the blocked folders
        // never overlap.
        const QString program = filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(program));
        if (c.withCopyBeside) {
            writeAll(program + u"/gp.ini"_s, besideCopy);
        }
        c.block(program);

        StartUp::Seams seams = recordingSeams();
        QString keywordAtLogin;
        QString iniAtLogin;
        seams.login = [&](AppContext &context) {
            keywordAtLogin = context.settings.exekeyword;
            iniAtLogin = context.settings.iniPath;
            // Changed during login so the second run can prove the value was saved and reloaded.
            context.settings.exekeyword = u"学生的"_s;
            return false;
        };
        run(seams, program);
        // The first run reads the keyword from the copy beside the program when one exists, and
        // gets an empty value otherwise.
        EXPECT_EQ(keywordAtLogin, c.withCopyBeside ? u"老师的"_s : QString());
        EXPECT_EQ(iniAtLogin, userIni);
        const QByteArray saved = readAll(userIni);
        EXPECT_TRUE(saved.contains("\nexekeyword=学生的\n")) << saved.constData();
        // The plug-in list beside the program comes along.
        EXPECT_EQ(saved.contains("[PluginUpgrade]\nnum=1\nfile00=a.so\nfilezip00=a.zip\n"), c.withCopyBeside);

        // The second run must prefer the saved user copy over the stale one beside the program.
        run(seams, program);
        EXPECT_EQ(keywordAtLogin, u"学生的"_s);
        EXPECT_TRUE(messages.isEmpty());
        if (c.withCopyBeside) {
            // The copy beside the program is never rewritten.
            EXPECT_EQ(readAll(program + u"/gp.ini"_s), besideCopy);
        }
        // Write permission is given back so the temporary sandbox can be deleted.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Both possible places for gp.ini are blocked. The main window still runs, run returns 0, and the
// failure is reported once at shut-down with the user-level path.
TEST_F(StartUpTest, SettingsThatCannotBeSavedAnywhereAreSaidAtShutDown)
{
    ASSERT_TRUE(QDir(folder()).mkdir(u"gp.ini"_s));
    // A file where the user's folder should be.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userFolder()).absolutePath()));
    // A plain file where the user folder should be makes creating that folder fail.
    writeAll(userFolder(), "in the way");

    StartUp::Seams seams = recordingSeams();
    seams.login = [](AppContext &) { return true; };
    EXPECT_EQ(run(seams), 0);
    EXPECT_EQ(messages, QStringList{u"设置未能保存：无法写入 "_s + userFolder() + u"/gp.ini"_s});
    EXPECT_EQ(mainWindows, 1);
}

// Checks the order of the stages. The main window runs while the ini does not exist yet. The ini
// is saved and the lock freed before the news program starts. Run returns 0 even though the window
// returned 7.
TEST_F(StartUpTest, AcceptedLoginRunsTheMainWindowThenTheNewsAfterShutDown)
{
    StartUp::Seams seams = recordingSeams();
    seams.login = [&](AppContext &context) {
        ++logins;
        context.settings.saveUser = u"1"_s;
        context.settings.nid = u"N-42"_s;
        return true;
    };
    seams.mainWindow = [&](AppContext &) {
        ++mainWindows;
        EXPECT_FALSE(QFileInfo::exists(iniPath())) << "saved only at shut-down";
        return 7;
    };
    QByteArray iniWhenStarting;
    // The recording starter is wrapped so the ini content can be snapshotted at the moment the
    // news program starts.
    auto recordStart = seams.startProgram;
    seams.startProgram = [&](const QString &program) {
        iniWhenStarting = readAll(iniPath());
        return recordStart(program);
    };

    EXPECT_EQ(run(seams), 0);
    EXPECT_EQ(mainWindows, 1);
    EXPECT_EQ(started, QStringList({folder() + u"/news"_s}));
    EXPECT_TRUE(lockFreeWhenStarting);
    EXPECT_TRUE(iniWhenStarting.contains("\nsaveUser=1\n"));
    EXPECT_EQ(Option::RegistryValues::read(Option::RegistryValues::Name::Nid), u"N-42"_s);
}

TEST_F(StartUpTest, MissingNewsProgramIsSilent)
{
    StartUp::Seams seams = recordingSeams();
    seams.startProgram = nullptr; // the real starter, and there is no news program in the folder
    seams.login = [](AppContext &) { return true; };
    // Falling back to the real starter with no program present must still end in 0 and show no
    // message.
    EXPECT_EQ(run(seams), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StartUpTest, FailingWindowStillSavesTheOptions)
{
    StartUp::Seams seams = recordingSeams();
    seams.login = [](AppContext &context) {
        context.settings.exekeyword = u"保存我"_s;
        return true;
    };
    // A throwing window must not skip the shut-down work. The options are still saved and the lock
    // freed, but the news program is not started.
    seams.mainWindow = [](AppContext &) -> int { throw std::runtime_error("window failed"); };
    EXPECT_NE(run(seams), 0);
    EXPECT_TRUE(readAll(iniPath()).contains("\nexekeyword=保存我\n"));
    EXPECT_TRUE(started.isEmpty());
    QLockFile lock(lockPath());
    EXPECT_TRUE(lock.tryLock(0));
}

TEST(StartUpPaths, FixedNamesBesideTheProgram)
{
    // Built with empty seams and only a folder: every path below comes from fixed file names, with
    // no run needed.
    const StartUp startUp({}, u"/opt/client"_s);
    EXPECT_EQ(startUp.iniPath(), u"/opt/client/gp.ini"_s);
    EXPECT_EQ(startUp.configPath(), u"/opt/client/simtrader.conf"_s);
    // The machine-level file comes first and the file beside the program last, so later files
    // override earlier ones.
    EXPECT_EQ(startUp.configPaths().first(), u"/etc/simtrader.conf"_s);
    EXPECT_EQ(startUp.configPaths().last(), u"/opt/client/simtrader.conf"_s);
    EXPECT_EQ(startUp.newsProgramPath(), u"/opt/client/news"_s);
    EXPECT_TRUE(StartUp::defaultLockFilePath().endsWith(u"/brightfen4BCB.lock"_s));
    // The default lock file has a folder before its name rather than sitting at the filesystem
    // root.
    EXPECT_FALSE(StartUp::defaultLockFilePath().startsWith(u"/brightfen4BCB.lock"_s));
}

} // namespace
