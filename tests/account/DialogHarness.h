#pragma once

#include "PaneHarness.h"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>

#include <utility>

/// One logged-in user's client with one account dialog of type `Dialog`, whose calls go through a
/// ScriptedService recording into `script`. The dialog frees itself when closed; whatever is left is freed
/// with the harness.
template <class Dialog> class DialogHarness
{
public:
    DialogHarness(SimServerFixture &server, const QString &user, const QString &password)
        : login(server, user, password), script(login.script)
    {}
    ~DialogHarness() { delete dialog.data(); }

    /// Creates the dialog with the client's context and the further constructor arguments; shown when `show`.
    template <class... Args> Dialog &create(bool show, Args &&...args)
    {
        delete dialog.data();
        dialog = new Dialog(nullptr, login.client.context, std::forward<Args>(args)...);
        dialog->setServiceFactory([this](const QString &userName) -> std::unique_ptr<NS_service::ServiceSoap> {
            return login.wrap(NS_service::GetServiceSoap(userName));
        });
        if (show) {
            dialog->show();
        }
        return *dialog;
    }

    template <class T> T *widget(const QString &name) const
    {
        T *found = dialog->template findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString status() const { return widget<QStatusBar>(QStringLiteral("StatusBar1"))->currentMessage(); }
    bool busy() const { return widget<QLabel>(QStringLiteral("Animate2"))->isVisible(); }
    /// Waits until the work has ended with `text` in the status bar.
    bool waitForStatus(const QString &text) const
    {
        return QTest::qWaitFor([&] { return status() == text && !busy(); }, 10000);
    }

    PaneHarness<> login;
    ServiceScript &script;
    QPointer<Dialog> dialog;
};
