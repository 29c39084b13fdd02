#pragma once

#include "ClientContext.h"
#include "MessageBox.h"
#include "Observer.h"
#include "ScriptedService.h"
#include "ServiceSoap.h"
#include "SimServerFixture.h"
#include "TFrameBase.h"
#include "UrlOpener.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

/// A suite of pane tests sharing one simserver. Every test starts with message boxes and opened addresses
/// recorded instead of shown, and no stock price pinned.
class SimServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new SimServerFixture(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        UrlOpener::setTestMode(true);
        UrlOpener::clearOpened();
        s_server->world().market.clearOverrides();
    }
    void TearDown() override { s_server->world().market.clearOverrides(); }

    /// A new user on the server: `prefix` followed by a number.
    static QString addUser(const QString &prefix, const QString &password, bool vip = false)
    {
        const QString name = prefix + QString::number(++s_users);
        s_server->addUser(name, password, vip);
        return name;
    }
    /// Pins `code`'s last price at `factor` times its previous close (the book follows); the pinned price
    /// in fen.
    static qint64 pin(const QString &code, double factor = 1.0)
    {
        sim::World &world = s_server->world();
        const qint64 pinned = qint64(double(world.market.quote(code, world.clock.now())->prevCloseFen) * factor);
        world.market.setOverride(code, {pinned, false, false, false});
        return pinned;
    }

    inline static SimServerFixture *s_server = nullptr;
    inline static int s_users = 0;
};

/// An observer that counts the panes asking to be closed.
class ClosingObserver : public Observer
{
public:
    int closes = 0;
    void CloseFrame() override { ++closes; }
    void ShowAccountSearch(const QList<NS_service::AccountInfo> &, const QString &) override {}
    void PluginDownloaded(NS_service::PluginInfo) override {}
};

/// One logged-in user's client (the login answer's accounts, the first one current) with one pane opened
/// in a panel of its own that has a status label. The pane's calls go through a ScriptedService recording
/// into `script`, or through the proxy `wrap` makes.
template <class Script = ServiceScript> class PaneHarness
{
public:
    PaneHarness(SimServerFixture &server, const QString &user, const QString &password) : client(server.url())
    {
        direct = NS_service::GetServiceSoap(user, server.url());
        const auto login = direct->checkLoginNew201003(user, password);
        EXPECT_TRUE(login && login->acountList && !login->acountList->isEmpty());
        Option::OperatorInfo &info = client.operatorInfo;
        info.loginName = user;
        info.password = password;
        if (login) {
            info.accounts = login->acountList.value_or(QList<NS_service::AccountInfo>());
            info.currentAccount = info.accounts.value(0);
            info.huiyuanDengji = login->huiyuan_dengji;
        }
        wrap = [this](std::unique_ptr<NS_service::ServiceSoap> inner) -> std::unique_ptr<NS_service::ServiceSoap> {
            return std::make_unique<ScriptedService>(std::move(inner), script);
        };
    }

    static QString prefix() { return QStringLiteral("→明沼模拟炒股操作提示:"); }

    /// Creates the pane (replacing any open one) and shows the panel; the pane's start runs from its timer.
    template <class Pane> Pane &open()
    {
        pane.reset();
        auto created = std::make_unique<Pane>(&panel, &observer, &status, client.context);
        created->setServiceFactory([this](const QString &userName) -> std::unique_ptr<NS_service::ServiceSoap> {
            return wrap(NS_service::GetServiceSoap(userName));
        });
        Pane &opened = *created;
        pane = std::move(created);
        panel.show();
        pane->show();
        return opened;
    }

    template <class T> T *widget(const QString &name) const
    {
        T *found = pane->template findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QLineEdit *box(const QString &name) const { return widget<QLineEdit>(name); }
    QString text(const QString &name) const { return box(name)->text(); }
    void click(const QString &name) const { QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton); }

    /// The status line without its prefix; a text without the prefix is marked so.
    QString statusText() const
    {
        const QString full = status.text();
        return full.startsWith(prefix()) ? full.mid(prefix().size()) : QStringLiteral("(no prefix) ") + full;
    }

    /// The texts of the message boxes shown so far, oldest first.
    static QStringList shownTexts()
    {
        QStringList texts;
        for (const MessageBox::Shown &shown : MessageBox::shown()) {
            texts << shown.text;
        }
        return texts;
    }
    /// The answer the next question box gives.
    static void answerNext(bool yes) { MessageBox::setNextAnswer(yes); }

    ClientContext client;
    /// The user's own proxy, straight to the server (not recorded).
    std::unique_ptr<NS_service::ServiceSoap> direct;
    Script script;
    /// Puts the test's proxy in front of the pane's real one.
    std::function<std::unique_ptr<NS_service::ServiceSoap>(std::unique_ptr<NS_service::ServiceSoap>)> wrap;
    QWidget panel;
    QLabel status;
    ClosingObserver observer;
    std::unique_ptr<TFrameBase> pane;
};
