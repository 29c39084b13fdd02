// The login window against a real simserver on loopback. A forwarding proxy lets a test replace single
// answers (a logo name the real server never sends, a mandatory upgrade, a failing call) while every other
// call still reaches the server.
#include "KeychainPasswordStore.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "ProgramStarter.h"
#include "RegistryValues.h"
#include "ScriptedService.h"
#include "ServiceSoap.h"
#include "SimServerFixture.h"
#include "TLoginFrm.h"
#include "UrlOpener.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <any>
#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Option::RegistryValues;

// Readable failure messages.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

/// Answers from memory, later, as a keyring does.
class FakePasswordStore : public PasswordStore
{
public:
    // The keyring contents, keyed by user name.
    std::map<QString, QString> values;
    // Every key passed to remove, in call order, even a key that held nothing.
    QStringList removed;
    /// False plays a desktop without a keyring: writes keep nothing and say so.
    bool available = true;

    // The lookup happens at once, but the answer is delivered by a zero-delay timer on context.
    // The caller therefore sees it only after returning to the event loop, and Qt drops it if
    // context is destroyed first.
    void read(const QString &key, QObject *context, ReadCallback done) override
    {
        const auto it = values.find(key);
        const std::optional<QString> value = it == values.end() ? std::nullopt : std::optional(it->second);
        QTimer::singleShot(0, context, [done = std::move(done), value] { done(value); });
    }
    // The password is stored only while available is true, and that same flag is what the callback
    // reports as kept.
    void write(const QString &key, const QString &password, QObject *context, WriteCallback done) override
    {
        if (available) {
            values[key] = password;
        }
        QTimer::singleShot(0, context, [done = std::move(done), kept = available] { done(kept); });
    }
    // Unlike read and write, removal is synchronous and has no callback; erasing a missing key
    // changes nothing but is still logged.
    void remove(const QString &key) override
    {
        values.erase(key);
        removed << key;
    }
};

// qWaitFor keeps processing events until the condition holds or the timeout runs out (10 seconds
// by default) and returns false on timeout.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Builds the bytes of a single-colour PNG in memory, used as logo data answers.
QByteArray pngOf(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// A loopback port that was free a moment ago: connections to it are refused.
QString closedLoopbackUrl()
{
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back. Once the
    // socket is closed nothing listens on that port.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    // ntohs turns the port from network byte order into the number placed in the URL.
    return u"http://127.0.0.1:%1/webservice/service.asmx"_s.arg(ntohs(address.sin_port));
}

// The one account that SetUpTestSuite adds to the server, shared by every test.
const QString kUser = u"张三"_s;
const QString kPassword = u"secret123"_s;

} // namespace

// One simserver serves the whole suite. Each test gets its own HOME, its own client folder, and
// recording modes for message boxes, URLs and program starts; newRun then builds the login state
// the window works on.
class LoginWindowTest : public ::testing::Test
{
protected:
    // The server and kUser are created once. Users added later by a test stay on the server for
    // the tests after it.
    static void SetUpTestSuite()
    {
        s_server = new SimServerFixture();
        s_server->addUser(kUser, kPassword);
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        // Both temporary folders are checked before HOME is changed, so a failure here leaves the
        // environment untouched.
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_folder.isValid());
        // The per-user value store lives in a fresh folder for every test.
        m_savedHome = qgetenv("HOME");
        m_savedConfigPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // HOME is switched first, so the GenericConfigLocation passed to QSettings on the next
        // line is computed under the temporary home. Native user-scope values are then written
        // there.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));

        // In test mode these classes record what they would show, open or start, and the tests
        // read those records back.
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        UrlOpener::setTestMode(true);
        UrlOpener::clearOpened();
        ProgramStarter::setTestMode(true);
        ProgramStarter::clearStarted();

        // Tests change the server list and the client version, so both are reset here. Version
        // 3.2.0 matches the title's V3.2.0, so by default no upgrade is offered.
        sim::ServerConfig &config = s_server->world().config;
        config.servers = {};
        config.clientVersion = u"3.2.0"_s;
        NS_service::ServiceSettings::setDefaultAddress(s_server->url());
        newRun();
    }

    void TearDown() override
    {
        // The window is destroyed before the objects it was built on, and only then is the
        // environment restored.
        m_window.reset();
        m_operatorInfo.reset();
        m_settings.reset();
        qputenv("HOME", m_savedHome);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_savedConfigPath);
    }

    /// A new client start: fresh login state, settings read back from gp.ini.
    void newRun(const QString &address = s_server->url())
    {
        // The window goes first because it was built on the context that is replaced below.
        m_window.reset();
        m_operatorInfo.reset();
        m_settings.reset();
        // Settings are read again from gp.ini, so only what SaveSettings wrote survives into the
        // next run.
        m_settings = std::make_unique<Option::SettingInfo>(iniPath(), m_folder.filePath(u"simtrader"_s));
        m_settings->LoadSettings();
        m_settings->start_powon = u"False"_s;
        m_operatorInfo = std::make_unique<Option::OperatorInfo>(address);
        NS_service::ServiceSettings::setDefaultAddress(address);
        m_context = std::make_unique<Option::AppContext>(
            Option::AppContext{*m_settings, *m_operatorInfo, m_config, u"明沼模拟炒股软件2012 标准版"_s});
        // m_loggedIn and the script are reset, so calls, answers and failures from the previous
        // run do not carry over.
        m_loggedIn = false;
        m_script = ServiceScript{};
    }

    TLoginFrm &open()
    {
        // The window receives m_loggedIn, which the tests read afterwards to tell whether the
        // login succeeded.
        m_window = std::make_unique<TLoginFrm>(nullptr, *m_context, m_loggedIn, m_passwords, m_folder.path());
        // Every service the window creates wraps the real client for that user in a
        // ScriptedService sharing m_script. Entries in m_script.answers or m_script.failures then
        // replace single calls, and every call is logged in m_script.calls.
        m_window->setServiceFactory([this](const QString &userName) -> std::unique_ptr<NS_service::ServiceSoap> {
            return std::make_unique<ScriptedService>(NS_service::GetServiceSoap(userName), m_script);
        });
        m_window->show();
        return *m_window;
    }

    /// Opens the window and waits for the server list.
    TLoginFrm &openLoaded()
    {
        TLoginFrm &window = open();
        EXPECT_TRUE(waitFor([&] { return window.serversLoaded(); })) << status().toStdString();
        return window;
    }

    // A missing widget is recorded as a failure, but null is still returned, so the caller must
    // not rely on a non-null result.
    template <class T> T *widget(const char *name)
    {
        T *found = m_window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString status() { return m_window->findChild<QStatusBar *>(u"StatusBar1"_s)->currentMessage(); }

    void typeLogin(const QString &name, const QString &password)
    {
        widget<QLineEdit>("Edit1")->setText(name);
        widget<QLineEdit>("Edit2")->setText(password);
    }

    // A real mouse click through QTest, so the button must be visible and enabled for the click to
    // do anything.
    void clickLogin() { QTest::mouseClick(widget<QPushButton>("BitBtn1"), Qt::LeftButton); }

    /// Logs in and waits until the window has closed.
    void logIn()
    {
        clickLogin();
        // A successful login hides the window, so the wait ends on the window no longer being
        // visible.
        EXPECT_TRUE(waitFor([&] { return !m_window->isVisible(); })) << status().toStdString();
        EXPECT_TRUE(m_loggedIn);
    }

    QString iniPath() const { return m_folder.filePath(u"gp.ini"_s); }
    // Lists the files the client wrote beside itself, gp.ini left out, such as a logo or an
    // upgrade program.
    QStringList clientFiles() const
    {
        QStringList files = QDir(m_folder.path()).entryList(QDir::Files);
        files.removeAll(u"gp.ini"_s);
        return files;
    }
    static QString networkFailure() { return u"网络故障，请联系客服：400-600-8780"_s; }

    // Every name points at the same real server URL, so entries differ only in name. Duplicate
    // names are kept as separate entries.
    static void useServers(const QStringList &names)
    {
        QList<NS_service::ServerInfo> servers;
        for (const QString &name : names) {
            servers.append(NS_service::ServerInfo{name, s_server->url()});
        }
        s_server->world().config.servers = servers;
    }

    static SimServerFixture *s_server;
    QTemporaryDir m_home;
    QTemporaryDir m_folder;
    QByteArray m_savedHome;
    QString m_savedConfigPath;
    Option::Config m_config;
    std::unique_ptr<Option::SettingInfo> m_settings;
    std::unique_ptr<Option::OperatorInfo> m_operatorInfo;
    std::unique_ptr<Option::AppContext> m_context;
    FakePasswordStore m_passwords;
    ServiceScript m_script;
    bool m_loggedIn = false;
    std::unique_ptr<TLoginFrm> m_window;
};

SimServerFixture *LoginWindowTest::s_server = nullptr;

// Checks the window's title, size, fields, tab order and default logo.
TEST_F(LoginWindowTest, FormShowsCaptionFieldsAndLabels)
{
    TLoginFrm &window = open();
    EXPECT_EQ(window.windowTitle(), u"登陆 明沼模拟炒股软件2012 标准版 V3.2.0"_s);
    EXPECT_EQ(window.size(), QSize(311, 209));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(widget<QLineEdit>("Edit2")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(widget<QPushButton>("BitBtn1")->isDefault());
    EXPECT_EQ(widget<QLabel>("Label1")->buddy(), widget<QLineEdit>("Edit1"));
    EXPECT_EQ(widget<QLabel>("Label2")->buddy(), widget<QLineEdit>("Edit2"));
    EXPECT_EQ(widget<QLabel>("Label3")->buddy(), widget<QComboBox>("ComboBox1"));
    // Tab order follows the form.
    QStringList chain;
    QWidget *focus = widget<QLineEdit>("Edit1");
    const QStringList fields = {u"Edit1"_s,     u"Edit2"_s,   u"ComboBox1"_s, u"CheckBox2"_s,
                                u"CheckBox1"_s, u"BitBtn1"_s, u"BitBtn2"_s,   u"BitBtn3"_s};
    // Walks the focus chain from Edit1 and collects only the listed widgets. The walk stops when
    // it is back at Edit1 or when every field has been collected.
    do {
        if (fields.contains(focus->objectName())) {
            chain << focus->objectName();
        }
        focus = focus->nextInFocusChain();
    } while (focus != widget<QLineEdit>("Edit1") && chain.size() < fields.size());
    EXPECT_EQ(chain, fields);
    // The default picture until the server names another.
    EXPECT_FALSE(widget<QLabel>("ImageLogo")->pixmap().isNull());
    EXPECT_EQ(widget<QLabel>("ImageLogo")->pixmap().size(), QSize(310, 60));
}

TEST_F(LoginWindowTest, ServerListPreselectsRememberedOrDefaultServer)
{
    struct Case
    {
        const char *what;
        QString remembered;
        QString selected;
        QString current;
    };
    // The first case selects 傲视群雄 at index 1 even though another entry comes first. The duplicate
    // at index 3 is not chosen. A remembered name that is missing from the list falls back to the
    // first entry while the current server stays as it was.
    const Case cases[] = {
        {"nothing remembered: the first 傲视群雄", {}, u"傲视群雄"_s, u"傲视群雄"_s},
        {"the remembered server", u"备用站"_s, u"备用站"_s, u"备用站"_s},
        {"a vanished server: the first entry, current server kept", u"旧站"_s, u"主站一"_s, u"明沼主站"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        useServers({u"主站一"_s, u"傲视群雄"_s, u"备用站"_s, u"傲视群雄"_s});
        // A remembered server is written together with the user name and saveAccount "1", as the
        // client stores it after a login with the name remembered.
        if (!c.remembered.isEmpty()) {
            RegistryValues::write(RegistryValues::Name::UserSV, c.remembered);
            RegistryValues::write(RegistryValues::Name::UserName, kUser);
            m_settings->saveAccount = u"1"_s;
        }
        openLoaded();
        auto *box = widget<QComboBox>("ComboBox1");
        EXPECT_EQ(box->count(), 4);
        EXPECT_EQ(box->currentText(), c.selected);
        if (c.selected == u"傲视群雄"_s) {
            EXPECT_EQ(box->currentIndex(), 1);
        }
        EXPECT_EQ(m_operatorInfo->servers.size(), 4);
        EXPECT_EQ(m_operatorInfo->currentServer.name, c.current);
        EXPECT_EQ(status(), u"就绪"_s);
        // Login state is rebuilt after each case, but the registry values stay in this test's
        // HOME; the next case that remembers something overwrites them.
        newRun();
    }
}

TEST_F(LoginWindowTest, EmptyNameOrPasswordIsRefusedWithoutCall)
{
    // Names and passwords made only of spaces count as empty, just like truly empty ones.
    const std::pair<QString, QString> cases[] = {
        {u""_s, kPassword}, {u"   "_s, kPassword}, {kUser, u""_s}, {kUser, u"  "_s}};
    openLoaded();
    for (const auto &[name, password] : cases) {
        SCOPED_TRACE(name.toStdString() + "/" + password.toStdString());
        typeLogin(name, password);
        m_script.calls.clear();
        clickLogin();
        EXPECT_EQ(status(), u"登录名或密码不能为空！"_s);
        // Only the login call is checked; the server list load may still appear in the log.
        EXPECT_FALSE(m_script.calls.contains(u"checkLoginNew201003"_s));
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_FALSE(m_loggedIn);
    }
}

TEST_F(LoginWindowTest, WrongPasswordShowsTheServersAnswer)
{
    openLoaded();
    typeLogin(kUser, u"wrong"_s);
    clickLogin();
    EXPECT_EQ(status(), u"用户名或密码错误。"_s);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_loggedIn);
    // A refused login leaves loginName empty.
    EXPECT_TRUE(m_operatorInfo->loginName.isEmpty());

    // Another try in the same window succeeds.
    typeLogin(kUser, kPassword);
    logIn();
}

TEST_F(LoginWindowTest, LoginFillsOperatorInfo)
{
    useServers({u"主站一"_s, u"傲视群雄"_s});
    openLoaded();
    typeLogin(kUser, kPassword);
    logIn();
    EXPECT_EQ(m_window->result(), QDialog::Accepted);
    EXPECT_EQ(m_operatorInfo->loginName, kUser);
    EXPECT_EQ(m_operatorInfo->password, kPassword);
    ASSERT_FALSE(m_operatorInfo->accounts.isEmpty());
    EXPECT_EQ(m_operatorInfo->currentAccount, m_operatorInfo->accounts.first());
    EXPECT_EQ(m_operatorInfo->currentServer.name, u"傲视群雄"_s);
    EXPECT_EQ(m_operatorInfo->feeInfo, s_server->world().config.feeInfo());
    // indexOf finds the upgrade check, and mid drops the calls before it, such as the server list
    // and logo loads. The remaining calls must come in exactly this order.
    EXPECT_EQ(m_script.calls.mid(m_script.calls.indexOf(u"checkUpgrade4BCB20090826"_s)),
              (QStringList{u"checkUpgrade4BCB20090826"_s, u"checkLoginNew201003"_s, u"SendHeart200907"_s,
                           u"Group_getGroupByAdminName"_s, u"getJiaoYiShiJianInfo"_s}));
    EXPECT_EQ(status(), u"正在登陆...完成。"_s);
}

TEST_F(LoginWindowTest, LoginStepFailures)
{
    struct Case
    {
        const char *what;
        QString operation;
        bool transport;
        std::any answer;
        QString text;
    };
    // An empty answer means the call fails, with the transport flag choosing between a network
    // failure and a service fault. A scripted answer replaces the call's result instead. Group and
    // heartbeat failures still end in a completed login.
    const Case cases[] = {
        {"login fault", u"checkLoginNew201003"_s, false, {}, u"登录名或密码错误。"_s},
        {"login transport", u"checkLoginNew201003"_s, true, {}, networkFailure()},
        {"no fee record", u"getJiaoYiShiJianInfo"_s, false, std::optional<NS_service::JiaoYiShiJianInfo>(),
         u"获取交易信息错误。"_s},
        {"fee transport", u"getJiaoYiShiJianInfo"_s, true, {}, networkFailure()},
        {"group failure is ignored", u"Group_getGroupByAdminName"_s, false, {}, u"正在登陆...完成。"_s},
        {"heart failure gives the defaults", u"SendHeart200907"_s, true, {}, u"正在登陆...完成。"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openLoaded();
        if (c.answer.has_value()) {
            m_script.answers[c.operation] = c.answer;
        } else {
            m_script.failures[c.operation] = c.transport;
        }
        typeLogin(kUser, kPassword);
        clickLogin();
        EXPECT_TRUE(waitFor([&] { return status() == c.text; })) << status().toStdString();
        // Success is inferred from the expected text: only the completion status counts as logged
        // in.
        const bool success = c.text == u"正在登陆...完成。"_s;
        EXPECT_EQ(m_loggedIn, success);
        EXPECT_EQ(m_window->isVisible(), !success);
        // When the heartbeat fails, the defaults "0" and "5" fill heartInfo.
        if (c.operation == u"SendHeart200907"_s) {
            EXPECT_EQ(m_operatorInfo->heartInfo.OnlyOneLoginCheck, u"0"_s);
            EXPECT_EQ(m_operatorInfo->heartInfo.ClientSendHeart, u"5"_s);
        }
        newRun();
    }
}

TEST_F(LoginWindowTest, RememberedPasswordLivesInTheKeyringOnly)
{
    useServers({u"傲视群雄"_s, u"备用站"_s});
    RegistryValues::write(RegistryValues::Name::UserPW, u"old plain text"_s);
    openLoaded();
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserPW, u"<none>"_s), u"<none>"_s);

    // Index 1 is 备用站, the server that must be remembered.
    widget<QComboBox>("ComboBox1")->setCurrentIndex(1);
    widget<QCheckBox>("CheckBox1")->setChecked(true);
    typeLogin(kUser, kPassword);
    logIn();
    EXPECT_EQ(m_settings->saveUser, u"1"_s);
    EXPECT_EQ(m_passwords.values[kUser], kPassword);
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserName), kUser);
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserSV), u"备用站"_s);
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserPW, u"<none>"_s), u"<none>"_s);
    // SaveSettings writes the ticks into gp.ini, where newRun reads them back.
    m_settings->SaveSettings();

    // Next start: everything filled in, the remembered server chosen over 傲视群雄.
    newRun();
    openLoaded();
    EXPECT_TRUE(widget<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("Edit1")->text(), kUser);
    // The password comes from the keyring through a deferred callback, so the test has to wait for
    // it.
    EXPECT_TRUE(waitFor([&] { return widget<QLineEdit>("Edit2")->text() == kPassword; }));
    EXPECT_EQ(widget<QComboBox>("ComboBox1")->currentText(), u"备用站"_s);

    // Only "记录帐号" this time: the password is forgotten, the name kept.
    widget<QCheckBox>("CheckBox1")->setChecked(false);
    widget<QCheckBox>("CheckBox2")->setChecked(true);
    logIn();
    EXPECT_EQ(m_settings->saveUser, u"0"_s);
    EXPECT_EQ(m_settings->saveAccount, u"1"_s);
    EXPECT_TRUE(m_passwords.values.empty());
    EXPECT_EQ(m_passwords.removed, QStringList{kUser});
    m_settings->SaveSettings();

    newRun();
    openLoaded();
    EXPECT_EQ(widget<QLineEdit>("Edit1")->text(), kUser);
    // Letting pending events run gives a deferred keyring answer its chance to arrive, so an empty
    // field means no password came, not that it had not come yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget<QLineEdit>("Edit2")->text().isEmpty());
    EXPECT_EQ(widget<QComboBox>("ComboBox1")->currentText(), u"备用站"_s);
}

// m_passwords and the registry survive newRun, so each step starts from the state the previous
// step left behind.
TEST_F(LoginWindowTest, KeyringHoldsOnlyTheRememberedNamesPassword)
{
    const QString other = u"李四"_s;
    const QString otherPassword = u"secret456"_s;
    s_server->addUser(other, otherPassword);
    useServers({u"傲视群雄"_s, u"备用站"_s});
    using Keyring = std::map<QString, QString>;
    const QString none = u"<none>"_s;
    struct Step
    {
        const char *what;
        QString user;
        bool rememberPassword; // 记住密码
        bool rememberName;     // 记录帐号
        bool wrongPassword;
        Keyring keyring;
        QString registryName;
        QString registryServer;
    };
    // Each step gives the ticks and the user for that login, then the keyring contents and the
    // registry name and server expected afterwards.
    const Step steps[] = {
        {"first user remembers the password", kUser, true, false, false, {{kUser, kPassword}}, kUser, u"备用站"_s},
        {"another name takes its place", other, true, false, false, {{other, otherPassword}}, other, u"备用站"_s},
        {"only the name remembered", other, false, true, false, {}, other, u"备用站"_s},
        {"both boxes", other, true, true, false, {{other, otherPassword}}, other, u"备用站"_s},
        {"another name, name only: neither password stays", kUser, false, true, false, {}, kUser, u"备用站"_s},
        {"password again", kUser, true, false, false, {{kUser, kPassword}}, kUser, u"备用站"_s},
        {"a failed login changes nothing", kUser, false, false, true, {{kUser, kPassword}}, kUser, u"备用站"_s},
        {"nothing remembered", kUser, false, false, false, {}, none, none},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        newRun();
        openLoaded();
        widget<QComboBox>("ComboBox1")->setCurrentIndex(1);
        widget<QCheckBox>("CheckBox1")->setChecked(step.rememberPassword);
        widget<QCheckBox>("CheckBox2")->setChecked(step.rememberName);
        const QString password = step.user == kUser ? kPassword : otherPassword;
        typeLogin(step.user, step.wrongPassword ? u"wrong"_s : password);
        if (step.wrongPassword) {
            clickLogin();
            EXPECT_TRUE(waitFor([&] { return status() == u"用户名或密码错误。"_s; })) << status().toStdString();
            EXPECT_FALSE(m_loggedIn);
        } else {
            logIn();
        }
        EXPECT_EQ(m_passwords.values, step.keyring);
        EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserName, none), step.registryName);
        EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserSV, none), step.registryServer);
        m_settings->SaveSettings();
    }

    // The next start shows nothing remembered and offers the default server.
    newRun();
    // Set after newRun has loaded gp.ini, so this tick overrides what was saved.
    m_settings->saveAccount = u"1"_s; // even a box ticked by hand finds nothing to read
    openLoaded();
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget<QLineEdit>("Edit1")->text().isEmpty());
    EXPECT_TRUE(widget<QLineEdit>("Edit2")->text().isEmpty());
    EXPECT_EQ(widget<QComboBox>("ComboBox1")->currentText(), u"傲视群雄"_s);
}

TEST_F(LoginWindowTest, LogoFromTheServerIsWrittenBesideTheClient)
{
    // The real server's own logo.
    openLoaded();
    // The server's own logo name is kept in the settings, and its file is written into the client
    // folder.
    const QString name = m_settings->LoginLogoPic;
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(clientFiles(), QStringList{name});
    EXPECT_FALSE(QImage(m_folder.filePath(name)).isNull());
    // A second SettingInfo reading the same gp.ini shows that the name was saved, not only held in
    // memory.
    Option::SettingInfo reread(iniPath());
    reread.LoadSettings();
    EXPECT_EQ(reread.LoginLogoPic, name);

    // An unchanged name is not fetched again, and neither is "0".
    for (const QString &answer : {name, u"0"_s, u""_s}) {
        SCOPED_TRACE(answer.toStdString());
        newRun();
        m_script.answers[u"GetLoginLogoPictureName"_s] = answer;
        openLoaded();
        EXPECT_FALSE(m_script.calls.contains(u"GetLoginLogoPictureData"_s));
        EXPECT_EQ(m_settings->LoginLogoPic, name);
        EXPECT_EQ(status(), u"就绪"_s);
    }

    // A new acceptable name replaces the logo shown.
    newRun();
    // The name ends in .JPEG while the data is PNG; the logo is still taken and shown.
    m_script.answers[u"GetLoginLogoPictureName"_s] = u"Spring_2027.JPEG"_s;
    m_script.answers[u"GetLoginLogoPictureData"_s] = pngOf(310, 60, Qt::red);
    openLoaded();
    EXPECT_EQ(m_settings->LoginLogoPic, u"Spring_2027.JPEG"_s);
    // A pixel of the new red picture proves that the shown logo was replaced and not just renamed
    // in the settings.
    EXPECT_EQ(widget<QLabel>("ImageLogo")->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(LoginWindowTest, UnsafeLogoIsRefused)
{
    struct Case
    {
        const char *what;
        QString name;
        QByteArray data;
        // Cases where the name itself is acceptable set this to false; for those the data is
        // fetched and then refused.
        bool nameRefused = true;
    };
    const QByteArray picture = pngOf(310, 60, Qt::green);
    QByteArray huge = picture;
    // Valid PNG bytes followed by maxLogoBytes more, so the size goes over the limit while the
    // data still starts as a picture.
    huge.append(QByteArray(TLoginFrm::maxLogoBytes, 'x'));
    const Case cases[] = {
        {"parent folder", u"../logo.png"_s, picture},
        {"sub folder", u"pics/logo.png"_s, picture},
        {"backslash", u"pics\\logo.png"_s, picture},
        {"absolute", u"/tmp/logo.png"_s, picture},
        {"dot dot inside", u"a..png"_s, picture},
        {"hidden file", u".logo.png"_s, picture},
        {"program", u"logo.exe"_s, picture},
        {"settings file", u"gp.ini"_s, picture},
        {"no extension", u"logo"_s, picture},
        {"too long", QString(61, u'a') + u".png"_s, picture},
        {"too large", u"logo.png"_s, huge, false},
        {"no picture", u"logo.png"_s, QByteArray("not a picture"), false},
        {"empty data", u"logo.png"_s, QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newRun();
        m_script.answers[u"GetLoginLogoPictureName"_s] = c.name;
        m_script.answers[u"GetLoginLogoPictureData"_s] = c.data;
        openLoaded();
        EXPECT_EQ(status(), u"获取数据错误。"_s);
        EXPECT_TRUE(clientFiles().isEmpty()) << clientFiles().join(u' ').toStdString();
        EXPECT_TRUE(m_settings->LoginLogoPic.isEmpty());
        // A refused logo leaves the 310×60 default picture in place.
        EXPECT_EQ(widget<QLabel>("ImageLogo")->pixmap().size(), QSize(310, 60));
        // A refused name is not even fetched.
        EXPECT_EQ(m_script.calls.contains(u"GetLoginLogoPictureData"_s), !c.nameRefused);
    }
    // At the limits: exactly 64 characters is still accepted.
    EXPECT_TRUE(TLoginFrm::isAcceptableLogoName(QString(60, u'b') + u".gif"_s));
    // 61 characters plus ".gif" make 65, one over the limit.
    EXPECT_FALSE(TLoginFrm::isAcceptableLogoName(QString(61, u'b') + u".gif"_s));
}

TEST_F(LoginWindowTest, OptionalUpgradeQuestion)
{
    // A server version above the client's 3.2.0 brings up the optional question.
    s_server->world().config.clientVersion = u"3.3.0"_s;
    const QString question = u"有新版本，新程序会给你更好的体验，是否要马上升级？"_s;

    // "No": the log-in goes on.
    openLoaded();
    typeLogin(kUser, kPassword);
    MessageBox::setNextAnswer(false);
    logIn();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().kind, MessageBox::Kind::Question);
    EXPECT_EQ(MessageBox::shown().first().caption, u"版本检查"_s);
    EXPECT_EQ(MessageBox::shown().first().text, question);
    EXPECT_TRUE(ProgramStarter::started().isEmpty());

    // "Yes": the delivered upgrade program replaces the old one and is started from the client's folder.
    newRun();
    MessageBox::clearShown();
    // The delivered upgrade program is written beside the client before login, so the yes path can
    // move it into place.
    QFile delivered(m_folder.filePath(u"BrightFenUpgradebc.exe"_s));
    ASSERT_TRUE(delivered.open(QIODevice::WriteOnly));
    delivered.write("new upgrader");
    delivered.close();
    m_settings->upgradeName.clear();
    openLoaded();
    typeLogin(kUser, kPassword);
    MessageBox::setNextAnswer(true);
    clickLogin();
    EXPECT_TRUE(waitFor([&] { return !m_window->isVisible(); }));
    // After a yes the window closes without logging in, and the login call is never made.
    EXPECT_FALSE(m_loggedIn);
    EXPECT_FALSE(m_script.calls.contains(u"checkLoginNew201003"_s));
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().at(1).text, u"有新版本，马上进行在线升级，请关闭所有程序，以免丢失数据。"_s);
    EXPECT_EQ(ProgramStarter::started(), QStringList{m_folder.filePath(u"BrightFenUpgrade.exe"_s)});
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath(u"BrightFenUpgradebc.exe"_s)));
    QFile upgrader(m_folder.filePath(u"BrightFenUpgrade.exe"_s));
    ASSERT_TRUE(upgrader.open(QIODevice::ReadOnly));
    EXPECT_EQ(upgrader.readAll(), QByteArray("new upgrader"));
    QSettings saved(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(saved.value(u"Settings/upgradeName"_s).toString(), u"BrightFenUpgrade.exe"_s);

    // "Yes", but the program cannot start: the user is told and the log-in goes on.
    newRun();
    MessageBox::clearShown();
    ProgramStarter::clearStarted();
    openLoaded();
    typeLogin(kUser, kPassword);
    MessageBox::setNextAnswer(true);
    ProgramStarter::setNextResult(false);
    logIn();
    // Three records: the question, the upgrade notice and the message that the program could not
    // start.
    ASSERT_EQ(MessageBox::shown().size(), 3);
    EXPECT_EQ(MessageBox::shown().at(2).text, u"无法启动升级程序：BrightFenUpgrade.exe"_s);
}

// With a mandatory upgrade the window always closes rejected without a login call, whatever the
// answer. A program start is attempted only after a yes.
TEST_F(LoginWindowTest, MandatoryUpgrade)
{
    NS_service::UpgradeInfo200908 info;
    info.version = u"4.0.0"_s;
    info.isMust = true;
    const QString question = u"有新版本，程序必须升级才可以继续使用，是否要马上升级？"_s;
    struct Case
    {
        const char *what;
        bool yes;
        bool starts;
        QStringList texts;
    };
    const Case cases[] = {
        {"refused", false, true, {question}},
        {"agreed", true, true, {question, u"有新版本，马上进行在线升级，请关闭所有程序，以免丢失数据。"_s}},
        {"agreed, cannot start",
         true,
         false,
         {question, u"有新版本，马上进行在线升级，请关闭所有程序，以免丢失数据。"_s,
          u"无法启动升级程序：BrightFenUpgrade.exe"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newRun();
        // Fresh logs and answer queues for each case.
        MessageBox::setTestMode(true);
        ProgramStarter::setTestMode(true);
        // The upgrade check's answer is replaced with the mandatory info; every other call still
        // reaches the server.
        m_script.answers[u"checkUpgrade4BCB20090826"_s] = std::optional(info);
        openLoaded();
        typeLogin(kUser, kPassword);
        MessageBox::setNextAnswer(c.yes);
        ProgramStarter::setNextResult(c.starts);
        clickLogin();
        EXPECT_TRUE(waitFor([&] { return !m_window->isVisible(); }));
        EXPECT_FALSE(m_loggedIn);
        EXPECT_EQ(m_window->result(), QDialog::Rejected);
        EXPECT_FALSE(m_script.calls.contains(u"checkLoginNew201003"_s));
        QStringList texts;
        for (const MessageBox::Shown &shown : MessageBox::shown()) {
            texts << shown.text;
        }
        EXPECT_EQ(texts, c.texts);
        // A start is recorded after every yes, even one scripted to fail.
        EXPECT_EQ(ProgramStarter::started().size(), c.yes ? 1 : 0);
    }
}

TEST_F(LoginWindowTest, SameVersionLogsInWithoutQuestion)
{
    openLoaded();
    typeLogin(kUser, kPassword);
    logIn();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(LoginWindowTest, NoNetworkStopsAfterThreeAttempts)
{
    // Every call goes to a port where nothing listens, so each attempt to load the server list
    // fails.
    newRun(closedLoopbackUrl());
    TLoginFrm &window = open();
    auto *timer = window.findChild<QTimer *>(u"Timer1"_s);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(waitFor([&] { return window.attempts() == 3; }));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(status(), networkFailure());
    EXPECT_FALSE(window.serversLoaded());

    // "登录" tries once more, then waits for the user again.
    typeLogin(kUser, kPassword);
    clickLogin();
    // Checked straight after the click without waiting: the extra attempt has already failed by
    // then, and the timer was not restarted.
    EXPECT_EQ(window.attempts(), 4);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(status(), networkFailure());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(m_loggedIn);
}

TEST_F(LoginWindowTest, LinksOpenTheConfiguredPages)
{
    // UrlOpener only records in test mode, so this address is never opened.
    m_config.registerPage = u"http://127.0.0.1:9/register"_s;
    open();
    QTest::mouseClick(widget<QPushButton>("BitBtn2"), Qt::LeftButton);
    QTest::mouseClick(widget<QPushButton>("BitBtn3"), Qt::LeftButton);
    QTest::mouseClick(widget<QLabel>("ImageLogo"), Qt::LeftButton);
    QTest::mouseClick(widget<QLabel>("Label4"), Qt::LeftButton);
    // Each of the four widgets opens its own configured page, in click order.
    EXPECT_EQ(UrlOpener::opened(), (QStringList{m_config.registerPage, m_config.passwordRecoveryPage,
                                                m_config.softwarePage, m_config.homePage}));
}

TEST_F(LoginWindowTest, WithoutKeyringNothingIsStored)
{
    // No session bus: no keyring can be reached, and nothing may fall back to a plain file.
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/simtrader-test-bus");
    // The real keyring-backed store, not the fake one.
    KeychainPasswordStore store(u"simtrader-test"_s);
    QObject context;
    std::optional<bool> kept;
    store.write(kUser, kPassword, &context, [&](bool written) { kept = written; });
    EXPECT_TRUE(waitFor([&] { return kept.has_value(); }));
    EXPECT_EQ(kept, false) << "the write says it kept nothing";
    // The outer optional tells whether the callback ran at all; the inner one is the password it
    // delivered.
    std::optional<std::optional<QString>> answer;
    store.read(kUser, &context, [&](std::optional<QString> password) { answer = password; });
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
    // value_or turns a missing callback into a string, which fails the comparison with nullopt.
    EXPECT_EQ(answer.value_or(u"unanswered"_s), std::nullopt);
    QStringList written;
    // Every file under the temporary HOME, hidden ones included, is searched for the password's
    // bytes.
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kPassword.toUtf8())) {
            written << file.fileName();
        }
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
}

TEST_F(LoginWindowTest, KeyringMissingIsToldAndTheBoxUnticked)
{
    useServers({u"傲视群雄"_s, u"备用站"_s});
    // Writes to the fake keyring now keep nothing and report false.
    m_passwords.available = false;
    openLoaded();
    widget<QCheckBox>("CheckBox1")->setChecked(true);
    typeLogin(kUser, kPassword);
    clickLogin();
    // The window stays to say it; nothing claims the password is remembered.
    EXPECT_TRUE(waitFor([&] { return status() == u"系统密钥环不可用，密码未保存。"_s; })) << status().toStdString();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_loggedIn);
    EXPECT_FALSE(widget<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(m_settings->saveUser, u"0"_s);
    EXPECT_TRUE(m_passwords.values.empty());
    // The login button is enabled again, so the user can go on.
    EXPECT_TRUE(widget<QPushButton>("BitBtn1")->isEnabled());
    // The name is still remembered as "记住密码" asked; the next 登录 goes on without the password.
    EXPECT_EQ(RegistryValues::read(RegistryValues::Name::UserName), kUser);
    // The second click logs in with the box now unticked, so no keyring write is attempted.
    logIn();
    EXPECT_EQ(m_settings->saveUser, u"0"_s);
    EXPECT_TRUE(m_passwords.values.empty());
    m_settings->SaveSettings();

    // The next start shows the box unticked.
    newRun();
    openLoaded();
    EXPECT_FALSE(widget<QCheckBox>("CheckBox1")->isChecked());
}
