#pragma once

#include "TfrmBaseLogin.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>

class PasswordStore;
class QTimer;

namespace Ui {
class TLoginFrm;
}

/// The login window shown before anything else: fetches the server list and the logo, checks for a newer
/// client, logs the user in and fills OperatorInfo. `loginFlag` is true once a user has logged in.
/// Work codes: 0 server list (with the logo), 1 log-in, 2 upgrade check.
class TLoginFrm : public TfrmBaseLogin
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        ServerListWork = 0,
        LoginWork = 1,
        UpgradeCheckWork = 2,
    };

    /// `clientFolder` holds the logo picture and the upgrade program.
    TLoginFrm(QWidget *parent, Option::AppContext &context, bool &loginFlag, PasswordStore &passwords,
              QString clientFolder = QCoreApplication::applicationDirPath());
    ~TLoginFrm() override;

    /// Shows the window modally with the desktop keyring as the password store; true once a user has
    /// logged in.
    static bool execLogin(Option::AppContext &context);

    /// A logo name the server may hand out: a plain picture file name of at most 64 characters that
    /// stays inside the client's folder.
    static bool isAcceptableLogoName(const QString &name);
    static constexpr qsizetype maxLogoBytes = 1024 * 1024;
    /// Writes a downloaded logo into `folder` atomically. False (and nothing written) for an unacceptable
    /// name, data that is empty, too large or no picture, or a failed write.
    static bool writeLogoFile(const QString &folder, const QString &name, const QByteArray &data);

    int attempts() const { return m_attempts; }
    bool serversLoaded() const { return m_serversLoaded; }
    const QString &clientFolder() const { return m_clientFolder; }

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void FormCreate();
    void Timer1Timer();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void ImageLogoClick();
    void Label4Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct UserInfo
    {
        QString name;
        QString password;
    };

    void showLogo();
    void fillServerBox();
    void startServerList();
    void startUpgradeCheck();
    void startLogin();
    void workServerList();
    void workLogin();
    void workUpgradeCheck();
    void upgradeCheckDone();
    void loginDone();
    void serverListDone();
    /// Puts the upgrade program delivered beside the client in place of the old one.
    void replaceUpgradeProgram();
    /// False when the upgrade program could not be started (the user has been told).
    bool startUpgradeProgram();
    /// Remembers the name, server and password as the boxes say, then closes the window as logged in. When
    /// the keyring cannot keep the password the window stays open saying so, with "记住密码" unticked.
    void rememberLogin();
    void passwordKept(bool kept);
    void closeWithFlag(bool loggedIn);

    std::unique_ptr<Ui::TLoginFrm> m_ui;
    bool &m_loginFlag;
    PasswordStore &m_passwords;
    QString m_clientFolder;
    QTimer *Timer1 = nullptr;
    bool m_shownOnce = false;

    bool m_serversLoaded = false;
    bool m_loginRequested = false;
    std::optional<NS_service::UpgradeInfo200908> m_upgradeInfo;
    UserInfo m_typed;
    int m_attempts = 0;
    /// Why the last logo update failed; shown after the server list instead of the ready text.
    QString m_logoFailure;
};
