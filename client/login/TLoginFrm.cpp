/*
 * Runs the login dialog: it fetches the server list and login logo, checks for an upgrade, logs
 * in, and remembers the name and password. Once the window is shown, Timer1 starts the first
 * server-list fetch. BitBtn1 starts the upgrade check at once when servers are loaded; otherwise
 * it marks m_loginRequested and fetches the list first. The upgrade check leads to startLogin, and
 * a successful login leads to rememberLogin and closeWithFlag. Every background step sets
 * message.code and runs through worker->DoBackWork, which dispatches to a work function and then
 * to the matching done handler through worker->OnBackWorkDone. The result reaches the caller
 * through the bool that m_loginFlag refers to.
 */
#include "TLoginFrm.h"
#include "ui_TLoginFrm.h"

#include "KeychainPasswordStore.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "ProgramStarter.h"
#include "RegistryValues.h"
#include "ServiceGuard.h"
#include "UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;
using Option::RegistryValues;

// The resources of a static library are registered by hand.
static void initLoginResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it stays in this global-scope
    // function.
    Q_INIT_RESOURCE(login);
}

namespace {

const QString kUpgradeProgram = u"BrightFenUpgrade.exe"_s;
// When a copy under this name is present, replaceUpgradeProgram moves it over kUpgradeProgram
// before an upgrade check is acted on.
const QString kDeliveredUpgradeProgram = u"BrightFenUpgradebc.exe"_s;

QString serverName(const NS_service::ServerInfo &server)
{
    return server.name.value_or(QString());
}

} // namespace

TLoginFrm::TLoginFrm(QWidget *parent, Option::AppContext &context, bool &loginFlag, PasswordStore &passwords,
                     QString clientFolder)
    : TfrmBaseLogin(parent, context), m_ui(std::make_unique<Ui::TLoginFrm>()), m_loginFlag(loginFlag),
      m_passwords(passwords), m_clientFolder(std::move(clientFolder))
{
    initLoginResources();
    setObjectName(u"TLoginFrm"_s);
    m_ui->setupUi(body());
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(311, 209);

    m_ui->pictureBox_defaultLogo->setPixmap(QPixmap(u":/login/defaultLogo.svg"_s));
    m_ui->ImageLogo->installEventFilter(this);
    m_ui->pictureBox_defaultLogo->installEventFilter(this);
    m_ui->Label4->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    // Fires 100 ms after the first show, and again between retries of the server-list fetch.
    Timer1->setInterval(100);
    Timer1->setSingleShot(false);

    connect(Timer1, &QTimer::timeout, this, &TLoginFrm::Timer1Timer);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TLoginFrm::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TLoginFrm::BitBtn2Click);
    connect(m_ui->BitBtn3, &QPushButton::clicked, this, &TLoginFrm::BitBtn3Click);

    FormCreate();
}

TLoginFrm::~TLoginFrm() = default;

// The window writes its result into loggedIn through closeWithFlag, so the value read after exec
// returns is false unless a login completed.
bool TLoginFrm::execLogin(Option::AppContext &context)
{
    bool loggedIn = false;
    KeychainPasswordStore passwords;
    TLoginFrm window(nullptr, context, loggedIn, passwords);
    window.exec();
    return loggedIn;
}

void TLoginFrm::FormCreate()
{
    Option::SettingInfo &settings = context().settings;
    Option::OperatorInfo &operatorInfo = context().operatorInfo;

    // Clears every per-attempt flag; m_loginFlag starts false, so closing the window without
    // logging in reports failure.
    m_upgradeInfo.reset();
    m_typed = {};
    m_loginFlag = false;
    m_serversLoaded = false;
    m_loginRequested = false;

    setWindowTitle(u"登陆 明沼模拟炒股软件2012 标准版"_s + u" V"_s + settings.version);
    showLogo();

    m_ui->ComboBox1->clear();
    // Until the list arrives, the box holds just the current server's name.
    m_ui->ComboBox1->addItem(serverName(operatorInfo.currentServer));
    m_ui->ComboBox1->setCurrentIndex(0);

    m_ui->CheckBox1->setChecked(settings.saveUser == u"1"_s);
    m_ui->CheckBox2->setChecked(settings.saveAccount == u"1"_s);

    // Passwords live in the keyring only; a plain-text copy left by an older client is dropped.
    RegistryValues::remove(RegistryValues::Name::UserPW);

    // CheckBox1 keeps the password as well as the name, CheckBox2 only the name; either one
    // restores the saved name and server.
    if (m_ui->CheckBox1->isChecked() || m_ui->CheckBox2->isChecked()) {
        const QString userName = RegistryValues::read(RegistryValues::Name::UserName);
        m_ui->Edit1->setText(userName);
        operatorInfo.savedServerName = RegistryValues::read(RegistryValues::Name::UserSV);
        if (m_ui->CheckBox1->isChecked() && !userName.isEmpty()) {
            // The keyring answers later through the callback, and only while this window exists.
            m_passwords.read(userName, this, [this, userName](std::optional<QString> password) {
                // The user may have started typing while the keyring answered.
                if (password && m_ui->Edit1->text() == userName && m_ui->Edit2->text().isEmpty()) {
                    m_ui->Edit2->setText(*password);
                }
            });
        }
    }
}

void TLoginFrm::showEvent(QShowEvent *event)
{
    TfrmBaseLogin::showEvent(event);
    if (m_shownOnce) {
        return;
    }
    m_shownOnce = true;
    // The window is centered on the primary screen only when it has no parent.
    if (!parentWidget()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }
    // The first server-list attempt follows shortly after the window appears.
    Timer1->start();
}

bool TLoginFrm::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on either logo image or on Label4 opens a page and is consumed; every
    // other event goes to the base filter.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_ui->ImageLogo || watched == m_ui->pictureBox_defaultLogo) {
            ImageLogoClick();
            return true;
        }
        if (watched == m_ui->Label4) {
            Label4Click();
            return true;
        }
    }
    return TfrmBaseLogin::eventFilter(watched, event);
}

void TLoginFrm::showLogo()
{
    Option::SettingInfo &settings = context().settings;
    const QString name = settings.LoginLogoPic;
    if (!name.isEmpty() && isAcceptableLogoName(name)) {
        // The logo is kept with gp.ini: the program's folder may be read-only.
        const QString path = QDir(settings.folder()).filePath(name);
        QPixmap picture;
        if (QFileInfo(path).isFile() && picture.load(path)) {
            m_ui->ImageLogo->setPixmap(picture);
            return;
        }
    }
    // Clearing the stored name means the next server-list fetch downloads the logo again whenever
    // the service names one.
    settings.LoginLogoPic.clear();
    m_ui->ImageLogo->setPixmap(m_ui->pictureBox_defaultLogo->pixmap());
}

bool TLoginFrm::isAcceptableLogoName(const QString &name)
{
    static const QStringList extensions = {u"png"_s, u"jpg"_s, u"jpeg"_s, u"gif"_s, u"bmp"_s};
    // For example, logo.PNG is accepted because the extension is compared lowercased, while .png,
    // ../a.png, C:a.png and a.txt are refused.
    if (name.isEmpty() || name.size() > 64 || name.startsWith(u'.')) {
        return false;
    }
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u".."_s) || name.contains(u':')) {
        return false;
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control) {
            return false;
        }
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 requires some text before the extension; a name without a dot gives -1 and is
    // refused.
    return dot > 0 && extensions.contains(name.mid(dot + 1).toLower());
}

bool TLoginFrm::writeLogoFile(const QString &folder, const QString &name, const QByteArray &data)
{
    // Empty data, or data over maxLogoBytes, is refused before anything touches the disk.
    if (!isAcceptableLogoName(name) || data.isEmpty() || data.size() > maxLogoBytes) {
        return false;
    }
    // Keep the old logo rather than replace it with something that cannot be shown.
    if (QImage::fromData(data).isNull()) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old logo intact.
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void TLoginFrm::Timer1Timer()
{
    // The timer repeats, so it is stopped on each firing; serverListDone starts it again only for
    // a retry.
    Timer1->stop();
    startServerList();
}

void TLoginFrm::startServerList()
{
    BeginWork(u"获取可用服务器列表..."_s);
    message.code = ServerListWork;
    worker->DoBackWork();
}

void TLoginFrm::BitBtn1Click()
{
    if (m_serversLoaded) {
        startUpgradeCheck();
        return;
    }
    // The login waits for the list: serverListDone sees this flag and goes on to the upgrade
    // check.
    m_loginRequested = true;
    // Stopping the timer keeps a scheduled automatic attempt from running alongside this one.
    Timer1->stop();
    startServerList();
}

void TLoginFrm::startUpgradeCheck()
{
    message.code = UpgradeCheckWork;
    BeginWork(u"检查更新..."_s);
    worker->DoBackWork();
}

void TLoginFrm::startLogin()
{
    // The blank check uses trimmed text, but the name and password are sent exactly as typed,
    // surrounding spaces included.
    if (m_ui->Edit1->text().trimmed().isEmpty() || m_ui->Edit2->text().trimmed().isEmpty()) {
        ShowStatus(u"登录名或密码不能为空！"_s);
        return;
    }
    message.code = LoginWork;
    m_typed.name = m_ui->Edit1->text();
    m_typed.password = m_ui->Edit2->text();
    Option::OperatorInfo &operatorInfo = context().operatorInfo;
    const int index = m_ui->ComboBox1->currentIndex();
    // The bounds check matters while the box holds only the placeholder entry and
    // operatorInfo.servers is empty.
    if (index >= 0 && index < operatorInfo.servers.size()) {
        operatorInfo.setCurrentServer(operatorInfo.servers.at(index));
    }
    BeginWork(u"正在登陆..."_s);
    worker->DoBackWork();
}

void TLoginFrm::BitBtn2Click()
{
    UrlOpener::open(context().config.registerPage);
}

void TLoginFrm::BitBtn3Click()
{
    UrlOpener::open(context().config.passwordRecoveryPage);
}

void TLoginFrm::ImageLogoClick()
{
    UrlOpener::open(context().config.softwarePage);
}

void TLoginFrm::Label4Click()
{
    UrlOpener::open(context().config.homePage);
}

void TLoginFrm::DoBackWork()
{
    // Every path ends in OnBackWorkDone; nothing thrown by a call leaves this function.
    try {
        switch (message.code) {
        case ServerListWork:
            workServerList();
            break;
        case LoginWork:
            workLogin();
            break;
        case UpgradeCheckWork:
            workUpgradeCheck();
            break;
        default:
            // Unknown codes report failure with no text.
            message.ok = false;
            message.text.clear();
            break;
        }
    } catch (const std::exception &) {
        message.ok = false;
        message.text = u"操作失败"_s;
    }
    worker->OnBackWorkDone();
}

void TLoginFrm::workServerList()
{
    Option::SettingInfo &settings = context().settings;
    Option::OperatorInfo &operatorInfo = context().operatorInfo;
    m_logoFailure.clear();

    QString logoName;
    try {
        // A transport error ends the whole step as a network failure; a service fault only notes a
        // logo failure, and the server list is still fetched.
        logoName = service()->GetLoginLogoPictureName();
    } catch (const NS_service::TransportError &) {
        message.ok = false;
        message.text = NS_service::networkFailureText();
        return;
    } catch (const NS_service::ServiceFault &) {
        m_logoFailure = u"获取Logo图片错误"_s;
        logoName.clear();
    }

    // The logo is fetched only when the service names a different, non-empty file; a name of "0"
    // is treated like no name.
    if (logoName != settings.LoginLogoPic && !logoName.isEmpty() && logoName != u"0"_s) {
        // A name that would leave the client's folder or is no picture is refused without fetching.
        bool stored = false;
        if (isAcceptableLogoName(logoName)) {
            QByteArray data;
            try {
                data = service()->GetLoginLogoPictureData();
            } catch (const NS_service::TransportError &) {
                message.ok = false;
                message.text = NS_service::networkFailureText();
                return;
            } catch (const NS_service::ServiceFault &) {
                data.clear();
            }
            // A service fault leaves data empty, which writeLogoFile refuses, so the step ends as
            // a logo failure.
            stored = writeLogoFile(settings.folder(), logoName, data);
        }
        if (stored) {
            // The new name is saved only after the file is written, so a failed download is
            // retried at the next fetch.
            settings.LoginLogoPic = logoName;
            settings.SaveSettings();
            showLogo();
        } else {
            m_logoFailure = u"获取数据错误。"_s;
        }
    }

    if (!guardServiceCalls(
            message, [&] { operatorInfo.servers = service()->getServerList(); }, u"获取可用服务器列表错误"_s)) {
        return;
    }
    // An empty list counts as failure even though the call succeeded.
    if (operatorInfo.servers.isEmpty()) {
        message.ok = false;
        message.text = u"获取可用服务器列表错误"_s;
        return;
    }
    message.ok = true;
    message.text = u"获取可用服务器列表...完成。"_s;
}

void TLoginFrm::workLogin()
{
    Option::OperatorInfo &operatorInfo = context().operatorInfo;
    const QString wrongLogin = u"登录名或密码错误。"_s;

    bool accepted = false;
    const bool answered = guardServiceCalls(
        message,
        [&] {
            const auto answer = service()->checkLoginNew201003(m_typed.name, m_typed.password);
            // No answer, a non-zero errCode or an answer without accounts each end as a failed
            // login; a non-zero errCode shows the service's information text when it has one.
            if (!answer) {
                message.ok = false;
                message.text = wrongLogin;
                return;
            }
            if (answer->errCode != 0) {
                message.ok = false;
                message.text = answer->information.value_or(QString());
                if (message.text.isEmpty()) {
                    message.text = wrongLogin;
                }
                return;
            }
            const QList<NS_service::AccountInfo> accounts =
                answer->acountList.value_or(QList<NS_service::AccountInfo>());
            if (accounts.isEmpty()) {
                message.ok = false;
                message.text = wrongLogin;
                return;
            }
            operatorInfo.accounts = accounts;
            operatorInfo.loginName = m_typed.name;
            operatorInfo.password = m_typed.password;
            // The first account returned becomes the current one.
            operatorInfo.currentAccount = accounts.first();
            operatorInfo.huiyuanDengji = answer->huiyuan_dengji;
            operatorInfo.dasai = answer->dasai;
            operatorInfo.dasaiInfo = answer->dasai_info.value_or(QString());
            accepted = true;
        },
        wrongLogin);
    // accepted stays false whenever the lambda returned early, and then message already holds the
    // failure.
    if (!answered || !accepted) {
        return;
    }

    // From here on the calls carry the header of the logged-in name.
    std::optional<NS_service::HeartInfo> heart;
    try {
        heart = service()->SendHeart200907(operatorInfo.loginName);
    } catch (const std::exception &) {
        heart.reset();
    }
    // When no heartbeat answer comes, the fixed values "0" and "5" are used for its two fields so
    // the login can continue.
    if (heart) {
        operatorInfo.heartInfo = *heart;
    } else {
        operatorInfo.heartInfo.OnlyOneLoginCheck = u"0"_s;
        operatorInfo.heartInfo.ClientSendHeart = u"5"_s;
    }

    try {
        operatorInfo.adminGroup = service()->Group_getGroupByAdminName(operatorInfo.loginName);
    } catch (const std::exception &) {
        // Not administering a group is the common case; a failure leaves the empty record.
    }

    const QString noFees = u"获取交易信息错误。"_s;
    std::optional<NS_service::JiaoYiShiJianInfo> fees;
    if (!guardServiceCalls(
            message, [&] { fees = service()->getJiaoYiShiJianInfo(); }, noFees)) {
        return;
    }
    // Without the trading information the login fails, although the accounts and name written
    // above stay in operatorInfo.
    if (!fees) {
        message.ok = false;
        message.text = noFees;
        return;
    }
    operatorInfo.feeInfo = *fees;

    message.ok = true;
    message.text = u"登录完成。"_s;
}

void TLoginFrm::workUpgradeCheck()
{
    // m_upgradeInfo may come back empty; upgradeCheckDone treats that as nothing newer.
    if (guardServiceCalls(
            message, [&] { m_upgradeInfo = service()->checkUpgrade4BCB20090826(context().settings.version); },
            u"版本检查，获取信息错误。"_s)) {
        message.ok = true;
        message.text = u"获取版本信息成功"_s;
    }
}

void TLoginFrm::OnBackWorkDone()
{
    switch (message.code) {
    case ServerListWork:
        serverListDone();
        break;
    case LoginWork:
        loginDone();
        break;
    case UpgradeCheckWork:
        upgradeCheckDone();
        break;
    default:
        EndWork(message.text);
        break;
    }
}

void TLoginFrm::serverListDone()
{
    if (message.ok) {
        fillServerBox();
        EndWork(u"获取可用服务器列表...完成。"_s);
        if (m_logoFailure.isEmpty()) {
            ShowReady();
        } else {
            ShowStatus(m_logoFailure);
        }
        // The list counts as loaded only when it has at least one server.
        m_serversLoaded = !context().operatorInfo.servers.isEmpty();
        if (m_loginRequested) {
            m_loginRequested = false;
            // A login asked for while the list was loading continues now with the upgrade check.
            startUpgradeCheck();
            return;
        }
    } else {
        EndWork(message.text);
        m_serversLoaded = false;
    }
    if (!m_serversLoaded) {
        // m_attempts counts failed fetches, manual ones included; after the third failure no retry
        // is scheduled, though a click on BitBtn1 can still try again.
        ++m_attempts;
        if (m_attempts < 3) {
            Timer1->start();
        }
    }
}

void TLoginFrm::fillServerBox()
{
    Option::OperatorInfo &operatorInfo = context().operatorInfo;
    m_ui->ComboBox1->clear();
    for (const NS_service::ServerInfo &server : std::as_const(operatorInfo.servers)) {
        m_ui->ComboBox1->addItem(serverName(server));
    }
    // The saved server name is preferred, otherwise 傲视群雄; when neither matches, the first entry is
    // shown and startLogin makes it current.
    const QString wanted = operatorInfo.savedServerName.isEmpty() ? u"傲视群雄"_s : operatorInfo.savedServerName;
    for (qsizetype i = 0; i < operatorInfo.servers.size(); ++i) {
        if (serverName(operatorInfo.servers.at(i)) == wanted) {
            m_ui->ComboBox1->setCurrentIndex(int(i));
            operatorInfo.setCurrentServer(operatorInfo.servers.at(i));
            return;
        }
    }
    m_ui->ComboBox1->setCurrentIndex(operatorInfo.servers.isEmpty() ? -1 : 0);
}

void TLoginFrm::loginDone()
{
    if (!message.ok) {
        EndWork(message.text);
        // A failed login keeps the window open for another try.
        m_loginFlag = false;
        return;
    }
    EndWork(u"正在登陆...完成。"_s);
    Option::OperatorInfo &operatorInfo = context().operatorInfo;
    const int index = m_ui->ComboBox1->currentIndex();
    if (index >= 0 && index < operatorInfo.servers.size()) {
        operatorInfo.setCurrentServer(operatorInfo.servers.at(index));
    }
    rememberLogin();
}

void TLoginFrm::rememberLogin()
{
    Option::SettingInfo &settings = context().settings;
    const QString userName = m_ui->Edit1->text();
    const QString server = serverName(context().operatorInfo.currentServer);
    const bool keepPassword = m_ui->CheckBox1->isChecked();
    // Keeping the password implies keeping the name. For example, with only CheckBox2 checked, a
    // former name alice and a new name bob, the registry then holds bob, the keyring entries for
    // bob and alice are removed, and the window closes at once.
    const bool keepName = keepPassword || m_ui->CheckBox2->isChecked();
    // The keyring holds one password at most, under the name the registry remembers; whatever was kept for
    // the name remembered before goes when another name takes its place or nothing is remembered any more.
    const QString formerName = RegistryValues::read(RegistryValues::Name::UserName);

    if (keepName) {
        RegistryValues::write(RegistryValues::Name::UserName, userName);
        RegistryValues::write(RegistryValues::Name::UserSV, server);
    } else {
        RegistryValues::remove(RegistryValues::Name::UserName);
        RegistryValues::remove(RegistryValues::Name::UserSV);
    }
    if (!keepPassword) {
        m_passwords.remove(userName);
    }
    if (!formerName.isEmpty() && formerName != userName) {
        m_passwords.remove(formerName);
    }
    settings.saveUser = keepPassword ? u"1"_s : u"0"_s;
    settings.saveAccount = m_ui->CheckBox2->isChecked() ? u"1"_s : u"0"_s;
    if (!keepPassword) {
        closeWithFlag(true);
        return;
    }
    // The window closes once the keyring has answered, so a failure can still be told here.
    m_ui->BitBtn1->setEnabled(false);
    m_passwords.write(userName, m_ui->Edit2->text(), this, [this](bool kept) { passwordKept(kept); });
}

void TLoginFrm::passwordKept(bool kept)
{
    m_ui->BitBtn1->setEnabled(true);
    if (kept) {
        closeWithFlag(true);
        return;
    }
    // Nothing pretends the password is remembered: the box and the option say what happened, and the next
    // 登录 goes on without it.
    context().settings.saveUser = u"0"_s;
    m_ui->CheckBox1->setChecked(false);
    EndWork(u"系统密钥环不可用，密码未保存。"_s);
}

void TLoginFrm::upgradeCheckDone()
{
    if (!message.ok) {
        m_loginFlag = false;
        EndWork(message.text);
        return;
    }
    // A delivered upgrade program is put in place before any upgrade decision, so
    // startUpgradeProgram finds it under its usual name.
    replaceUpgradeProgram();

    Option::SettingInfo &settings = context().settings;
    // An answer without a record or version offers nothing newer.
    if (!m_upgradeInfo || !m_upgradeInfo->version || *m_upgradeInfo->version == settings.version) {
        EndWork(message.text);
        startLogin();
        return;
    }

    const bool mandatory = m_upgradeInfo->isMust;
    const bool agreed =
        mandatory
            ? MessageBox::question(this, u"版本检查"_s, u"有新版本，程序必须升级才可以继续使用，是否要马上升级？"_s)
            : MessageBox::question(this, u"版本检查"_s, u"有新版本，新程序会给你更好的体验，是否要马上升级？"_s);
    if (!agreed) {
        // Refusing a mandatory upgrade closes the window without logging in; refusing an optional
        // one carries on with the login.
        if (mandatory) {
            closeWithFlag(false);
        } else {
            EndWork(message.text);
            startLogin();
        }
        return;
    }

    MessageBox::information(this, u"有新版本，马上进行在线升级，请关闭所有程序，以免丢失数据。"_s);
    // An empty upgradeName falls back to kUpgradeProgram, and the setting is saved before the
    // program starts.
    if (settings.upgradeName.isEmpty()) {
        settings.upgradeName = kUpgradeProgram;
    }
    settings.SaveSettings();
    if (startUpgradeProgram()) {
        // Once the upgrade program runs, the window closes without logging in.
        closeWithFlag(false);
        return;
    }
    if (mandatory) {
        closeWithFlag(false);
    } else {
        EndWork(message.text);
        startLogin();
    }
}

void TLoginFrm::replaceUpgradeProgram()
{
    const QDir folder(m_clientFolder);
    const QString delivered = folder.filePath(kDeliveredUpgradeProgram);
    if (!QFileInfo::exists(delivered)) {
        return;
    }
    const QString target = folder.filePath(kUpgradeProgram);
    // QFile::copy does not overwrite an existing file, so the target is removed first. The
    // delivered copy is deleted only after a successful copy, so a failed one is tried again next
    // time.
    QFile::remove(target);
    if (QFile::copy(delivered, target)) {
        QFile::remove(delivered);
    }
}

bool TLoginFrm::startUpgradeProgram()
{
    const QString name = context().settings.upgradeName;
    if (ProgramStarter::start(QDir(m_clientFolder).filePath(name))) {
        return true;
    }
    MessageBox::information(this, u"无法启动升级程序："_s + name);
    return false;
}

void TLoginFrm::closeWithFlag(bool loggedIn)
{
    // The flag is set before accept or reject so that execLogin reads it after exec returns;
    // stopping Timer1 keeps a pending retry from firing.
    m_loginFlag = loggedIn;
    Timer1->stop();
    if (loggedIn) {
        accept();
    } else {
        reject();
    }
}
