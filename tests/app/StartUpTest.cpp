#include "SandboxedTest.h"

#include "AutoStartEntry.h"
#include "Config.h"
#include "OperatorInfo.h"
#include "RegistryValues.h"
#include "StartUp.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;
using Option::AppContext;
using Option::StartUp;

namespace {

class StartUpTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        m_savedService = NS_service::ServiceSettings::values();
    }
    void TearDown() override
    {
        NS_service::ServiceSettings::setValues(m_savedService);
        SandboxedTest::TearDown();
    }

    QString lockPath() const { return filePath(u"instance.lock"_s); }
    QString iniPath() const { return filePath(u"gp.ini"_s); }

    // Seams that record what happened; login and the main window are set per test.
    StartUp::Seams recordingSeams()
    {
        StartUp::Seams seams;
        seams.showMessage = [this](const QString &text) { messages.append(text); };
        seams.startProgram = [this](const QString &program) {
            started.append(program);
            QLockFile lock(lockPath());
            lockFreeWhenStarting = lock.tryLock(0);
            return false;
        };
        seams.login = [this](AppContext &) {
            ++logins;
            return false;
        };
        seams.mainWindow = [this](AppContext &) {
            ++mainWindows;
            return 0;
        };
        return seams;
    }

    int run(const StartUp::Seams &seams) { return StartUp(seams, folder(), lockPath()).run(); }

    QStringList messages;
    QStringList started;
    bool lockFreeWhenStarting = false;
    int logins = 0;
    int mainWindows = 0;

private:
    NS_service::ServiceSettings::Values m_savedService;
};

TEST_F(StartUpTest, SecondInstanceOnlySaysSoAndLeavesNoTrace)
{
    QLockFile first(lockPath());
    ASSERT_TRUE(first.tryLock(0));

    EXPECT_EQ(run(recordingSeams()), 0);
    EXPECT_EQ(messages, QStringList({u"明沼模拟炒股软件已启动."_s}));
    EXPECT_EQ(logins, 0);
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    EXPECT_EQ(Option::RegistryValues::read(Option::RegistryValues::Name::Nid, u"none"_s), u"none"_s);
    EXPECT_FALSE(QFileInfo::exists(Option::AutoStartEntry::filePath()));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(StartUpTest, TheTitleNamesTheApplicationBeforeAnythingIsShown)
{
    // Message boxes without a caption of their own read the name given here, the already-running one too.
    for (const bool secondInstance : {true, false}) {
        SCOPED_TRACE(secondInstance ? "second instance" : "first instance");
        QStringList shown;
        StartUp::Seams seams = recordingSeams();
        seams.setTitle = [&](const QString &title) { shown << u"title: "_s + title; };
        seams.showMessage = [&](const QString &text) { shown << text; };
        seams.login = [&](AppContext &) {
            shown << u"login"_s;
            return false;
        };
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
    EXPECT_EQ(run(recordingSeams()), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(logins, 1);
}

TEST_F(StartUpTest, DeclinedLoginStillSavesButRunsNothingElse)
{
    StartUp::Seams seams = recordingSeams();
    QString urlAtLogin;
    QString versionAtLogin;
    seams.login = [&](AppContext &context) {
        ++logins;
        urlAtLogin = context.operatorInfo.currentServer.url.value_or(QString());
        versionAtLogin = context.settings.version;
        EXPECT_EQ(context.operatorInfo.currentServer.name, u"明沼主站"_s);
        EXPECT_EQ(context.settings.hook_keycode, u"Esc"_s);
        EXPECT_EQ(context.applicationTitle, u"明沼模拟炒股软件2012 标准版"_s);
        return false;
    };
    EXPECT_EQ(run(seams), 0);

    EXPECT_EQ(logins, 1);
    EXPECT_EQ(mainWindows, 0);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(urlAtLogin, u"http://127.0.0.1:8780/webservice/service.asmx"_s);
    EXPECT_EQ(versionAtLogin, u"3.2.0"_s);

    const QByteArray ini = readAll(iniPath());
    EXPECT_TRUE(ini.contains("\nversion=3.2.0\n"));
    EXPECT_TRUE(ini.contains("\nskin=None\n"));
    EXPECT_EQ(Option::RegistryValues::read(Option::RegistryValues::Name::Nid), u"0"_s);
    QLockFile lock(lockPath());
    EXPECT_TRUE(lock.tryLock(0));
}

TEST_F(StartUpTest, ConfigurationFileChoosesTheServer)
{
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
    seams.mainWindow = [](AppContext &) -> int { throw std::runtime_error("window failed"); };
    EXPECT_NE(run(seams), 0);
    EXPECT_TRUE(readAll(iniPath()).contains("\nexekeyword=保存我\n"));
    EXPECT_TRUE(started.isEmpty());
    QLockFile lock(lockPath());
    EXPECT_TRUE(lock.tryLock(0));
}

TEST(StartUpPaths, FixedNamesBesideTheProgram)
{
    const StartUp startUp({}, u"/opt/client"_s);
    EXPECT_EQ(startUp.iniPath(), u"/opt/client/gp.ini"_s);
    EXPECT_EQ(startUp.configPath(), u"/opt/client/simtrader.conf"_s);
    EXPECT_EQ(startUp.newsProgramPath(), u"/opt/client/news"_s);
    EXPECT_TRUE(StartUp::defaultLockFilePath().endsWith(u"/brightfen4BCB.lock"_s));
    EXPECT_FALSE(StartUp::defaultLockFilePath().startsWith(u"/brightfen4BCB.lock"_s));
}

} // namespace
